#include "features/story/story_platform_io.h"

#include <QFile>

#include <stdexcept>

QByteArray readLocalFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
    return file.readAll();
}
