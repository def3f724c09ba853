/*
 * Shrinks pictures and re-encodes them as JPEG ahead of an upload. prepareDesktopImagePath reads a
 * file and passes its bytes to compressDesktopImageBytes, which runs compressImageJob on a pool
 * thread and awaits the result; the path variant then writes a new file if that saved space.
 * Failures fall back to the original picture at each level.
 */
#include "core/imaging/image_compress.h"

#include "core/utils/app_folders.h"
#include "core/utils/clock.h"
#include "core/debug_log/log_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

#include <qcoro/qcorofuture.h>

namespace {

QSize boundedSize(QSize size, int maxSide)
{
    const int longer = size.width() > size.height() ? size.width() : size.height();
    if (longer <= maxSide)
        return size;
    // 4000×3000 with maxSide 1600 becomes 1600×1200, and 3000×4000 becomes 1200×1600. The product
    // is taken in double, so large sides cannot overflow int.
    if (size.width() >= size.height())
        return {maxSide, qRound(static_cast<double>(size.height()) * maxSide / size.width())};
    return {qRound(static_cast<double>(size.width()) * maxSide / size.height()), maxSide};
}

} // namespace

QByteArray compressImageJob(const QByteArray& bytes, int maxSide, int quality)
{
    try {
        QByteArray input(bytes);
        QBuffer source(&input);
        source.open(QIODevice::ReadOnly);
        QImageReader reader(&source);
        // The JPEG written below carries no EXIF, so the orientation goes into the pixels.
        reader.setAutoTransform(true);
        QImage image;
        if (!reader.read(&image) || image.isNull())
            return bytes;
        // A maxSide of zero or below counts as 1. A picture that already fits is not enlarged,
        // since boundedSize returns its size unchanged.
        const QSize target = boundedSize(image.size(), std::max(maxSide, 1));
        if (target != image.size())
            image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QByteArray encoded;
        QBuffer sink(&encoded);
        sink.open(QIODevice::WriteOnly);
        if (!image.save(&sink, "JPEG", quality))
            return bytes;
        return encoded;
    } catch (...) {
        return bytes;
    }
}

QCoro::Task<QByteArray> compressDesktopImageBytes(QByteArray bytes, QString tag, int maxSide)
{
    if (bytes.isEmpty())
        co_return bytes;
    try {
        // A deep copy, so the worker shares nothing with the caller.
        QByteArray copy(bytes.constData(), bytes.size());
        QFuture<QByteArray> job = QtConcurrent::run(
            [copy = std::move(copy), maxSide] { return compressImageJob(copy, maxSide, kUploadJpegQuality); });
        QByteArray output = co_await job;
        if (!output.isEmpty()) {
            // The job returns its input when it cannot compress, so this line then shows two equal
            // sizes.
            logToFile(QStringLiteral("[%1] 桌面端图片压缩 %2 → %3 字节").arg(tag).arg(bytes.size()).arg(output.size()));
            co_return output;
        }
        co_return bytes;
    } catch (const std::exception& e) {
        logToFile(QStringLiteral("[%1] 桌面端图片压缩失败，改用原图: %2").arg(tag, QString::fromUtf8(e.what())));
    } catch (...) {
        logToFile(QStringLiteral("[%1] 桌面端图片压缩失败，改用原图: unknown error").arg(tag));
    }
    co_return bytes;
}

QString uploadTempFolder() { return AppFolders::temporary() + QStringLiteral("/upload_tmp"); }

QCoro::Task<QString> prepareDesktopImagePath(QString path, QString prefix, int maxSide)
{
    try {
        if (!QFileInfo(path).isFile())
            co_return path;
        QFile original(path);
        if (!original.open(QIODevice::ReadOnly))
            throw std::runtime_error(original.errorString().toStdString());
        const QByteArray bytes = original.readAll();
        // Closed before the await, so the file is not held open while the worker runs.
        original.close();
        const QByteArray compressed = co_await compressDesktopImageBytes(bytes, QStringLiteral("Image"), maxSide);
        // Equal size also covers a failed compression and an empty file, which come back
        // unchanged.
        if (compressed.size() >= bytes.size())
            co_return path;
        const QString folder = uploadTempFolder();
        if (!QDir().mkpath(folder))
            throw std::runtime_error("cannot create " + folder.toStdString());
        // Time plus a random number below 1048576 makes a clash between two copies with the same
        // prefix unlikely.
        const QString target = folder + QStringLiteral("/%1-%2-%3.jpg")
                                            .arg(prefix)
                                            .arg(Clock::instance().nowMs())
                                            .arg(QRandomGenerator::global()->bounded(1 << 20));
        // QSaveFile writes to a temporary file and renames it in commit(), so a failed write
        // leaves no partial file under the target name.
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(compressed) != compressed.size() || !file.commit())
            throw std::runtime_error(file.errorString().toStdString());
        co_return target;
    } catch (const std::exception& e) {
        logToFile(QStringLiteral("[Image] 预处理图片失败，改用原图: ") + QString::fromUtf8(e.what()));
    }
    co_return path;
}
