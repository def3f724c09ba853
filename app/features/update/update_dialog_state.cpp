/*
 * Drives the update dialog from offer to download and, on failure, back to the offer. upgrade()
 * spawns downloadAndInstall(), which marks the download as running, passes hooks to
 * UpdateInstaller and sends a failed outcome through failurePath(). cancel() clears m_shown, the
 * flag that the hooks, the coroutine after its await and failurePath() check before they change
 * the state.
 */
#include "update_dialog_state.h"

#include "update_installer.h"
#include "update_service.h"

#include "core/l10n/app_strings.h"
#include "core/platform/installer_platform.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"

#include <QDir>
#include <QPointer>

#include <cmath>

namespace {

// Texts that arrive in both languages follow the rule of the app's texts: English only for "en".
bool english() { return AppPrefs::language() == QLatin1String("en"); }

} // namespace

UpdateDialogState::UpdateDialogState(UpdateInfo info, Setup setup, QObject* parent)
    : QObject(parent)
    , m_info(std::move(info))
    , m_setup(std::move(setup))
{
    // Later code dereferences the platform without a check, so a setup without one must be
    // completed here.
    if (!m_setup.platform)
        m_setup.platform = &InstallerPlatform::current();
    if (m_setup.tempRoot.isEmpty())
        m_setup.tempRoot = QDir::tempPath();
}

UpdateDialogState::~UpdateDialogState() { m_snackBar.cancel(); }

QString UpdateDialogState::title() const { return AppStrings::versionUpdateTitle(); }

QString UpdateDialogState::description() const
{
    const QString own = UpdateService::description(m_info, english());
    return own.isEmpty() ? AppStrings::versionUpdateContent() : own;
}

QString UpdateDialogState::downloadingText() const { return AppStrings::versionUpdateDownloading(); }

QString UpdateDialogState::cancelText() const { return AppStrings::cancel(); }

QString UpdateDialogState::upgradeText() const { return AppStrings::versionUpdateUpgrade(); }

// Rounds to the nearest whole percent: 0.256 gives "26%", and 0.996 already gives "100%" before
// the last bytes are in.
QString UpdateDialogState::progressText() const { return QStringLiteral("%1%").arg(std::lround(m_progress * 100)); }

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
    // Nothing sets this back to true, so closeRequested is emitted at most once. A download under
    // way is not aborted here; the installer asks isShown before starting anything and then ends
    // with DialogGone.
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

    // The installer calls back while it runs: the dialog may be gone by then.
    QPointer<UpdateDialogState> self(this);
    UpdateInstaller::Hooks hooks{
        [self] { return self && self->m_shown; },
        [self](qint64 received, qint64 total) {
            // A total of zero or less means the size is unknown and shows as 0. With 30 of 120
            // bytes the value is 0.25; a second attempt starts low again.
            if (self && self->m_shown)
                self->setProgress(total > 0 ? double(received) / double(total) : 0.0);
        },
    };
    const auto outcome = co_await guarded(
        this, UpdateInstaller::downloadAndInstall(url, *m_setup.platform, std::move(hooks), m_setup.tempRoot));
    if (!m_shown)
        co_return;
    if (outcome == UpdateInstaller::Outcome::Failed)
        failurePath();
}

void UpdateDialogState::failurePath()
{
    if (!m_shown)
        return;
    // Clearing the downloading flag below is what lets upgrade() run again after a failure.
    m_setup.platform->cancelUpdateNotification();
    setDownloading(false);
    setProgress(0);
    showSnackBar(AppStrings::versionUpdateDownloadFail());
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
    m_snackBar.show(text, kSnackBarMs, this, [this] { emit snackBarTextChanged(); });
}
