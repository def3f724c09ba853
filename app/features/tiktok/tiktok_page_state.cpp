/*
 * Translates the controller's feed and a set of injected services into what the video page
 * displays. In QML, classBegin fetches the services and componentComplete then calls start; an
 * object built with services in C++ needs start called directly. From then on each controller
 * change passes through onControllerChanged, which looks up a missing avatar and emits changed so
 * that bindings read the getters again. The dialogs work on the author and block state recorded
 * when they were opened, not on the video currently active.
 */
#include "features/tiktok/tiktok_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "features/chat/avatar_service.h"
#include "features/main/app_wiring.h"
#include "features/tiktok/tiktok_controller.h"

TikTokPageState::TikTokPageState(QObject* parent)
    : QObject(parent)
{
}

TikTokPageState::TikTokPageState(VideoPageServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

// Disconnects while the members still exist; QObject's own destructor would do so only after
// m_avatars is gone. The QPointer is null if the controller was destroyed first.
TikTokPageState::~TikTokPageState()
{
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
}

// The engine calls this before it sets properties. The lookup needs qmlEngine(this), which is not
// yet available in the constructor.
void TikTokPageState::classBegin() { m_services = AppWiring::of(qmlEngine(this)).video; }

void TikTokPageState::componentComplete() { start(); }

void TikTokPageState::start()
{
    // A second run would connect the signal twice and handle each change twice.
    if (m_started)
        return;
    m_started = true;
    m_controller = m_services.controller ? m_services.controller() : nullptr;
    if (m_controller)
        connect(m_controller, &TikTokController::changed, this, &TikTokPageState::onControllerChanged);
    // Run once by hand, because the controller may already hold a feed and would not signal again
    // for it.
    onControllerChanged();
}

void TikTokPageState::onControllerChanged()
{
    const QString author = activeAuthor();
    if (!author.isEmpty() && !m_avatars.contains(author)) {
        // The empty entry is stored before the lookup starts, so further changes do not begin a
        // second one for the same author. It also stays after a failure, so this object does not
        // ask again.
        m_avatars.insert(author, QString());
        spawn(fetchAvatar(author), QStringLiteral("[VIDEO] avatar"));
    }
    emit changed();
}

QCoro::Task<> TikTokPageState::fetchAvatar(QString username)
{
    if (!m_services.avatarOf)
        co_return;
    try {
        const QString path = co_await guarded(this, m_services.avatarOf(username));
        m_avatars.insert(username, path);
        emit changed();
    } catch (const OwnerGone&) {
        throw;
    } catch (const std::exception&) {
        // The default picture stays.
    }
}

QString TikTokPageState::view() const
{
    // The order matters: loading hides even a filled list, and videos left from before win over a
    // failed reload, so "failed" appears only with nothing to show.
    if (!m_controller || m_controller->loading())
        return QStringLiteral("loading");
    if (m_controller->count() > 0)
        return QStringLiteral("feed");
    return m_controller->firstPageFailed() ? QStringLiteral("failed") : QStringLiteral("empty");
}

int TikTokPageState::activeIndex() const { return m_controller ? m_controller->activeIndex() : -1; }

bool TikTokPageState::hasActive() const
{
    const int index = activeIndex();
    return m_controller && index >= 0 && index < m_controller->count();
}

QString TikTokPageState::activeTitle() const
{
    return hasActive() ? m_controller->videos().at(activeIndex()).title : QString();
}

QString TikTokPageState::activeAuthor() const
{
    return hasActive() ? m_controller->videos().at(activeIndex()).username : QString();
}

QString TikTokPageState::activeAvatarUrl() const
{
    const QString path = m_avatars.value(activeAuthor());
    // Unknown authors, pending lookups and failed ones all read as an empty path, which is kept
    // away from resolve().
    return path.isEmpty() ? QString() : AvatarService::resolve(path);
}

bool TikTokPageState::activeBlocked() const
{
    const QString author = activeAuthor();
    return !author.isEmpty() && m_services.isBlocked && m_services.isBlocked(author);
}

bool TikTokPageState::muted() const { return !m_controller || m_controller->muted(); }

void TikTokPageState::firstFrame()
{
    if (m_controller)
        m_controller->requestFirstPage();
}

void TikTokPageState::retry() { firstFrame(); }

void TikTokPageState::toggleMute()
{
    if (m_controller)
        m_controller->toggleMute();
}

// Ignoring the index that is already active stops a pager jump from being reported as a new view.
// With 10 videos, index 8 or 9 asks for more; repeated requests are harmless because loadNextPage
// returns while one is running.
void TikTokPageState::pageChanged(int index)
{
    if (!m_controller || index < 0 || index == m_controller->activeIndex())
        return;
    m_controller->setActiveIndex(index);
    if (index >= m_controller->count() - 2)
        m_controller->requestNextPage();
}

// If a removal moves the active index from 4 to 2 while the pager is still at 4, this gives 2.
int TikTokPageState::jumpTarget(int pagerIndex) const
{
    const int active = activeIndex();
    return active >= 0 && active != pagerIndex ? active : -1;
}

void TikTokPageState::setDialog(const QString& dialog)
{
    m_dialog = dialog;
    emit dialogChanged();
}

QString TikTokPageState::dialogTitle() const
{
    // Reads the recorded state, so the wording cannot switch between block and unblock while the
    // dialog is open.
    if (m_dialog == QLatin1String("block"))
        return m_dialogWasBlocked ? AppStrings::unblockUser() : AppStrings::blockConfirmTitle();
    if (m_dialog == QLatin1String("report"))
        return AppStrings::reportTitle();
    return {};
}

QString TikTokPageState::dialogText() const
{
    if (m_dialog == QLatin1String("block"))
        return m_dialogWasBlocked ? AppStrings::unblockConfirmDesc() : AppStrings::blockConfirmDesc();
    return {};
}

QStringList TikTokPageState::reportReasons() const
{
    return {AppStrings::reportReasonHarass(), AppStrings::reportReasonPorn(), AppStrings::reportReasonIllegal(),
            AppStrings::reportReasonSpam(), AppStrings::reportReasonOther()};
}

void TikTokPageState::openBlockDialog()
{
    // Recorded now because the feed can move to another author before the member confirms.
    m_dialogUser = activeAuthor();
    if (m_dialogUser.isEmpty())
        return;
    m_dialogWasBlocked = activeBlocked();
    setDialog(QStringLiteral("block"));
}

void TikTokPageState::openReportDialog()
{
    m_dialogUser = activeAuthor();
    if (!m_dialogUser.isEmpty())
        setDialog(QStringLiteral("report"));
}

void TikTokPageState::closeDialog() { setDialog(QString()); }

void TikTokPageState::confirmBlock() { spawn(blockOrUnblock(), QStringLiteral("[VIDEO] block")); }

void TikTokPageState::chooseReason(const QString& reason) { spawn(report(reason), QStringLiteral("[VIDEO] report")); }

QCoro::Task<> TikTokPageState::blockOrUnblock()
{
    // closeDialog clears m_dialog before the first await, so a second confirmation ends here.
    if (m_dialog != QLatin1String("block"))
        co_return;
    // Copied to locals because another dialog may overwrite the members while the services are
    // awaited.
    const QString user = m_dialogUser;
    const bool wasBlocked = m_dialogWasBlocked;
    closeDialog();
    if (wasBlocked) {
        // An absent service is skipped and the tip still shows. Unblocking does not reload the
        // feed, so videos removed earlier stay out of the list.
        if (m_services.unblock)
            co_await guarded(this, m_services.unblock(user));
        if (m_services.notifyBlock)
            co_await guarded(this, m_services.notifyBlock(false, user));
        emit changed();
        emit toast(AppStrings::unblockedTip());
        co_return;
    }
    // Nothing is caught here: if the block or its notification fails, the steps below do not run,
    // so the videos stay and no tip appears.
    if (m_services.block)
        co_await guarded(this, m_services.block(user));
    if (m_services.notifyBlock)
        co_await guarded(this, m_services.notifyBlock(true, user));
    // Tested after the awaits, during which the controller may have been destroyed.
    if (m_controller)
        m_controller->removeVideosOf(user);
    emit changed();
    emit toast(AppStrings::blockedTip());
}

// Follows the same pattern as blockOrUnblock: the user is copied and the dialog closed before the
// await, so one opened dialog submits at most one report. The confirmation appears only if
// submitting did not throw.
QCoro::Task<> TikTokPageState::report(QString reason)
{
    if (m_dialog != QLatin1String("report"))
        co_return;
    const QString user = m_dialogUser;
    closeDialog();
    if (m_services.submitReport)
        co_await guarded(this, m_services.submitReport(reason, user));
    emit toast(AppStrings::reportSubmitted());
}
