#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

// Pictures are shrunk and re-encoded as JPEG before they are uploaded. The decoding, resizing and encoding run
// on a worker thread that gets copies of its arguments and gives back only the new bytes.

constexpr int kDefaultUploadMaxSide = 1600;
constexpr int kUploadJpegQuality = 62;

// The worker's job: the picture with its longer side at most maxSide (as it is shown, EXIF orientation applied),
// as JPEG of the given quality; the input itself when it does not decode or anything fails.
QByteArray compressImageJob(const QByteArray& bytes, int maxSide, int quality);

// The compressed bytes, even when larger than the input; the input when it is empty or anything fails.
// Writes the sizes, or the failure, to the log file under the tag. Never raises.
QCoro::Task<QByteArray> compressDesktopImageBytes(QByteArray bytes, QString tag, int maxSide = kDefaultUploadMaxSide);

// The path of a smaller JPEG copy in "upload_tmp" of the temporary folder, or path itself when the file is
// missing, the copy would not be smaller or anything fails. Never raises.
QCoro::Task<QString> prepareDesktopImagePath(QString path, QString prefix, int maxSide = kDefaultUploadMaxSide);

// The folder of the compressed copies; nothing deletes them.
QString uploadTempFolder();
