/*
 * Writes a chat picture's bytes, or copies a video file, into the save folder while the disk work
 * runs on a worker thread. Both save methods first settle the folder and the target path on the
 * caller's thread, then hand onWorker a closure that holds copies of what it needs, and await it.
 * A failed step ends as a std::runtime_error for whoever awaits the save.
 */
#include "features/chat/media_saver_io.h"

#include "core/utils/app_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent>

#include <stdexcept>

#include <qcoro/qcorofuture.h>

#include <unistd.h>

namespace {

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

// Runs file work on a worker; its error comes back as text and is raised here, on the caller's thread.
QCoro::Task<> onWorker(std::function<void()> work)
{
    // The text travels as the future's value, so an empty string stands for success.
    QFuture<QString> done = QtConcurrent::run([work] {
        try {
            work();
            return QString();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    });
    const QString error = co_await done;
    if (!error.isEmpty())
        fail(error);
}

void writeAndSync(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    // write() may only fill QFile's buffer, so flush() has to pass the bytes to the system before
    // fsync can put them on disk.
    if (file.write(bytes) != bytes.size() || !file.flush())
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    if (::fsync(file.handle()) != 0)
        fail(QStringLiteral("cannot flush %1 to disk").arg(path));
}

void copyReplacing(const QString& from, const QString& to)
{
    // QFile::copy refuses to overwrite, so an existing target has to go first.
    if (QFileInfo::exists(to) && !QFile::remove(to))
        fail(QStringLiteral("cannot replace %1").arg(to));
    QFile source(from);
    if (!source.copy(to))
        fail(QStringLiteral("cannot copy %1 to %2: %3").arg(from, to, source.errorString()));
}

} // namespace

MediaSaverImpl::MediaSaverImpl(FolderSource downloadsFolder, FolderSource tempFolder)
    : m_downloadsFolder(std::move(downloadsFolder))
    , m_tempFolder(std::move(tempFolder))
{
    // After these two checks both sources can be called without testing them again.
    if (!m_downloadsFolder)
        m_downloadsFolder = [] { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); };
    if (!m_tempFolder)
        m_tempFolder = [] { return AppFolders::temporary(); };
}

QString MediaSaverImpl::targetFolder() const
{
    QString folder = m_downloadsFolder();
    // With a temporary folder of "/tmp/x" the fallback is "/tmp/x/downloads"; mkpath also succeeds
    // when the folder already exists.
    if (folder.isEmpty())
        folder = m_tempFolder() + QStringLiteral("/downloads");
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("cannot create %1").arg(folder));
    return folder;
}

QCoro::Task<> MediaSaverImpl::saveImageBytes(QByteArray bytes, QString name)
{
    const QString path = targetFolder() + QLatin1Char('/') + name + QStringLiteral(".jpg");
    std::function<void()> work = [path, bytes] { writeAndSync(path, bytes); };
    co_await onWorker(std::move(work));
}

QCoro::Task<> MediaSaverImpl::saveVideoFile(QString path, QString name)
{
    if (!QFileInfo::exists(path))
        fail(QStringLiteral("video file missing: ") + path);
    const QString target = targetFolder() + QLatin1Char('/') + name + QStringLiteral(".mp4");
    std::function<void()> work = [path, target] { copyReplacing(path, target); };
    co_await onWorker(std::move(work));
}
