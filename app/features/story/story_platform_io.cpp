/*
 * Does the disk work for queued stories and checks whether the server can be reached. Creating,
 * copying and reading raise std::runtime_error on failure, whereas deleting quietly skips what it
 * may not touch. Deletion is confined to the story_pending folder by comparing cleaned absolute
 * paths.
 */
#include "features/story/story_platform_io.h"

#include "core/config/app_config.h"
#include "core/debug_log/log_file.h"
#include "core/network/network_probe_io.h"
#include "core/storage/db_naming.h"
#include "core/utils/app_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

constexpr qint64 kLookupTimeoutMs = 6000;
constexpr qint64 kConnectTimeoutMs = 3000;

// Goes through UTF-16 so that names outside ASCII survive on Windows, where a narrow string would
// be read in the local code page.
std::filesystem::path toPath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

} // namespace

QString storyPendingRoot()
{
    const QString root = QDir(AppFolders::applicationSupport()).filePath(QStringLiteral("story_pending"));
    ensureDir(root);
    return root;
}

void ensureDir(const QString& path)
{
    std::error_code error;
    const std::filesystem::path target = toPath(path);
    if (std::filesystem::is_directory(target, error))
        return;
    std::filesystem::create_directories(target, error);
    // A successful create_directories clears the error left by the check above, so a folder that
    // was merely missing does not count as a failure.
    if (!error && std::filesystem::is_directory(target, error))
        return;
    const QString reason =
        error ? QString::fromLocal8Bit(error.message().c_str()) : QStringLiteral("not a folder after creation");
    const QString parent = QFileInfo(path).absolutePath();
    logToFile(
        QStringLiteral("ensureDir 失败 path=%1 parent=%2 parentExists=%3 err=%4")
            .arg(path, parent, QFileInfo::exists(parent) ? QStringLiteral("true") : QStringLiteral("false"), reason));
    throw std::runtime_error(QStringLiteral("cannot create the folder %1: %2").arg(path, reason).toStdString());
}

void deleteDirTree(const QString& path)
{
    // The root is worked out here instead of through storyPendingRoot, which would create the
    // folder and could raise.
    const QString root = QDir::cleanPath(
        QFileInfo(QDir(AppFolders::applicationSupport()).filePath(QStringLiteral("story_pending"))).absoluteFilePath());
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The slash keeps out the root itself and siblings such as "story_pending_old". Cleaning has
    // already resolved "..", so "story_pending/../other" does not match either.
    if (!target.startsWith(root + QLatin1Char('/')))
        return;
    const QFileInfo info(target);
    // This has to come before isDir, which follows links and would report a link to a folder as a
    // folder.
    if (info.isSymLink()) {
        QFile::remove(target);
        return;
    }
    if (info.isDir())
        QDir(target).removeRecursively();
}

QString copyFileTo(const QString& source, const QString& target)
{
    // QFile::copy refuses to overwrite, so an existing target has to go first.
    if (QFileInfo::exists(target))
        QFile::remove(target);
    QFile file(source);
    if (!file.copy(target))
        throw std::runtime_error(
            QStringLiteral("cannot copy %1 to %2: %3").arg(source, target, file.errorString()).toStdString());
    return target;
}

QByteArray readLocalFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
    return file.readAll();
}

QUrl localFileImage(const QString& path) { return QUrl::fromLocalFile(path); }

QCoro::Task<bool> hasNetwork(QString host)
{
    if (host.isEmpty())
        co_return true;
    // Tasks in locals: GCC 12 may destroy temporaries of an awaited expression twice.
    QCoro::Task<bool> lookup = probeNetwork(host, kLookupTimeoutMs);
    const bool resolved = co_await std::move(lookup);
    if (resolved)
        co_return true;
    // Reached only when the lookup gave no answer. The two waits run one after the other, so an
    // unreachable host can take about 9 seconds.
    QCoro::Task<bool> connecting = probeTcp(host, AppConfig::pluginPort(), kConnectTimeoutMs);
    const bool connected = co_await std::move(connecting);
    co_return connected;
}

bool isPlainPendingName(const QString& name)
{
    // "." is refused separately because, as a folder name, it would mean the queue's folder
    // itself.
    return !name.isEmpty() && name != QLatin1String(".") && DbNaming::isSafeUserName(name);
}
