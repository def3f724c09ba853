/*
 * Turns the story controller's record and model into the values a member's timeline page shows,
 * and runs the page's actions. attach() has to take the controller from the services before the
 * getters have more to give than their fallbacks; firstFrame() then asks for the load and the
 * plate checks. Longer work is spawned as coroutines that await through guarded(this, ...),
 * rethrow OwnerGone and turn other errors into a refusal, a log line or a toast. Sharing runs in
 * two halves: gatherTargets() stores the entry and its targets and asks for the dialog, and
 * answerShare() uses them up.
 */
#include "features/story/story_list_page_state.h"

#include "core/config/app_config.h"
#include "core/l10n/app_strings.h"
#include "core/router/app_router.h"
#include "core/router/page_navigation.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "features/main/app_wiring.h"
#include "features/story/story_controller.h"
#include "features/user_detail/section_entries.h"

#include <QDebug>
#include <QMetaMethod>

namespace {

QVariantMap targetMap(const StoryShareTarget& t)
{
    // An empty avatar path keeps an empty address, so the host is not joined with nothing.
    return {{QStringLiteral("name"), t.name},
            {QStringLiteral("label"), t.label},
            {QStringLiteral("avatar"), t.avatar},
            {QStringLiteral("avatarUrl"),
             t.avatar.isEmpty() ? QString() : AppConfig::resourceUrl(AppPrefs::serverHostOrDefault(), t.avatar)},
            {QStringLiteral("isRoom"), t.isRoom}};
}

// A story time as a decimal integer (a leading "-" counts as minus); nothing for anything else.
std::optional<qint64> timeNumber(const QString& text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok, 10);
    // toLongLong also takes a leading "+" and surrounding blanks, so both are ruled out here: "-5"
    // gives -5, while "+5" and " 5" give nothing.
    if (!ok || text.startsWith(QLatin1Char('+')) || text.trimmed() != text)
        return std::nullopt;
    return n;
}

} // namespace

StoryListPageState::StoryListPageState(QObject* parent)
    : QObject(parent)
{
}

// Attaches at once, since classBegin() is called by the QML engine and not for an object built in
// C++.
StoryListPageState::StoryListPageState(StoryListServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    attach();
}

void StoryListPageState::classBegin()
{
    // The engine is not yet known in the constructor. QML calls this before it assigns properties,
    // so the controller is in place when bindings first read the CONSTANT property.
    m_services = AppWiring::of(qmlEngine(this)).storyList;
    attach();
}

void StoryListPageState::attach()
{
    m_controller = m_services.controller ? m_services.controller() : nullptr;
    if (m_controller) {
        connect(m_controller, &StoryController::changed, this, &StoryListPageState::viewChanged);
        // listShown depends on the number of rows, so a changed count is a changed view too.
        connect(m_controller->storyModel(), &StoryListModel::countChanged, this, &StoryListPageState::viewChanged);
    }
    // A new permission version runs the plate checks again, so the menu follows without the page
    // being reopened.
    if (m_services.listenPermissionVersion)
        m_services.listenPermissionVersion(this, [this] { spawn(loadPerms(), QStringLiteral("[StoryList] perms")); });
}

void StoryListPageState::setUsername(const QString& username)
{
    if (username == m_username)
        return;
    m_username = username;
    // The name also decides isMine and the fallback title, and through isMine which plates are
    // enabled, hence all three signals.
    emit argumentsChanged();
    emit viewChanged();
    emit plateEntriesChanged();
}

void StoryListPageState::setPos(qint64 pos)
{
    if (pos == m_pos)
        return;
    m_pos = pos;
    emit argumentsChanged();
}

bool StoryListPageState::isMine() const
{
    // An empty page name is not the own one, even if the service returns an empty name as well.
    return m_services.username && !m_username.isEmpty() && m_username == m_services.username();
}

QString StoryListPageState::phase() const
{
    if (!m_controller)
        return QStringLiteral("loading");
    switch (m_controller->state()) {
    case StoryController::StoryPageState::ready:
        return QStringLiteral("ready");
    case StoryController::StoryPageState::error:
        return QStringLiteral("error");
    // States other than ready and error read as loading, just as a page without a controller does.
    default:
        return QStringLiteral("loading");
    }
}

bool StoryListPageState::listShown() const
{
    return m_controller && m_controller->state() == StoryController::StoryPageState::ready &&
           m_controller->storyModel()->count() > 0;
}

QString StoryListPageState::title() const
{
    return titleFor(isMine(), m_controller ? m_controller->user() : std::nullopt, m_username);
}

QString StoryListPageState::titleFor(bool mine, const std::optional<User>& user, const QString& username)
{
    // The own page has its fixed title whatever the record says; for others the nickname wins, and
    // the username stands in while there is no record or its nickname is empty.
    if (mine)
        return AppStrings::myStory();
    if (user && !user->nickname.isEmpty())
        return user->nickname;
    return AppStrings::storyOf(username);
}

QString StoryListPageState::headerName() const
{
    const std::optional<User> user = m_controller ? m_controller->user() : std::nullopt;
    return user ? user->nickname : QString();
}

QString StoryListPageState::headerInitial() const
{
    const QString name = headerName();
    return name.isEmpty() ? QStringLiteral("?") : name.left(1);
}

QString StoryListPageState::headerAvatarUrl() const
{
    const std::optional<User> user = m_controller ? m_controller->user() : std::nullopt;
    if (!user || user->avatar.isEmpty())
        return {};
    return AppConfig::resourceUrl(AppPrefs::serverHostOrDefault(), user->avatar);
}

QList<StoryItem> StoryListPageState::stories() const
{
    return m_controller ? m_controller->stories() : QList<StoryItem>();
}

std::optional<StoryItem> StoryListPageState::entry(int row) const
{
    // Works on a copy of the list and returns the story by value, so a coroutine given the result
    // keeps it when the list changes. A row out of range gives nothing, which callers treat as "do
    // nothing".
    const QList<StoryItem> all = stories();
    if (row < 0 || row >= all.size())
        return std::nullopt;
    return all.at(row);
}

void StoryListPageState::firstFrame()
{
    if (m_controller) {
        const std::optional<User> user = m_controller->user();
        // The controller is shared by the whole app and may hold another member's record, so the
        // username has to be set before this comparison.
        if (!user || user->username != m_username)
            m_controller->requestLoad(m_username);
    }
    spawn(loadPerms(), QStringLiteral("[StoryList] perms"));
}

qreal StoryListPageState::jumpOffsetFor(qint64 pos, bool listShown)
{
    // Both ends are exclusive: pos 0 and pos 500 give no jump, pos 3 gives 600 and pos 499 gives
    // 99800.
    if (!listShown || pos <= 0 || pos >= kJumpLimit)
        return -1;
    return static_cast<qreal>(pos) * kJumpStep;
}

QStringList StoryListPageState::plateKeys()
{
    QStringList keys;
    for (const SectionEntry& entry : SectionEntries::all())
        keys << entry.key;
    return keys;
}

QVariantList StoryListPageState::plateEntriesFor(bool mine, const QHash<QString, bool>& allowed)
{
    // The list's own labels; keys and icons are the member sections'.
    static const QHash<QString, QString (*)()> labels{
        {QStringLiteral("happy"), &AppStrings::happyTest},         {QStringLiteral("story"), &AppStrings::imageRecord},
        {QStringLiteral("story_note"), &AppStrings::aboMenuStory}, {QStringLiteral("goal"), &AppStrings::plateGoal},
        {QStringLiteral("strategy"), &AppStrings::plateStrategy},  {QStringLiteral("abo12"), &AppStrings::aboMenuAbo12},
        {QStringLiteral("result"), &AppStrings::plateResults},     {QStringLiteral("todo"), &AppStrings::aboMenuTodo},
        {QStringLiteral("wisdom"), &AppStrings::plateWisdom}};
    QVariantList out;
    for (const SectionEntry& entry : SectionEntries::all()) {
        // The "story" plate is disabled even for the own page. A key without an answer counts as
        // refused, so another member's plates stay disabled until loadPerms() has stored its
        // answers.
        const bool enabled = entry.key != QLatin1String("story") && (mine || allowed.value(entry.key, false));
        // The table holds functions, so the text is asked for at each call. A key missing from it
        // yields a null pointer, and the section's own label is used.
        const auto label = labels.value(entry.key);
        out << QVariantMap{{QStringLiteral("key"), entry.key},
                           {QStringLiteral("icon"), entry.icon},
                           {QStringLiteral("label"), label ? label() : entry.label},
                           {QStringLiteral("enabled"), enabled}};
    }
    return out;
}

QString StoryListPageState::plateRoute(const QString& key, const QString& username)
{
    // The same test as in choosePlate(): only known keys other than "story" have a route.
    if (key == QLatin1String("story") || !plateKeys().contains(key))
        return {};
    return SectionEntries::routeOf(key, username, QString());
}

QCoro::Task<> StoryListPageState::loadPerms()
{
    if (isMine())
        co_return;
    // Copied before the first await, because setUsername() may run while a check is pending; all
    // keys are then asked for the same member.
    const QString username = m_username;
    QHash<QString, bool> answers;
    for (const QString& key : plateKeys()) {
        // Starts as refused for each key, so a missing service or a failed check leaves that plate
        // disabled and the loop goes on to the next key.
        bool allowed = false;
        try {
            if (m_services.canSee)
                allowed = co_await guarded(this, m_services.canSee(username, username, key));
        } catch (const OwnerGone&) {
            // Has to come before the catch-all, which would count it as a refusal and carry on to
            // use this object's members.
            throw;
        } catch (...) {
            qWarning().noquote() << "[StoryList] checkCanSee(" + key +
                                        ") error: " + errorText(std::current_exception());
        }
        answers.insert(key, allowed);
    }
    // Stored in one go after the last check, so the menu does not show a mix of old and new
    // answers.
    m_permissions = std::move(answers);
    emit plateEntriesChanged();
}

void StoryListPageState::choosePlate(const QString& key)
{
    if (key == QLatin1String("story") || !plateKeys().contains(key))
        return;
    spawn(guardPlate(key), QStringLiteral("[StoryList] plate"));
}

// Asks again at the tap instead of reading m_permissions, which may be out of date by then. The
// key is taken by value, so it lives in the coroutine across the await.
QCoro::Task<> StoryListPageState::guardPlate(QString key)
{
    if (!isMine()) {
        bool allowed = false;
        try {
            if (m_services.canSee)
                allowed = co_await guarded(this, m_services.canSee(m_username, m_username, key));
        } catch (const OwnerGone&) {
            throw;
        } catch (...) {
            qWarning().noquote() << "[StoryList] guard checkCanSee(" + key +
                                        ") error: " + errorText(std::current_exception());
        }
        if (!allowed) {
            emit toastRequested(AppStrings::userRestricted());
            co_return;
        }
    }
    // In place of this page: back from the section does not return to the list.
    AppRouter::of(this).replace(plateRoute(key, m_username));
}

void StoryListPageState::retryPending(const QString& pendingId)
{
    if (pendingId.isEmpty())
        return;
    if (m_services.retryNow)
        spawn(m_services.retryNow(pendingId), QStringLiteral("[StoryList] retry"));
    // Sent as soon as the retry has been started, without waiting for its outcome.
    emit toastRequested(AppStrings::storyRetryNow());
}

void StoryListPageState::deleteAt(int row)
{
    // The story is picked by row now and handed on by value; rows that shift during the deletion
    // do not change which story goes.
    if (const std::optional<StoryItem> item = entry(row))
        spawn(deleteStory(*item), QStringLiteral("[StoryList] delete"));
}

QCoro::Task<> StoryListPageState::deleteStory(StoryItem item)
{
    if (!m_controller)
        co_return;
    try {
        co_await guarded(this, m_controller->deleteStory(std::move(item)));
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        // Only a failure is reported here; a successful deletion ends without a toast.
        emit toastRequested(AppStrings::deleteFail(errorText(std::current_exception())));
    }
}

void StoryListPageState::openEditor(QQuickItem* context, const QString& mode, int row)
{
    QVariantMap properties;
    if (mode == QLatin1String("edit") || mode == QLatin1String("insert")) {
        const std::optional<StoryItem> item = entry(row);
        // An outdated row opens no editor. An item also proves that there is a controller, so the
        // code below uses it without another check. Mode "new" skips this block, ignores the row
        // and passes no properties.
        if (!item)
            return;
        if (mode == QLatin1String("edit"))
            properties.insert(QStringLiteral("item"), m_controller->storyModel()->entryAt(row));
        else
            properties.insert(QStringLiteral("insertAfterTime"), item->storyTime);
    }
    QQuickItem* opened = PageNavigation::instance().openPanePage(context, QString::fromLatin1(kEditorPage), properties);
    if (!opened)
        return;
    // The root navigator frames the page; its content is the editor.
    if (auto* content = opened->property("content").value<QQuickItem*>())
        opened = content;
    // The watch is a child of the editor and is deleted with it. It goes on the content rather
    // than the frame, because the content is what has the closed signal.
    if (mode != QLatin1String("edit") && m_services.username)
        new StoryEditorWatch(opened, m_controller, m_services.username());
}

StoryEditorWatch::StoryEditorWatch(QObject* editor, StoryController* controller, QString username)
    : QObject(editor)
    , m_controller(controller)
    , m_username(std::move(username))
{
    // The editor is a QML type whose signal is known only at run time, so it is looked up by its
    // normalized signature. Without that signal the watch stays unconnected and does nothing.
    const int signal = editor->metaObject()->indexOfSignal("closed(QVariant)");
    if (signal < 0)
        return;
    QObject::connect(editor, editor->metaObject()->method(signal), this,
                     metaObject()->method(metaObject()->indexOfSlot("editorClosed(QVariant)")));
}

void StoryEditorWatch::editorClosed(const QVariant& result)
{
    // A result that converts to false loads nothing. The load is for the name given when the
    // editor opened, and the QPointer is null if the controller has gone first.
    if (result.toBool() && m_controller)
        m_controller->requestLoad(m_username);
}

std::optional<qint64> StoryListPageState::dateTarget(const QString& result)
{
    if (result.size() != 8)
        return std::nullopt;
    // "20240315" becomes 20240315595959: above the day's last second, 20240315235959, and below
    // the next day's first, 20240316000000. The whole day is thus included. Eight characters that
    // are not digits give nothing.
    return timeNumber(result + QStringLiteral("595959"));
}

int StoryListPageState::findByDate(const QList<StoryItem>& stories, const QString& result)
{
    const std::optional<qint64> target = dateTarget(result);
    if (!target)
        return -1;
    for (int i = 0; i < stories.size(); ++i) {
        const std::optional<qint64> time = timeNumber(stories.at(i).storyTime);
        // Relies on the newest story coming first: the first time not after the target is then the
        // latest story on or before that day. With stories of 20 and 14 March, a search for 15
        // March gives row 1. Times that are not numbers are skipped.
        if (time && *time <= *target)
            return i;
    }
    return -1;
}

int StoryListPageState::findByContent(const QList<StoryItem>& stories, const QString& text)
{
    // Each string contains the empty one, so without this test an empty search would find row 0.
    if (text.isEmpty())
        return -1;
    for (int i = 0; i < stories.size(); ++i) {
        if (stories.at(i).content.contains(text, Qt::CaseSensitive))
            return i;
    }
    return -1;
}

int StoryListPageState::searchByDate(const QVariant& result)
{
    // A sheet closed without a string result counts as empty text and ends the search silently,
    // with no "not found" toast.
    const QString text = result.typeId() == QMetaType::QString ? result.toString() : QString();
    if (text.size() != 8)
        return -1;
    const QList<StoryItem> all = stories();
    if (all.isEmpty())
        return -1;
    const int row = findByDate(all, text);
    if (row < 0)
        emit toastRequested(AppStrings::notFound());
    else
        emit revealRequested(row);
    return row;
}

int StoryListPageState::searchByContent(const QVariant& result)
{
    // Blanks around the text are dropped before the search, and a text of blanks alone ends it
    // without a toast.
    const QString text = result.typeId() == QMetaType::QString ? result.toString().trimmed() : QString();
    if (text.isEmpty())
        return -1;
    const int row = findByContent(stories(), text);
    if (row < 0)
        emit toastRequested(AppStrings::notFound());
    else
        emit revealRequested(row);
    return row;
}

QList<StoryShareTarget> StoryListPageState::shareCandidates(const QList<User>& users, const QList<Room>& rooms,
                                                            const QString& self)
{
    QList<StoryShareTarget> out;
    for (const User& user : users) {
        if (user.username.isEmpty() || user.username == self)
            continue;
        // A nickname of blanks alone gives way to the username; any other is kept as written,
        // outer blanks included.
        const QString label = user.nickname.trimmed().isEmpty() ? user.username : user.nickname;
        out << StoryShareTarget{user.username, label, user.avatar, false};
    }
    for (const Room& room : rooms) {
        if (room.roomName.isEmpty())
            continue;
        const QString label = room.nickname.trimmed().isEmpty() ? room.roomName : room.nickname;
        out << StoryShareTarget{room.roomName, label, room.avatar, true};
    }
    return out;
}

QString StoryListPageState::shareBody(const StoryItem& item)
{
    const auto field = [](const char* key, const QString& value) {
        return QLatin1String(key) + QChar(0x226B) + value + QChar(0x222F);
    };
    // The order of the fields is fixed. Username "amy" and content "hi" give a body that starts
    // "username≫amy∯content≫hi∯".
    return field("username", item.username) + field("content", item.content) + field("story_time", item.storyTime) +
           field("photos", item.photos);
}

void StoryListPageState::share(int row)
{
    const std::optional<StoryItem> item = entry(row);
    if (!item)
        return;
    if (item->isEmpty()) {
        emit toastRequested(AppStrings::shareFail());
        return;
    }
    spawn(gatherTargets(*item), QStringLiteral("[StoryShare] targets"));
}

QCoro::Task<> StoryListPageState::gatherTargets(StoryItem item)
{
    const QString self = m_services.username ? m_services.username() : QString();
    QList<StoryShareTarget> targets;
    try {
        QList<User> users;
        QList<Room> rooms;
        if (m_services.users)
            users = co_await guarded(this, m_services.users());
        if (m_services.rooms)
            rooms = co_await guarded(this, m_services.rooms(self));
        // Only whom the member may chat with, and no blocked member.
        for (const StoryShareTarget& candidate : shareCandidates(users, rooms, self)) {
            // The block list answers directly, so it is asked before the awaited chat check and
            // spares that call for blocked members. Rooms skip it.
            if (!candidate.isRoom && m_services.isBlocked && m_services.isBlocked(candidate.name))
                continue;
            bool canChat = false;
            if (m_services.canChat)
                canChat = co_await guarded(this, m_services.canChat(candidate.name));
            if (canChat)
                targets << candidate;
        }
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        qWarning().noquote() << "[StoryShare] load contacts error: " + errorText(std::current_exception());
        // One failed look-up drops the targets found so far, so the share ends in the failure
        // toast below instead of offering part of the list.
        targets.clear();
    }
    if (targets.isEmpty()) {
        qWarning().noquote() << "[StoryShare] no share candidates";
        emit toastRequested(AppStrings::shareFail());
        co_return;
    }
    // Stored only after the last await, right before the dialog is asked for, so a gathering that
    // fails leaves an earlier share's entry and targets as they were.
    m_shareItem = std::move(item);
    m_targets = targets;
    QVariantList members;
    QVariantList rooms;
    // The conditional picks the list to append to, so members and rooms each keep the order of the
    // candidates.
    for (const StoryShareTarget& t : targets)
        (t.isRoom ? rooms : members) << targetMap(t);
    emit shareDialogRequested(members, rooms);
}

void StoryListPageState::answerShare(bool confirmed, const QString& target)
{
    if (!m_shareItem)
        return;
    const StoryItem item = *m_shareItem;
    // Cleared before the answer is looked at: a cancel or an invalid choice ends the share as
    // well, and a second answer finds no entry and is ignored.
    m_shareItem.reset();
    if (!confirmed)
        return;
    // The name has to be one of those offered, since only they passed the block and chat checks.
    const bool offered =
        std::any_of(m_targets.cbegin(), m_targets.cend(), [&](const StoryShareTarget& t) { return t.name == target; });
    if (target.isEmpty() || !offered) {
        emit toastRequested(AppStrings::shareSelectTarget());
        return;
    }
    spawn(send(item, target), QStringLiteral("[StoryShare] send"));
}

QCoro::Task<> StoryListPageState::send(StoryItem item, QString target)
{
    try {
        // Thrown inside the try so that a missing chat service takes the same path as a failed
        // send: a log line and the failure toast.
        if (!m_services.sendShare)
            throw std::runtime_error("no chat");
        co_await guarded(this, m_services.sendShare(target, kShareMsgType, shareBody(item)));
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        qWarning().noquote() << "[StoryShare] send error: " + errorText(std::current_exception());
        emit toastRequested(AppStrings::shareFail());
        co_return;
    }
    emit toastRequested(AppStrings::shareSuccess());
}
