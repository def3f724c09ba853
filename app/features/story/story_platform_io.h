#pragma once

#include <QByteArray>
#include <QString>

// File work of the story notes.

// The file's bytes; raises std::runtime_error naming the path when it cannot be read.
QByteArray readLocalFileBytes(const QString& path);
