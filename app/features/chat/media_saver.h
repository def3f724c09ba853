#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

// Puts chat media the member chose to keep into the downloads folder.
class MediaSaver {
public:
    virtual ~MediaSaver() = default;
    // Writes the bytes to name + ".jpg", replacing a file of that name.
    virtual QCoro::Task<> saveImageBytes(QByteArray bytes, QString name) = 0;
    // Copies the file to name + ".mp4"; a missing source raises "video file missing: " + path.
    virtual QCoro::Task<> saveVideoFile(QString path, QString name) = 0;
};
