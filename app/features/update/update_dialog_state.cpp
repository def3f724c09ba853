#include "update_dialog_state.h"

#include "update_installer.h"
#include "update_service.h"

#include "core/platform/installer_platform.h"
#include "core/utils/async.h"

#include <QDir>
#include <QPointer>

#include <cmath>

namespace {

// Until the shared text table is on main.
QString pick(bool english, const char* en, const char* zh)
{
    return QString::fromUtf8(english ? en : zh);
}

} // namespace

UpdateDialogState::UpdateDialogState(UpdateInfo info, Setup setup, QObject* parent)
    : QObject(parent)
    , m_info(std::move(info))
    , m_setup(std::move(setup))
{
    if (!m_setup.platform)
        m_setup.platform = &InstallerPlatform::current();
    if (m_setup.tempRoot.isEmpty())
        m_setup.tempRoot = QDir::tempPath();
}

UpdateDialogState::~UpdateDialogState() { m_snackBarTimer.cancel(); }

QString UpdateDialogState::title() const { return pick(m_setup.english, "Version Upgrade", "版本升级"); }

QString UpdateDialogState::description() const
{
    const QString own = UpdateService::description(m_info, m_setup.english);
    if (!own.isEmpty())
        return own;
    return pick(m_setup.english, "New version discovered, please upgrade in a timely manner!", "发现新版本，请及时升级！");
}

QString UpdateDialogState::downloadingText() const
{
    return pick(m_setup.english, "Downloading, please wait...", "正在下载，请稍候...");
}

QString UpdateDialogState::cancelText() const { return pick(m_setup.english, "Cancel", "取消"); }

QString UpdateDialogState::upgradeText() const { return pick(m_setup.english, "Upgrade", "升级"); }

QString UpdateDialogState::progressText() const
{
    return QStringLiteral("%1%").arg(std::lround(m_progress * 100));
}

void UpdateDialogState::upgrade()
{
    if (m_downloading)
        return;
    spawn(downloadAndInstall(), QStringLiteral("[Update] upgrade"));
}

void UpdateDialogState::cancel()
{
    if (!m_shown)
        return;
    m_shown = false;
    emit closeRequested();
}

QCoro::Task<> UpdateDialogState::downloadAndInstall()
{
    const QString url = UpdateService::installerUrl(m_info, m_setup.china);
    if (url.isEmpty()) {
        failurePath();
        co_return;
    }
    setDownloading(true);
    setProgress(0);

    QPointer<UpdateDialogState> self(this);
    UpdateInstaller::Hooks hooks{
        [self] { return self && self->m_shown; },
        [self](qint64 received, qint64 total) {
            if (self && self->m_shown)
                self->setProgress(total > 0 ? double(received) / double(total) : 0.0);
        },
    };
    const auto outcome =
        co_await UpdateInstaller::downloadAndInstall(url, *m_setup.platform, std::move(hooks), m_setup.tempRoot);
    if (!self || !self->m_shown)
        co_return;
    if (outcome == UpdateInstaller::Outcome::Failed)
        failurePath();
}

void UpdateDialogState::failurePath()
{
    if (!m_shown)
        return;
    m_setup.platform->cancelUpdateNotification();
    setDownloading(false);
    setProgress(0);
    showSnackBar(pick(m_setup.english, "Download failed, please try again", "下载失败，请重试"));
}

void UpdateDialogState::setDownloading(bool downloading)
{
    if (m_downloading == downloading)
        return;
    m_downloading = downloading;
    emit downloadingChanged();
}

void UpdateDialogState::setProgress(double progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    emit progressChanged();
}

void UpdateDialogState::showSnackBar(const QString& text)
{
    m_snackBarTimer.cancel();
    m_snackBarText = text;
    emit snackBarTextChanged();
    m_snackBarTimer = Clock::instance().singleShot(kSnackBarMs, this, [this] {
        m_snackBarText.clear();
        emit snackBarTextChanged();
    });
}
