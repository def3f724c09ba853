/*
 * Holds the state behind the story page: the member shown, their stories, and the signed-in
 * member's own records. load shows stored data first, then the server's, and returns to the stored
 * data when the server fails. mergePending lays queued uploads over the stories before setStories
 * hands them to the model. Work resumes after each wait in a possibly changed world, so counters
 * decide what still applies: m_generation for loads, m_sectionSaves for section saves,
 * m_localRemovals for deletions. Queue and bus signals refresh or patch what is shown.
 */
#include "features/story/story_controller.h"

#include "core/debug_log/log_file.h"
#include "core/errors/error_kind.h"
#include "core/l10n/app_strings.h"
#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/state/user_avatar_bus.h"
#include "core/state/user_score_bus.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "core/utils/lenient.h"
#include "features/chat/avatar_service.h"
#include "features/story/story_api.h"
#include "features/story/story_dao.h"
#include "features/story/story_image_prefetcher.h"
#include "features/story/story_upload_queue.h"

#include <QDebug>

#include <functional>

namespace {

QString jsonText(const nlohmann::ordered_json& json) { return QString::fromStdString(json.dump()); }

// Parses the preference afresh on each call, so it sees writes made elsewhere. Text that is no
// readable object gives nullopt, the same as having no record.
std::optional<User> storedUser()
{
    if (const auto json = objectFromText(AppPrefs::userJson()))
        return User::fromJson(*json);
    return std::nullopt;
}

std::optional<UserInfo> storedInfo()
{
    if (const auto json = objectFromText(AppPrefs::userInfoJson()))
        return UserInfo::fromJson(*json);
    return std::nullopt;
}

QVariantMap variantMapOf(const nlohmann::ordered_json& json) { return User::mapOf(json); }

} // namespace

StoryController::StoryController(QObject* parent)
    : StoryController(StoryControllerDeps{}, parent)
{
}

// Dependencies left null fall back to the shared instances. The connections are collected so that
// dispose can cut them before the object itself is destroyed.
StoryController::StoryController(StoryControllerDeps deps, QObject* parent)
    : QObject(parent)
    , m_queue(deps.queue ? deps.queue : &StoryUploadQueue::instance())
    , m_prefetcher(deps.prefetcher ? deps.prefetcher : &StoryImagePrefetcher::instance())
{
    m_listeners << connect(m_queue, &StoryUploadQueue::changed, this, &StoryController::onQueueChanged);
    m_listeners << connect(&UserScoreBus::instance(), &UserScoreBus::changed, this, &StoryController::onScoreChanged);
    m_listeners << connect(&UserAvatarBus::instance(), &UserAvatarBus::changed, this,
                           &StoryController::onAvatarChanged);
    followAccount();
}

StoryController::~StoryController() { dispose(); }

void StoryController::dispose()
{
    // May be called early and again from the destructor: the list is emptied, so the second call
    // finds nothing to disconnect.
    for (const QMetaObject::Connection& listener : std::as_const(m_listeners))
        disconnect(listener);
    m_listeners.clear();
}

// Ties the own records in memory to the account in m_ownFor. When the account changes, both are
// reloaded or dropped together, so one member's record is not used for the next. Before the
// preferences are ready nothing is touched.
void StoryController::followAccount()
{
    if (!AppPrefs::isReady())
        return;
    const QString account = AppPrefs::username();
    if (account == m_ownFor)
        return;
    m_ownFor = account;
    m_ownUser = account.isEmpty() ? std::nullopt : storedUser();
    m_ownInfo = account.isEmpty() ? std::nullopt : storedInfo();
}

std::optional<User> StoryController::currentOwnUser()
{
    followAccount();
    if (m_ownFor.isEmpty())
        return std::nullopt;
    // A readable stored record replaces the one in memory; the memory copy serves when the
    // preference is missing or unreadable.
    if (auto stored = storedUser())
        m_ownUser = std::move(stored);
    return m_ownUser;
}

std::optional<UserInfo> StoryController::currentOwnInfo()
{
    followAccount();
    if (m_ownFor.isEmpty())
        return std::nullopt;
    // Stored values win field by field, and the copy in memory fills those that are empty or 0.
    if (auto stored = storedInfo())
        m_ownInfo = m_ownInfo ? mergeInfo(*stored, *m_ownInfo) : *stored;
    return m_ownInfo;
}

// The one place where list and model change together. The model is given m_isMine, so callers must
// set that before they call.
void StoryController::setStories(QList<StoryItem> stories)
{
    m_stories = std::move(stories);
    m_model.setStories(m_stories, m_isMine, AppPrefs::serverHostOrDefault());
}

// Lays the queue over a story list. With stories 7 and 8 and a queue of new A, edit of 7, new B,
// second edit of 7 and edit of 9, the result is B, A, the second edit of 7, 8 and the edit of 9.
QList<StoryItem> StoryController::mergePending(QList<StoryItem> list, const QList<StoryPendingItem>& pending,
                                               const QString& username)
{
    QList<StoryItem> fresh;
    QList<qint64> editOrder;
    QHash<qint64, StoryItem> edits;
    for (const StoryPendingItem& item : pending) {
        // The queue can hold stories of other members; those do not belong on this page.
        if (item.username != username)
            continue;
        if (item.storyId < 1) {
            fresh << item.toStoryItem();
            continue;
        }
        // The order records the first time a story turns up, while the insert below replaces the
        // earlier edit, so the last edit in the queue is the one shown.
        if (!edits.contains(item.storyId))
            editOrder << item.storyId;
        edits.insert(item.storyId, item.toStoryItem());
    }
    if (fresh.isEmpty() && edits.isEmpty())
        return list;
    if (!edits.isEmpty()) {
        for (StoryItem& item : list) {
            const auto it = edits.find(item.storyId);
            if (it == edits.end())
                continue;
            // The edit takes the story's place in the list. Erasing it leaves in edits just those
            // whose story was not found, and they are appended at the end.
            item = std::move(it.value());
            edits.erase(it);
        }
    }
    QList<StoryItem> result;
    result.reserve(fresh.size() + list.size() + edits.size());
    // Walked backwards so that the story queued last stands on top.
    for (auto it = fresh.rbegin(); it != fresh.rend(); ++it)
        result << std::move(*it);
    for (StoryItem& item : list)
        result << std::move(item);
    // QHash has no dependable order, so the leftovers are added in the order noted above.
    for (const qint64 storyId : std::as_const(editOrder)) {
        if (const auto it = edits.find(storyId); it != edits.end())
            result << std::move(it.value());
    }
    return result;
}

// Joins two self-descriptions, the own one winning wherever it is set. An own shape of 3 beats the
// server's 5, and an own empty height takes the server's text. The name works the other way round:
// the server's wins unless it is empty.
UserInfo StoryController::mergeInfo(const UserInfo& own, const UserInfo& server)
{
    const auto text = [](const QString& mine, const QString& theirs) { return mine.isEmpty() ? theirs : mine; };
    const auto code = [](qint64 mine, qint64 theirs) { return mine == 0 ? theirs : mine; };
    UserInfo m;
    m.username = server.username.isEmpty() ? own.username : server.username;
    m.intro = text(own.intro, server.intro);
    m.myGoal = text(own.myGoal, server.myGoal);
    m.supportMission = text(own.supportMission, server.supportMission);
    m.height = text(own.height, server.height);
    m.weight = text(own.weight, server.weight);
    m.nowAddress = text(own.nowAddress, server.nowAddress);
    m.bornAddress = text(own.bornAddress, server.bornAddress);
    // These are the 23 option codes; with the eight texts above they make up the 31 fields. A
    // field missing here would come out as 0 in the merged record.
    for (auto field : {&UserInfo::shape,     &UserInfo::disposition, &UserInfo::origin,        &UserInfo::nation,
                       &UserInfo::country,   &UserInfo::city,        &UserInfo::constellation, &UserInfo::profession,
                       &UserInfo::education, &UserInfo::sport,       &UserInfo::movie,         &UserInfo::music,
                       &UserInfo::isSmoke,   &UserInfo::isDrink,     &UserInfo::salary,        &UserInfo::isChildren,
                       &UserInfo::house,     &UserInfo::car,         &UserInfo::howMarital,    &UserInfo::wantChildren,
                       &UserInfo::houseword, &UserInfo::pet,         &UserInfo::temper})
        m.*field = code(own.*field, server.*field);
    return m;
}

// Answers repeated reads of the same member from the last result. The copy counts while the
// member, the account, the database file and the write counter are all unchanged; another member's
// read replaces it.
QCoro::Task<QList<StoryItem>> StoryController::storedStories(QString username)
{
    StoryDao& dao = StoryDao::instance();
    // Taken before the read: a write that lands while the read is running then leaves the copy
    // with an old count, and the next call reads again.
    const quint64 writes = dao.storyWrites();
    // The file moves to another account's on its next use, so the account is compared as well as the file.
    const QString account = AppPrefs::username();
    if (m_storedRead && m_storedRead->username == username && m_storedRead->account == account &&
        m_storedRead->writes == writes && m_storedRead->path == dao.openPath()) {
        const QList<StoryItem> kept = m_storedRead->items;
        co_return kept;
    }
    const QList<StoryItem> list = co_await guarded(this, dao.getAllStory(username));
    // The path is asked for after the read, when the file it used is settled.
    m_storedRead =
        StoredRead{.username = username, .account = account, .path = dao.openPath(), .writes = writes, .items = list};
    co_return list;
}

// Shows what is stored for the member and tells whether there was anything. When it returns false,
// the fields on display are as they were, and load decides what to do with them.
QCoro::Task<bool> StoryController::loadLocal(QString username, quint64 generation)
{
    const std::function<bool()> wanted = [this, generation] { return generation == m_generation; };
    QList<StoryItem> list;
    QList<StoryPendingItem> pending;
    try {
        list = co_await guarded(this, storedStories(username), wanted);
        pending = co_await guarded(this, m_queue->allPending(), wanted);
    } catch (const OwnerGone&) {
        // Passed on before the general handler, so that a vanished controller or an overtaken load
        // is not mistaken for a failed read.
        throw;
    } catch (...) {
        qWarning().noquote() << "[Story] local load failed: " + errorKind(std::current_exception());
        co_return false;
    }
    QList<StoryItem> merged = mergePending(std::move(list), pending, username);
    const bool mine = !username.isEmpty() && username == AppPrefs::username();
    const std::optional<User> ownUser = mine ? storedUser() : std::nullopt;
    const std::optional<UserInfo> ownInfo = mine ? storedInfo() : std::nullopt;
    // On the own page a stored member record or self-description is enough to show something, even
    // without stories. For another member, no stories means nothing to show.
    if (merged.isEmpty() && !ownUser && !ownInfo)
        co_return false;
    // Set ahead of setStories, which passes it to the model.
    m_isMine = mine;
    setStories(std::move(merged));
    m_user = ownUser;
    m_info = ownInfo.value_or(UserInfo::empty());
    co_return true;
}

QCoro::Task<> StoryController::load(QString username)
{
    // Raising the counter makes the checks of all earlier loads fail, so the latest request wins
    // whatever order the answers arrive in.
    const quint64 generation = ++m_generation;
    const QString account = AppPrefs::username();
    // A later load, or another member signed in, makes this one's results worthless.
    const std::function<bool()> wanted = [this, generation, account] {
        return generation == m_generation && AppPrefs::username() == account;
    };
    followAccount();
    bool ok = false;
    try {
        ok = co_await loadLocal(username, generation);
    } catch (const OwnerGone&) {
        co_return;
    }
    // The name changes only with the data shown for it: until the local read lands the last member's stand.
    const bool another = username != m_username;
    m_username = username;
    m_error.reset();
    if (!ok && another) {
        // Nothing stored of this member: the last member's data must not stand for it while the server answers.
        m_isMine = !username.isEmpty() && username == account;
        setStories({});
        m_user.reset();
        m_info = UserInfo::empty();
    }
    m_isOffline = false;
    // With stored data the page is usable at once and the server's answer replaces it later;
    // otherwise it shows as loading.
    m_state = ok ? StoryPageState::ready : StoryPageState::loading;
    emit changed();

    std::exception_ptr failure;
    try {
        // The server is asked after the queue has come to rest, so a story whose upload just
        // finished is already in the fetched list.
        co_await guarded(this, m_queue->waitIdle(), wanted);
        QCoro::Task<MemberProfile> fetching = StoryApi::instance().getUserFromWeb(username);
        const MemberProfile profile = co_await guarded(this, std::move(fetching), wanted);
        // An answer that is not this member's record is no answer: nothing of it is stored or shown.
        if (profile.user.username.isEmpty() || profile.user.username != username)
            throw ApiException(AppStrings::parseFailed());
        QCoro::Task<StoryList> listing = StoryApi::instance().getStorysFromWeb(username);
        const StoryList answer = co_await guarded(this, std::move(listing), wanted);
        co_await guarded(this, StoryDao::instance().replaceAllStory(username, answer.items), wanted);
        QList<StoryItem> list = answer.items;
        // Without a list from the server, items is empty, so what the store holds after the call
        // above is shown instead.
        if (!answer.ok)
            list = co_await guarded(this, StoryDao::instance().getAllStory(username), wanted);
        // Read as late as possible, so stories queued during the requests are merged in too.
        const QList<StoryPendingItem> pending = co_await guarded(this, m_queue->allPending(), wanted);
        QList<StoryItem> merged = mergePending(std::move(list), pending, username);

        const bool mine = !username.isEmpty() && username == account;
        const std::optional<User> ownUser = mine ? storedUser() : std::nullopt;
        const std::optional<UserInfo> ownInfo = mine ? storedInfo() : std::nullopt;
        // On the own page the stored member record stands and takes just the score from the
        // server: a stored score of 10 and a fetched 25 give the stored record with 25. The
        // self-description is merged with the own values first.
        const User user = ownUser ? ownUser->copyWith(std::nullopt, profile.user.score) : profile.user;
        const UserInfo info = ownInfo ? mergeInfo(*ownInfo, profile.info) : profile.info;
        if (mine) {
            // Started without waiting, so a slow or failed resend does not hold up the page.
            spawn(flushPendingSection(profile.user), QStringLiteral("[Story] pending section"));
            if (!ownUser || ownUser->score != profile.user.score)
                co_await guarded(this, AppPrefs::setUserJson(jsonText(user.toJson())));
            // Written just when none is stored, so texts that have not reached the server yet are
            // not overwritten by its older ones.
            if (!ownInfo)
                co_await guarded(this, AppPrefs::setUserInfoJson(jsonText(profile.info.toJson())));
            m_ownFor = account;
            m_ownUser = user;
            m_ownInfo = info;
        }
        // The preference writes above are guarded without wanted, so a load overtaken during them
        // is stopped here, before it changes what is shown.
        if (!wanted())
            co_return;
        m_isMine = mine;
        m_user = user;
        m_info = info;
        setStories(std::move(merged));
        m_isOffline = false;
        m_state = StoryPageState::ready;
        emit changed();
        spawn(m_prefetcher->prefetch(m_stories), QStringLiteral("[Story] prefetch"));
        co_return;
    } catch (const OwnerGone&) {
        co_return;
    } catch (...) {
        // A handler may not contain co_await, so the exception is kept and the fallback runs after
        // the block.
        failure = std::current_exception();
    }
    qWarning().noquote() << "[Story] load failed: " + errorKind(failure);
    bool local = false;
    try {
        // Reads again instead of relying on the first pass, since the store or the queue may have
        // changed during the requests.
        local = co_await loadLocal(username, generation);
    } catch (const OwnerGone&) {
        co_return;
    }
    // Stored data counts as a usable page marked offline, with no error text. The error state is
    // left for the case where there is nothing to show.
    if (local) {
        m_isOffline = true;
        m_state = StoryPageState::ready;
        m_error.reset();
    } else {
        m_state = StoryPageState::error;
        m_error = errorText(failure);
    }
    emit changed();
}

// Rebuilds the list from the store and the queue without asking the server. A failed read leaves
// the shown list as it is, and before the first load there is no member to refresh.
QCoro::Task<> StoryController::refreshLocal()
{
    const QString username = m_username;
    if (username.isEmpty())
        co_return;
    // Noted before the reads, so that a deletion finishing meanwhile can be told from the change
    // in the counter.
    const quint64 removals = m_localRemovals;
    QList<StoryItem> list;
    QList<StoryPendingItem> pending;
    try {
        list = co_await guarded(this, storedStories(username));
        pending = co_await guarded(this, m_queue->allPending());
    } catch (const OwnerGone&) {
        co_return;
    } catch (...) {
        const QString why = errorText(std::current_exception());
        logToFile(QStringLiteral("[Story] refreshLocal 失败: ") + why);
        qWarning().noquote() << "refreshLocal failed: " + why;
        co_return;
    }
    // Another member was loaded meanwhile (this list is not the one shown), or a story was deleted since the read.
    if (username != m_username || removals != m_localRemovals)
        co_return;
    setStories(mergePending(std::move(list), pending, username));
    emit changed();
}

void StoryController::onQueueChanged() { spawn(refreshLocal(), QStringLiteral("[Story] refreshLocal")); }

void StoryController::onScoreChanged()
{
    if (!m_user)
        return;
    const std::optional<qint64> score = UserScoreBus::instance().scoreOf(m_username);
    // An unchanged score ends here, which spares the page a needless redraw and the preferences a
    // write.
    if (!score || *score == m_user->score)
        return;
    m_user = m_user->copyWith(std::nullopt, *score);
    // On the own page the new score is stored too; otherwise currentOwnUser would bring the old
    // one back from the preferences.
    if (m_isMine && m_username == AppPrefs::username()) {
        m_ownUser = m_user;
        spawn(AppPrefs::setUserJson(jsonText(m_user->toJson())), QStringLiteral("[Story] score"));
    }
    emit changed();
}

void StoryController::onAvatarChanged()
{
    const std::optional<UserAvatarChange> change = UserAvatarBus::instance().last();
    if (!m_user || !change || change->username != m_username || change->avatar == m_user->avatar)
        return;
    m_user = m_user->copyWith(change->avatar, std::nullopt);
    // Kept in memory so a section save does not send the old avatar back; USER_JSON is the login's to write.
    if (m_isMine && m_username == AppPrefs::username() && m_ownUser)
        m_ownUser = m_ownUser->copyWith(change->avatar, std::nullopt);
    emit changed();
}

// Saves the three section texts in order of nearness: memory and page first, then the preferences,
// then the server. When sending fails, the text is kept as pending and the next load of the own
// page tries it again. A text refused by the check raises before anything changes.
QCoro::Task<> StoryController::saveSection(QString intro, QString myGoal, QString supportMission)
{
    for (const QString* text : {&intro, &myGoal, &supportMission})
        ApiClient::checkMemberText(*text);
    const QString account = AppPrefs::username();
    // Each save takes a number. After the request, a number that no longer matches means a later
    // save has taken over.
    const quint64 save = ++m_sectionSaves;
    // Starts from the full own record, so the heights, codes and other fields go to the server
    // unchanged along with the new texts.
    UserInfo own = currentOwnInfo().value_or(UserInfo::empty()).copyWith(intro, myGoal, supportMission);
    // The own self-description goes under the own name, whatever it held.
    own.username = account;
    m_ownInfo = own;
    if (m_isMine && m_username == account)
        m_info = m_info.copyWith(intro, myGoal, supportMission);
    emit changed();

    co_await guarded(this, AppPrefs::setUserInfoJson(jsonText(own.toJson())));
    const std::optional<User> ownUser = currentOwnUser();
    // The post needs a member record besides the self-description. Without one, or with nobody
    // signed in, the text waits as pending.
    if (!ownUser || account.isEmpty()) {
        co_await guarded(this, markPendingSection(own));
        co_return;
    }
    bool sent = false;
    try {
        co_await guarded(this, StoryApi::instance().saveUserToWeb(*ownUser, own));
        sent = true;
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        qWarning().noquote() << "saveUserToWeb failed: " + errorText(std::current_exception());
    }
    // A later save has its own text to keep or remove.
    if (save != m_sectionSaves)
        co_return;
    // The record just sent is the newest, so a pending copy left by an earlier failed save is out
    // of date and goes.
    if (sent) {
        co_await guarded(this, AppPrefs::removeCachedJson(QString::fromLatin1(kPendingSection)));
        co_return;
    }
    co_await guarded(this, markPendingSection(own));
    m_isOffline = true;
    emit changed();
}

// There is one slot for pending texts, so a newer one takes the place of the older.
QCoro::Task<> StoryController::markPendingSection(UserInfo info)
{
    co_await AppPrefs::setCachedJson(QString::fromLatin1(kPendingSection), jsonText(info.toJson()));
}

// Sends a section that an earlier save could not deliver. load passes in the member record it has
// just fetched, so the resend pairs the pending texts with the server's current record rather than
// a stored one.
QCoro::Task<> StoryController::flushPendingSection(User user)
{
    const QString name = QString::fromLatin1(kPendingSection);
    const std::optional<QString> text = AppPrefs::getCachedJson(name);
    if (!text || text->isEmpty())
        co_return;
    const QString account = AppPrefs::username();
    // The record must be that of the account signed in now, because the texts are about to be sent
    // under that name.
    if (account.isEmpty() || user.username != account)
        co_return;
    const std::optional<nlohmann::ordered_json> json = objectFromText(*text);
    if (!json) {
        qWarning().noquote() << "[Story] dropped a pending story section that cannot be read";
        // Removed because it could never be sent, and would otherwise be tried on each load.
        co_await guarded(this, AppPrefs::removeCachedJson(name));
        co_return;
    }
    // saveSection may store newer texts in the same slot while this request runs. Comparing the
    // counter afterwards keeps those from being removed along with the old ones.
    const quint64 save = m_sectionSaves;
    try {
        UserInfo info = UserInfo::fromJson(*json);
        info.username = account;
        co_await guarded(this, StoryApi::instance().saveUserToWeb(user, info));
        if (save == m_sectionSaves)
            co_await guarded(this, AppPrefs::removeCachedJson(name));
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        // The entry stays in the cache, so the next load of the own page tries again.
        qWarning().noquote() << "flush pending story section failed: " + errorText(std::current_exception());
    }
}

// Deletes on the server first and locally after that, so a refusal leaves the local story in
// place. The hold on the queue spans all the steps and is released on success and on failure
// alike.
QCoro::Task<> StoryController::deleteStory(StoryItem item)
{
    const qint64 storyId = item.storyId;
    // Held in a local because the handler below also runs when the controller is gone, and reading
    // m_queue would then touch a destroyed object.
    StoryUploadQueue* queue = m_queue;
    // A running upload of an edit of it ends first and no other starts, so the story does not come back.
    try {
        co_await guarded(this, queue->holdEditsOf(storyId));
        co_await guarded(this, StoryApi::instance().delStoryFromWeb(storyId));
        // Ids below 1 mean a story the server does not know, and the queue has no edits of such a
        // story.
        if (storyId >= 1)
            co_await guarded(this, queue->dropEditsOf(storyId));
        // Raised before the wait on the next line, so a refreshLocal that has already read the
        // story from the store drops its result instead of showing it again.
        ++m_localRemovals;
        co_await guarded(this, StoryDao::instance().delStoryForStoryId(storyId));
    } catch (...) {
        queue->releaseEditsOf(storyId);
        throw;
    }
    queue->releaseEditsOf(storyId);
    QList<StoryItem> kept = m_stories;
    // The story is taken out of the shown list directly, so the page does not depend on another
    // read.
    kept.removeIf([storyId](const StoryItem& s) { return s.storyId == storyId; });
    setStories(std::move(kept));
    emit changed();
}

// Uploads the picture, then puts its new path into the own record in memory and in the
// preferences. Without an own record nothing is updated and the caller just gets the path.
QCoro::Task<QString> StoryController::uploadAvatar(QString path)
{
    const QString newPath = co_await guarded(this, StoryApi::instance().uploadAvatar(path));
    const QString account = AppPrefs::username();
    if (const std::optional<User> own = currentOwnUser()) {
        // An empty path means the server named none. The record then keeps its old avatar, yet the
        // stamp and the version below still move on.
        const User updated = newPath.isEmpty() ? *own : own->copyWith(newPath, std::nullopt);
        m_ownUser = updated;
        if (m_isMine && m_username == account && m_user && !newPath.isEmpty())
            m_user = m_user->copyWith(newPath, std::nullopt);
        co_await guarded(this, AppPrefs::setUserJson(jsonText(updated.toJson())));
        m_avatarStamp = Clock::instance().nowMs();
        AvatarVersion::bump();
        emit changed();
    }
    co_return newPath;
}

// Entry points for callers that cannot wait on a coroutine: the task is started and runs on its
// own, with the label for its log lines.
void StoryController::requestLoad(const QString& username) { spawn(load(username), QStringLiteral("[Story] load")); }

void StoryController::requestRefreshLocal() { spawn(refreshLocal(), QStringLiteral("[Story] refreshLocal")); }

// The keys match those UserInfo::toJson writes, so they can be used to look up a section in that
// object.
QString StoryController::sectionKey(StorySectionField field)
{
    switch (field) {
    case StorySectionField::intro:
        return QStringLiteral("intro");
    case StorySectionField::myGoal:
        return QStringLiteral("my_goal");
    case StorySectionField::supportMission:
        return QStringLiteral("support_mission");
    }
    return {};
}

QString StoryController::sectionText(StorySectionField field) const
{
    switch (field) {
    case StorySectionField::intro:
        return m_info.intro;
    case StorySectionField::myGoal:
        return m_info.myGoal;
    case StorySectionField::supportMission:
        return m_info.supportMission;
    }
    return {};
}

// Without a user the result is an invalid QVariant, which can be told from a user whose fields are
// empty.
QVariant StoryController::userValue() const { return m_user ? QVariant::fromValue(*m_user) : QVariant(); }

QVariantMap StoryController::infoMap() const { return variantMapOf(m_info.toJson()); }

// Gives the record in memory as it stands, without checking for a change of account;
// currentOwnUser does that.
QVariant StoryController::ownUserValue() const { return m_ownUser ? QVariant::fromValue(*m_ownUser) : QVariant(); }

QVariantMap StoryController::ownInfoMap() const
{
    // An empty map stands for "no own self-description", whereas infoMap goes through toJson even
    // when the fields are unset.
    return m_ownInfo ? variantMapOf(m_ownInfo->toJson()) : QVariantMap();
}
