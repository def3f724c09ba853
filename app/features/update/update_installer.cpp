/*
 * Fetches the Windows installer into a temporary folder, checks it and starts it.
 * downloadAndInstall() keeps one InstallerFile for all attempts; each downloadAttempt() takes a
 * new file from it, streams the response there and reports whether the result is large enough. The
 * signature check, the dialog check and the start follow in that order on the same path. Leaving
 * before handOver() makes the InstallerFile delete what was downloaded.
 */
#include "update_installer.h"

#include "core/platform/installer_platform.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <exception>
#include <optional>

namespace {

// The downloaded file while it is the app's responsibility: deleted with its folder unless handed over.
class InstallerFile {
public:
    explicit InstallerFile(const QString& tempRoot)
        : m_dir(QDir(tempRoot).filePath(QStringLiteral("Marlowfen_update-XXXXXX")))
    {
        // The folder has to outlive this object once the installer has been started from it, so
        // the destructor does the removal by hand.
        m_dir.setAutoRemove(false);
        if (!QDir(tempRoot).exists() || !m_dir.isValid())
            throw std::runtime_error(QStringLiteral("no temporary folder at %1").arg(tempRoot).toStdString());
    }
    ~InstallerFile()
    {
        if (m_handedOver)
            return;
        // discard() can throw, and an exception leaving a destructor would terminate the program.
        try {
            discard();
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Update]" << e.what();
        }
        // Removes only an empty folder; when the file could not be deleted, the folder stays as
        // well.
        QDir().rmdir(m_dir.path());
    }

    // A fresh, exclusively created file for one attempt (mode 0600 in a 0700 folder).
    QFile& create()
    {
        discard();
        m_file.emplace(QDir(m_dir.path()).filePath(QStringLiteral("Marlowfen_Setup-XXXXXX.exe")));
        // Otherwise destroying m_file would delete the file even after handOver().
        m_file->setAutoRemove(false);
        if (!m_file->open())
            throw std::runtime_error(
                QStringLiteral("cannot create the installer file: %1").arg(m_file->errorString()).toStdString());
        // The random part of the name is filled in by open(), so the path is known only from here
        // on.
        m_path = m_file->fileName();
        return *m_file;
    }

    QString path() const { return m_path; }

    // Size after the download, -1 when there is no file.
    qint64 finish()
    {
        // Closing writes out buffered bytes, so the size read below covers the whole download.
        if (m_file)
            m_file->close();
        const QFileInfo info(m_path);
        return info.exists() ? info.size() : -1;
    }

    void discard()
    {
        if (m_file)
            m_file->close();
        // An empty path means there is no file yet or it is already gone, which makes repeated
        // calls harmless.
        if (!m_path.isEmpty() && QFileInfo::exists(m_path) && !QFile::remove(m_path))
            throw std::runtime_error(QStringLiteral("cannot delete %1").arg(m_path).toStdString());
        m_file.reset();
        m_path.clear();
    }

    void handOver() { m_handedOver = true; }

private:
    QTemporaryDir m_dir;
    std::optional<QTemporaryFile> m_file;
    QString m_path;
    bool m_handedOver = false;
};

QCoro::Task<bool> downloadAttempt(const QString& url, int attempt, InstallerFile& target,
                                  const HttpRequest::Progress& progress)
{
    HttpRequest::Call call;
    call.request = QNetworkRequest(QUrl(url));
    call.limits = {UpdateInstaller::kConnectTimeoutMs, std::nullopt, UpdateInstaller::kReceiveTimeoutMs};
    // Outside the try block: a file that cannot be created ends the whole download instead of
    // counting as one failed attempt.
    call.sink = &target.create();
    call.progress = progress;
    try {
        co_await HttpRequest::send(nullptr, std::move(call));
    } catch (const std::exception& e) {
        // A transport failure or a failed write.
        qInfo().noquote() << QStringLiteral("[Update] win download attempt%1 error: %2")
                                 .arg(attempt)
                                 .arg(QString::fromUtf8(e.what()));
        target.discard();
        co_return false;
    }
    const qint64 size = target.finish();
    qInfo().noquote() << QStringLiteral("[Update] win setup size=%1").arg(size);
    // A missing file, reported as -1, fails here too.
    if (size > UpdateInstaller::kMinimumBytes)
        co_return true;
    target.discard();
    co_return false;
}

} // namespace

QStringList UpdateInstaller::installerArguments()
{
    return {QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"), QStringLiteral("/NORESTART"),
            QStringLiteral("/LAUNCHAFTER=1")};
}

QCoro::Task<UpdateInstaller::Outcome> UpdateInstaller::downloadAndInstall(QString url, InstallerPlatform& platform,
                                                                          Hooks hooks, QString tempRoot)
{
    if (url.isEmpty())
        co_return Outcome::Failed;
    try {
        InstallerFile target(tempRoot);
        bool good = false;
        for (int attempt = 0; attempt < kAttempts && !good; ++attempt)
            good = co_await downloadAttempt(url, attempt, target, hooks.progress);
        if (!good)
            co_return Outcome::Failed;

        // Checked before anything else is done with it.
        if (!platform.isSignedByPublisher(target.path())) {
            qInfo().noquote() << QStringLiteral("[Update] win setup refused: not validly signed by the publisher");
            target.discard();
            co_return Outcome::Failed;
        }
        // Asked after the download, during which the dialog may have been closed. Without an
        // isShown hook the dialog counts as open.
        if (hooks.isShown && !hooks.isShown())
            co_return Outcome::DialogGone;
        platform.startDetached(target.path(), installerArguments());
        // Comes after the start, so that an exception from startDetached() still gets the file
        // deleted, and before the return, which destroys target.
        target.handOver();
        platform.exitProgram(0);
        co_return Outcome::Started;
    } catch (const std::exception& e) {
        qInfo().noquote()
            << QStringLiteral("[Update] win downloadAndInstall error: %1").arg(QString::fromUtf8(e.what()));
        co_return Outcome::Failed;
    }
}
