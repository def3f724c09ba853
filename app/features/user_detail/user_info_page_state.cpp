/*
 * Loads another member's profile and permissions, turns them into display values for the view, and
 * carries out chat, section, report and block actions. load() gathers its data through the service
 * slots and publishes it with one stateChanged; later changes arrive through the avatar, score and
 * permission signals connected in listen(). Coroutines started from here await services through
 * guarded(), and failures end in m_error, a log line or the spawn() label, depending on the
 * action. Under QML, services are set in classBegin() and loading waits for componentComplete().
 */
#include "features/user_detail/user_info_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/network/api_exception.h"
#include "core/router/app_router.h"
#include "core/state/user_avatar_bus.h"
#include "core/state/user_score_bus.h"
#include "core/utils/async.h"
#include "features/main/app_wiring.h"
#include "features/permission/permission_version.h"
#include "features/user_detail/section_entries.h"

#include <QDebug>
#include <QUrl>

namespace {

// An empty value becomes the not-filled text here, so callers can pass raw fields and failed
// lookups alike.
QVariantMap row(const QString& label, const QString& value)
{
    return {{QStringLiteral("label"), label},
            {QStringLiteral("value"), value.isEmpty() ? AppStrings::notFilled() : value}};
}

} // namespace

const QStringList& UserInfoPageState::permissionKeys()
{
    // Beyond the nine section keys this holds info, which has no menu entry and is read by
    // applyPermissions().
    static const QStringList keys{QStringLiteral("info"),       QStringLiteral("happy"),  QStringLiteral("story"),
                                  QStringLiteral("story_note"), QStringLiteral("goal"),   QStringLiteral("strategy"),
                                  QStringLiteral("abo12"),      QStringLiteral("result"), QStringLiteral("todo"),
                                  QStringLiteral("wisdom")};
    return keys;
}

UserInfoPageState::UserInfoPageState(QObject* parent)
    : QObject(parent)
    , m_info(UserInfo::empty())
{
}

UserInfoPageState::UserInfoPageState(UserInfoServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_info(UserInfo::empty())
{
    // This constructor connects at once because componentComplete(), which does so for objects
    // made by QML, is not called for an object built directly in C++. Connecting on both paths for
    // one object would run each handler twice.
    listen();
}

void UserInfoPageState::classBegin() { m_services = AppWiring::of(qmlEngine(this)).userInfo; }

void UserInfoPageState::componentComplete()
{
    listen();
    // From here on a new username loads at once; before, setUsername() only stores it, so that
    // chatName can be assigned too before chatKey() is first used.
    m_started = true;
    if (!m_username.isEmpty())
        start();
}

void UserInfoPageState::listen()
{
    connect(&UserAvatarBus::instance(), &UserAvatarBus::changed, this, &UserInfoPageState::onAvatarChanged);
    connect(&UserScoreBus::instance(), &UserScoreBus::changed, this, &UserInfoPageState::onScoreChanged);
    // A changed permission version asks only for the permissions again; the profile stays as
    // loaded.
    connect(&PermissionVersion::instance(), &PermissionVersion::changed, this,
            [this] { spawn(refreshPerms(), QStringLiteral("[UserInfo] refresh perms")); });
}

void UserInfoPageState::setUsername(const QString& username)
{
    if (username == m_username)
        return;
    m_username = username;
    emit argumentsChanged();
    // title() falls back to the username and so may change with it, before any load.
    emit stateChanged();
    // The view read `blocked` before it knew the member: a page opened on a blocked member showed "Block".
    emit blockedChanged();
    if (m_started)
        start();
}

void UserInfoPageState::setChatName(const QString& chatName)
{
    if (chatName == m_chatName)
        return;
    m_chatName = chatName;
    emit argumentsChanged();
}

QString UserInfoPageState::title() const
{
    return m_user && !m_user->nickname.isEmpty() ? m_user->nickname : m_username;
}

QString UserInfoPageState::avatarUrl() const
{
    // The view gets an empty address until a profile with an avatar has loaded.
    if (!m_user || m_user->avatar.isEmpty() || !m_services.avatarUrl)
        return {};
    return m_services.avatarUrl(m_user->avatar);
}

QString UserInfoPageState::scoreText() const
{
    return AppStrings::scoreLabel(QString::number(m_user ? m_user->score : 0));
}

QVariantList UserInfoPageState::textBlocks() const
{
    const auto block = [](const QString& title, const QString& text) {
        return QVariantMap{{QStringLiteral("title"), title},
                           {QStringLiteral("text"), text.isEmpty() ? AppStrings::notFilled() : text}};
    };
    return {block(AppStrings::whoAmI(), m_info.intro), block(AppStrings::myGoal(), m_info.myGoal),
            block(AppStrings::supportEarth(), m_info.supportMission)};
}

QString UserInfoPageState::label(const char* dictionary, qint64 code) const
{
    // Code 0 counts as unanswered and is not looked up. With sex 0 this returns an empty string,
    // which row() turns into the not-filled text.
    if (code == 0 || !m_services.dictionaryLabel)
        return {};
    return m_services.dictionaryLabel(QLatin1String(dictionary), QString::number(code));
}

QVariantList UserInfoPageState::rows() const
{
    // Before the first load a default User stands in, so the table has the same rows in the same
    // order at any time.
    const User u = m_user.value_or(User{});
    const UserInfo& i = m_info;
    return {
        row(AppStrings::nickname(), u.nickname),
        row(AppStrings::levelUp(), label("level", u.level)),
        row(AppStrings::gender(), label("sex", u.sex)),
        row(AppStrings::birthday(), u.born),
        row(AppStrings::married(), label("marital", u.marital)),
        row(AppStrings::country(), label("country", i.country)),
        row(AppStrings::bodyShape2(), label("shape", i.shape)),
        row(AppStrings::personality(), label("character", i.disposition)),
        row(AppStrings::sport(), label("sport", i.sport)),
        // The city is shown as its number, not looked up.
        row(AppStrings::city(), QString::number(i.city)),
        row(AppStrings::nation(), label("nation", i.nation)),
        row(AppStrings::birthplace(), i.bornAddress),
        row(AppStrings::currentResidence(), i.nowAddress),
        row(AppStrings::height(), i.height),
        row(AppStrings::weight(), i.weight),
        row(AppStrings::education2(), label("education", i.education)),
        row(AppStrings::occupation(), label("profession", i.profession)),
        row(AppStrings::monthlyIncome2(), label("monthly", i.salary)),
        row(AppStrings::constellation(), label("constellation", i.constellation)),
        row(AppStrings::houseProperty(), label("house", i.house)),
        row(AppStrings::car2(), label("car", i.car)),
        row(AppStrings::smoke2(), label("smoke", i.isSmoke)),
        row(AppStrings::drink2(), label("drink", i.isDrink)),
        row(AppStrings::marriageHow(), label("how_marital", i.howMarital)),
        row(AppStrings::hasChildren(), label("have_children", i.isChildren)),
        row(AppStrings::wantChildren2(), label("want_children", i.wantChildren)),
    };
}

QVariantList UserInfoPageState::sections() const
{
    QVariantList out;
    for (const SectionEntry& entry : SectionEntries::all()) {
        // A key without an answer counts as refused, so the entries are disabled until permissions
        // arrive.
        out << QVariantMap{{QStringLiteral("key"), entry.key},
                           {QStringLiteral("icon"), entry.icon},
                           {QStringLiteral("label"), entry.label},
                           {QStringLiteral("enabled"), m_permissions.value(entry.key, false)}};
    }
    return out;
}

// Nothing is cached here: the service is asked at each read, and blockedChanged is what makes the
// view read again.
bool UserInfoPageState::blocked() const { return m_services.isBlocked && m_services.isBlocked(m_username); }

bool UserInfoPageState::desktopWide(int windowWidth) const
{
    return m_services.desktopWide && m_services.desktopWide(windowWidth);
}

void UserInfoPageState::start() { spawn(load(), QStringLiteral("[UserInfo] load")); }

// Asks the chat permission by username but the section permissions by chatKey(), so the chat
// through which the member was reached can affect what is visible. Requests run one after another,
// and the answers are returned rather than stored: an exception midway leaves the current
// permissions untouched.
QCoro::Task<UserInfoPageState::Permissions> UserInfoPageState::askPermissions()
{
    Permissions answers;
    if (m_services.canChat)
        answers.canChat = co_await guarded(this, m_services.canChat(m_username));
    for (const QString& key : permissionKeys()) {
        bool allowed = false;
        if (m_services.canSee)
            allowed = co_await guarded(this, m_services.canSee(chatKey(), m_username, key));
        answers.map.insert(key, allowed);
    }
    co_return answers;
}

void UserInfoPageState::applyPermissions(const Permissions& permissions)
{
    m_canChat = permissions.canChat;
    // askPermissions() answers info explicitly, so the default of true applies only to a map that
    // lacks the key.
    m_canSeeInfo = permissions.map.value(QStringLiteral("info"), true);
    m_permissions = permissions.map;
}

QCoro::Task<> UserInfoPageState::load()
{
    m_loading = true;
    // Clearing the old error and announcing it first lets a retry show loading instead of the last
    // failure.
    m_error.clear();
    emit stateChanged();
    try {
        // The permission rules read this store, so it has to be open before askPermissions()
        // below.
        if (m_services.openStore)
            co_await guarded(this, m_services.openStore());
        MemberProfile profile;
        if (m_services.fetchProfile)
            profile = co_await guarded(this, m_services.fetchProfile(m_username));
        // A profile without a name is no answer for this member.
        if (profile.user.username.isEmpty())
            throw ApiException(AppStrings::parseFailed());
        Permissions permissions = co_await askPermissions();
        // rows() looks labels up synchronously, so the dictionaries are loaded before the state is
        // announced.
        if (m_services.preloadDictionaries)
            co_await guarded(this, m_services.preloadDictionaries());
        // Members are written only after the last await. The view thus gets profile, permissions
        // and the end of loading together, and a failed reload keeps the previous profile beside
        // the new error.
        m_user = profile.user;
        m_info = profile.info;
        applyPermissions(permissions);
        m_loading = false;
        emit stateChanged();
    } catch (const OwnerGone&) {
        // Passed on before the general handler can catch it, since that one writes to members of
        // an object that no longer exists.
        throw;
    } catch (...) {
        m_error = errorText(std::current_exception());
        m_loading = false;
        emit stateChanged();
    }
}

// Runs the permission part of load() alone. A failure is only logged: the page keeps its earlier
// answers and shows neither an error nor a loading state.
QCoro::Task<> UserInfoPageState::refreshPerms()
{
    try {
        const Permissions permissions = co_await askPermissions();
        applyPermissions(permissions);
        emit stateChanged();
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        qWarning().noquote() << "[UserInfo] refresh perms error:" << errorText(std::current_exception());
    }
}

void UserInfoPageState::onAvatarChanged()
{
    const std::optional<UserAvatarChange> change = UserAvatarBus::instance().last();
    // The bus reports changes for any member, so other usernames are dropped. An equal avatar is
    // dropped too, which spares the view a needless update; before a profile is loaded there is
    // nothing to patch.
    if (!m_user || !change || change->username != m_username || change->avatar == m_user->avatar)
        return;
    m_user->avatar = change->avatar;
    emit stateChanged();
}

void UserInfoPageState::onScoreChanged()
{
    if (!m_user)
        return;
    // The bus is asked for this member's score; no value, or the same one, means nothing to
    // announce. With 120 shown and 120 on the bus the handler returns, with 125 it stores and
    // signals.
    const std::optional<qint64> score = UserScoreBus::instance().scoreOf(m_username);
    if (!score || *score == m_user->score)
        return;
    m_user->score = *score;
    emit stateChanged();
}

void UserInfoPageState::openChat()
{
    // m_canChat starts as true, so before the first answers a chat can be opened, with the
    // username in place of the nickname.
    if (!m_canChat) {
        emit toastRequested(AppStrings::userRestricted());
        return;
    }
    const QString name = m_user ? m_user->nickname : m_username;
    AppRouter::of(this).push(QStringLiteral("/chat/") + SectionEntries::encoded(m_username) +
                             QStringLiteral("?nickname=") + SectionEntries::encoded(name));
}

void UserInfoPageState::openSection(const QString& key)
{
    // The stored answer is only a first filter for disabled entries; guardSection() asks again
    // before it navigates, as the permission may have changed since the load.
    if (!m_permissions.value(key, false))
        return;
    spawn(guardSection(key), QStringLiteral("[UserInfo] section"));
}

// key is taken by value because the coroutine outlives the openSection() call; a reference could
// dangle after the first suspension.
QCoro::Task<> UserInfoPageState::guardSection(QString key)
{
    bool allowed = false;
    try {
        if (m_services.canSee)
            allowed = co_await guarded(this, m_services.canSee(chatKey(), m_username, key));
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        // allowed is still false here, so a failed check ends like a refusal, with the restricted
        // message and no navigation.
        qWarning().noquote() << "[UserInfo] guard checkCanSee(" + key + ") error:"
                             << errorText(std::current_exception());
    }
    if (!allowed) {
        emit toastRequested(AppStrings::userRestricted());
        co_return;
    }
    // Pushed on top of this page, so going back returns to it.
    AppRouter::of(this).push(SectionEntries::routeOf(key, m_username, m_chatName));
}

void UserInfoPageState::report(const QString& reason)
{
    // An empty reason, like a profile not yet loaded, sends nothing and shows no message.
    if (!m_user || reason.isEmpty())
        return;
    spawn(submitReport(reason), QStringLiteral("[UserInfo] report"));
}

QCoro::Task<> UserInfoPageState::submitReport(QString reason)
{
    if (m_services.submitReport)
        co_await guarded(this, m_services.submitReport(reason, m_username));
    // Reached only when the await above returned normally; an exception skips the confirmation.
    emit toastRequested(AppStrings::reportSubmitted());
}

void UserInfoPageState::askToggleBlock()
{
    if (!m_user)
        return;
    // The state is kept with the question, so the answer carries out what the dialog asked even if
    // the block state changes while it is open.
    m_confirming = blocked();
    if (*m_confirming)
        emit confirmRequested(AppStrings::unblockConfirmTitle(), AppStrings::unblockConfirmDesc());
    else
        emit confirmRequested(AppStrings::blockConfirmTitle(), AppStrings::blockConfirmDesc());
}

void UserInfoPageState::answerToggleBlock(bool yes)
{
    // Taking the value also clears it, so one question gives at most one toggle. A second yes
    // finds nullopt and does nothing, and a no discards the question.
    const std::optional<bool> wasBlocked = std::exchange(m_confirming, std::nullopt);
    if (yes && wasBlocked)
        spawn(toggleBlock(*wasBlocked), QStringLiteral("[UserInfo] block"));
}

QCoro::Task<> UserInfoPageState::toggleBlock(bool wasBlocked)
{
    // The copy keeps the steps below on one member, even if setUsername() changes the page's
    // member during an await.
    const QString username = m_username;
    if (wasBlocked) {
        if (m_services.unblock)
            co_await guarded(this, m_services.unblock(username));
        if (m_services.notifyBlock)
            co_await guarded(this, m_services.notifyBlock(false, username));
        emit toastRequested(AppStrings::unblockedTip());
    } else {
        // The block is recorded first and the clean-up comes last, so an exception from recording
        // ends the coroutine before the conversation or videos are touched.
        if (m_services.block)
            co_await guarded(this, m_services.block(username));
        if (m_services.notifyBlock)
            co_await guarded(this, m_services.notifyBlock(true, username));
        // The await below has a catch-all around it, which would also swallow the OwnerGone of
        // guarded() and let the code run on with a destroyed page. Liveness is therefore tracked
        // by hand and checked after the handler.
        const QPointer<QObject> alive(this);
        try {
            if (m_services.deleteConversation)
                co_await m_services.deleteConversation(username);
        } catch (...) {
            // The member stays blocked; the block is recorded already.
        }
        // Has to come before m_services is used again, as the page may have been destroyed while
        // the deletion ran.
        ensureAlive(alive);
        try {
            // An exception here is swallowed as well, so the message and blockedChanged below
            // still follow.
            if (m_services.removeVideosOf)
                m_services.removeVideosOf(username);
        } catch (...) {
        }
        emit toastRequested(AppStrings::blockedTip());
    }
    // Emitted after the stored state has changed, because blocked() reads it afresh.
    emit blockedChanged();
}
