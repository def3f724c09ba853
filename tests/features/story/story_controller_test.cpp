#include "features/story/story_controller.h"

#include "core/utils/async.h"

#include "core/network/api_exception.h"
#include "core/network/disk_image_cache.h"
#include "core/state/user_avatar_bus.h"
#include "core/state/user_score_bus.h"
#include "core/storage/app_prefs.h"
#include "core/utils/app_folders.h"
#include "core/utils/lenient.h"
#include "core/utils/tv_json.h"
#include "features/chat/avatar_service.h"
#include "features/contacts/user_dao.h"
#include "features/story/story_dao.h"
#include "features/story/story_image_prefetcher.h"
#include "features/story/story_pending_dao.h"
#include "features/story/story_upload_queue.h"

#include "../../core/network/image_fixtures.h"
#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/pause_gate.h"
#include "support/standin_server.h"
#include "support/standin_story_model.h"
#include "support/kept_fake.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>

namespace {

using json = nlohmann::ordered_json;

QByteArray dumped(const json& map) { return QByteArray::fromStdString(map.dump()); }

// The member-profile side of the server: records by name, and every saved profile as the server decoded it.
struct ProfileDouble {
    std::map<QString, json> records;
    // Holds just the accepted saves: an answer set in saveReply returns before anything is added.
    QList<json> saved;
    // When set, replaces the answer of getUserFromWeb / saveUserToWeb.
    std::function<std::optional<StandinReply>(const QString& username)> profileReply;
    std::optional<StandinReply> saveReply;

    // The handler keeps a pointer to this object, so the double must not move or go away while
    // requests can arrive.
    void serve(StandinServer& server)
    {
        server.onServlet("user", [this](const StandinRequest& r) {
            // Reads carry the type in the query and saves carry it in the form, so both places are
            // looked at.
            const QString type = r.queryValue("type").isEmpty() ? r.formValue("type") : r.queryValue("type");
            if (type == "getUserFromWeb") {
                const QString name = r.queryValue("username");
                if (profileReply) {
                    // A reply function may return nothing for some names; those fall through to
                    // the records, so one member can be held while others are answered normally.
                    if (auto reply = profileReply(name))
                        return *reply;
                }
                const auto it = records.find(name);
                // An unknown member gets an empty list, which the controller treats as a failed
                // load and not as an empty profile.
                return StandinReply::json(it == records.end() ? QByteArray("[]") : dumped(it->second));
            }
            if (type == "saveUserToWeb") {
                if (saveReply)
                    return *saveReply;
                saved << TvJson::decode(r.formValue("jsonStr"));
                return StandinReply::json(R"({"result":"true"})");
            }
            return StandinReply::withStatus(404);
        });
    }
};

// The nickname "Server alice" differs from the "Own Alice" that tests store locally, so a check on
// the nickname tells which source is shown.
json record(const QString& name, qint64 score, const QString& intro = {})
{
    return {{"username", name.toStdString()},
            {"nickname", ("Server " + name).toStdString()},
            {"score", score},
            {"plate", 1},
            {"intro", intro.toStdString()},
            {"my_goal", "server goal"}};
}

// The real queue store, whose reads of the queue can be held: a load's local read stays open.
class HeldReadStore final : public StoryQueueStore {
public:
    PauseGate gate;
    QCoro::Task<QList<StoryPendingItem>> queryAll() override
    {
        // Waiting before the real read means that rows added while the gate is shut are still seen
        // once it opens.
        co_await gate.pass();
        co_return co_await StoryQueueStore::queryAll();
    }
};

// The queue holds a raw pointer to the store, and the controller holds raw pointers to the queue
// and the prefetcher. The members are declared in that order so that the users are destroyed
// before what they use.
struct StoryControllerTest : ::testing::Test {
    AccountFixture account;
    FakeClock clock{1'714'600'000'000};
    StandinServer server;
    StandinStoryModel stories{server};
    ProfileDouble profiles;
    QTemporaryDir support;
    // Shut, it keeps an upload running for as long as a test needs; uploads pass freely otherwise.
    PauseGate uploadGate;
    HeldReadStore queueStore;
    std::unique_ptr<StoryUploadQueue> queue;
    QStringList fetched;
    bool online = true;
    std::unique_ptr<StoryImagePrefetcher> prefetcher;
    std::unique_ptr<StoryController> controller;

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(support.isValid());
        account.setAccount("alice");
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
        // Queued stories keep their folders under this path, so it has to point at the temporary
        // folder before the queue is built.
        AppFolders::setApplicationSupport(support.path());
        profiles.serve(server);
        // The score 5 equals the one that several tests store in alice's own record, so a load has
        // nothing to rewrite unless a test changes one of the two.
        profiles.records["alice"] = record("alice", 5);
        profiles.records["bob"] = record("bob", 7, "bob's intro");
        profiles.records["carol"] = record("carol", 9);

        StoryUploadQueueDeps deps;
        deps.store = &queueStore;
        deps.hasNetwork = [](QString) -> QCoro::Task<bool> { co_return true; };
        // Answers in place of the network, so an upload leaves no trace in the server's request
        // list; the checks for an empty list rely on that. A new story gets id 90 and an edit
        // keeps its own, with the other fields echoed from the upload.
        deps.upload = keptFake([this](StoryUpload story) -> QCoro::Task<json> {
            co_await uploadGate.pass();
            co_return json{{"result", "true"},
                           {"story_id", std::to_string(story.storyId.value_or(90))},
                           {"username", story.username.toStdString()},
                           {"content", story.content.toStdString()},
                           {"story_time", story.storyTime.toStdString()},
                           {"photos", story.images.join(',').toStdString()}};
        });
        queue = std::make_unique<StoryUploadQueue>(std::move(deps));
        prefetcher =
            std::make_unique<StoryImagePrefetcher>(StoryPrefetchDeps{.fetch = [this](QString url) -> QCoro::Task<> {
                                                                         fetched << url;
                                                                         co_return;
                                                                     },
                                                                     .online = [this] { return online; }});
        controller = makeController();
    }
    // The controller goes first because it points at the queue. The story and user stores are
    // program-wide, so they are closed to let the next test open its own files, and the support
    // path is cleared before its temporary folder is deleted.
    void TearDown() override
    {
        controller.reset();
        queue.reset();
        runVoidTask(StoryDao::instance().close());
        runVoidTask(UserDao::instance().close());
        AppFolders::setApplicationSupport({});
    }

    // Passes borrowed pointers: the fixture keeps ownership and must outlive the controller.
    std::unique_ptr<StoryController> makeController()
    {
        return std::make_unique<StoryController>(StoryControllerDeps{queue.get(), prefetcher.get()});
    }

    // Empty content becomes "story 7" for id 7, so stories remain distinguishable in the lists
    // compared.
    static StoryItem story(qint64 storyId, const QString& user, const QString& time, const QString& content = {},
                           const QString& photos = "story/photo/p.jpg")
    {
        StoryItem s;
        s.storyId = storyId;
        s.username = user;
        s.storyTime = time;
        s.content = content.isEmpty() ? QStringLiteral("story %1").arg(storyId) : content;
        s.photos = photos;
        return s;
    }
    void storeStory(const StoryItem& s) { ASSERT_TRUE(runVoidTask(StoryDao::instance().saveStory(s))); }
    // Contents such as "server 40" mark a story as coming from the server, next to the "stored"
    // ones from the local database.
    void serverStory(qint64 id, const QString& user, const QString& time)
    {
        stories.addStory({.storyId = id,
                          .username = user,
                          .content = QStringLiteral("server %1").arg(id),
                          .storyTime = time,
                          .photos = "story/photo/s.jpg"});
    }
    // Writes the row straight to the database, past the queue: no upload starts and no change is
    // signalled. A test that needs either has to call start() or emit the signal. A storyId of 0
    // means a new story, another value an edit of that story. The returned item carries its row
    // id.
    StoryPendingItem queued(const QString& pendingId, qint64 storyId, const QString& content,
                            const QString& user = "alice", qint64 state = StoryPendingItem::kWaiting)
    {
        StoryPendingItem item;
        item.pendingId = pendingId;
        item.username = user;
        item.content = content;
        item.storyTime = "20240601000000";
        item.storyId = storyId;
        item.images = {"story/photo/q.jpg"};
        item.state = state;
        item.id = *runTask(StoryPendingDao::instance().insert(item));
        return item;
    }
    QStringList contents() const
    {
        QStringList out;
        for (const StoryItem& s : controller->stories())
            out << s.content;
        return out;
    }
    // Reads the database and not the controller. A failed read looks like an empty list here, so
    // an expected empty result does not prove that the read worked.
    QStringList storedContents(const QString& user)
    {
        QStringList out;
        const QList<StoryItem> all = runTask(StoryDao::instance().getAllStory(user)).value_or(QList<StoryItem>());
        for (const StoryItem& s : all)
            out << s.content;
        return out;
    }
    // Returns when the load itself has ended. Work the load leaves running, such as sending a
    // pending section or prefetching photos, may go on, so tests wait for it separately.
    void load(const QString& user) { ASSERT_TRUE(runVoidTask(controller->load(user))); }
    // Unreadable or empty text gives an empty object, so a following value() call falls back to
    // its default.
    static json storedJson(const QString& text) { return objectFromText(text).value_or(json::object()); }
    void setUserJson(const json& user) { runVoidTask(AppPrefs::setUserJson(QString::fromStdString(user.dump()))); }
    // Lets what happens on its own happen, without moving the clock.
    void settle()
    {
        // The condition is never true, so the events run for the whole limit. It comes before
        // checks that something did not happen, which have no condition to wait for.
        waitUntil([] { return false; }, 100);
    }
};

using State = StoryController::StoryPageState;

} // namespace

struct LoadCase {
    // Also the suffix of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    QString member;
    bool storedStories;     // two stories of the member in story.db
    bool storedOwn;         // USER_JSON of alice with score 5 (its own nickname)
    int profileStatus;      // 0: the record; else this status
    QByteArray storyAnswer; // empty: the stand-in's list (one server story)
    bool queuedNew;         // a new story of alice queued
    State state;
    // True when stored data is shown because the server failed. The error state, with nothing to
    // show, leaves it false.
    bool offline;
    QStringList order;
    // Whether the load changes the own record in the preferences, compared with its text just
    // before the load.
    bool userJsonWritten;
};

class StoryLoadTable : public StoryControllerTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(StoryLoadTable, GivesStateOrderAndPreferences)
{
    const LoadCase& c = GetParam();
    if (c.storedStories) {
        storeStory(story(1, c.member, "20240101000000", "stored old"));
        storeStory(story(2, c.member, "20240301000000", "stored new"));
    }
    // Same score as the server's record, so an online load leaves this text alone.
    const json own = {{"username", "alice"}, {"nickname", "Own Alice"}, {"score", 5}, {"email", "a@x.test"}};
    if (c.storedOwn)
        setUserJson(own);
    // Taken after the own record is stored, so that setup itself does not count as a write.
    const QString userJsonBefore = AppPrefs::userJson();
    // Present in the failing cases too: if a failed load took the server's list after all, "server
    // 40" would appear in the order.
    serverStory(40, c.member, "20240501000000");
    if (c.profileStatus != 0)
        profiles.profileReply = [&c](const QString&) {
            return std::optional(StandinReply::withStatus(c.profileStatus));
        };
    if (!c.storyAnswer.isEmpty())
        server.onServlet("story", [&c](const StandinRequest&) { return StandinReply::text(c.storyAnswer); });
    if (c.queuedNew)
        queued("alice-1", 0, "queued new");

    load(c.member);
    EXPECT_EQ(controller->state(), c.state);
    EXPECT_EQ(controller->isOffline(), c.offline);
    EXPECT_EQ(contents(), c.order);
    EXPECT_EQ(controller->isMine(), c.member == "alice");
    // Compares the whole text, so a rewrite of another field would be noticed as well as a new
    // score.
    EXPECT_EQ(AppPrefs::userJson() != userJsonBefore, c.userJsonWritten) << AppPrefs::userJson().toStdString();
    if (c.state == State::error)
        EXPECT_FALSE(controller->error().isEmpty());
    else
        EXPECT_TRUE(controller->error().isEmpty());
    if (c.offline || c.state == State::error) {
        // A failed load stores nothing: the stored stories stay as they were.
        EXPECT_EQ(storedContents(c.member).size(), c.storedStories ? 2 : 0);
        EXPECT_EQ(AppPrefs::userJson(), userJsonBefore);
    }
}

// Newest story time first: March stands before January although it was stored second.
const QStringList kStored{"stored new", "stored old"};

// Some rows differ in one point. With no own record stored, the server's is written, so
// userJsonWritten is true; with one of equal score it is not. An own record alone is enough for a
// ready offline page with an empty list. A "no" for the list is a valid empty answer: it removes
// the stored stories but keeps queued ones, whereas HTML or a JSON list counts as a failure and
// leaves them. A story queued by alice does not appear on bob's page.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoryLoadTable,
    ::testing::Values(
        LoadCase{"OwnOnline", "alice", true, true, 0, {}, false, State::ready, false, {"server 40"}, false},
        LoadCase{"OwnNothingStored", "alice", false, false, 0, {}, false, State::ready, false, {"server 40"}, true},
        LoadCase{
            "OwnWithQueued", "alice", true, true, 0, {}, true, State::ready, false, {"queued new", "server 40"}, false},
        LoadCase{"OtherServerFailsWithStored", "bob", true, false, 500, {}, false, State::ready, true, kStored, false},
        LoadCase{"OtherServerFailsNothingStored", "bob", false, false, 500, {}, false, State::error, false, {}, false},
        LoadCase{"OwnServerFailsShowsOwnRecord", "alice", false, true, 500, {}, false, State::ready, true, {}, false},
        LoadCase{"NoListAnswerEmptiesStored",
                 "bob",
                 true,
                 false,
                 0,
                 R"({"result":"no"})",
                 false,
                 State::ready,
                 false,
                 {},
                 false},
        LoadCase{"NoListAnswerKeepsQueued",
                 "alice",
                 true,
                 true,
                 0,
                 R"({"result":"no"})",
                 true,
                 State::ready,
                 false,
                 {"queued new"},
                 false},
        LoadCase{"HtmlStoryAnswerIsAFailure", "bob", true, false, 0, "<html>busy</html>", false, State::ready, true,
                 kStored, false},
        LoadCase{"ListStoryAnswerIsAFailure", "bob", true, false, 0, "[1,2]", false, State::ready, true, kStored,
                 false},
        LoadCase{"OtherMembersQueuedNeverShown",
                 "bob",
                 false,
                 false,
                 0,
                 {},
                 true,
                 State::ready,
                 false,
                 {"server 40"},
                 false}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(StoryControllerTest, OwnLoadShowsTheStoredRecordWithTheServersScoreAndRewritesOnlyAChangedScore)
{
    setUserJson({{"username", "alice"}, {"nickname", "Own Alice"}, {"score", 5}, {"plate", 3}});
    storeStory(story(1, "alice", "20240101000000"));
    profiles.records["alice"] = record("alice", 8);
    QSignalSpy changes(controller.get(), &StoryController::changed);
    // Started without waiting, so the first change can be observed while the load is still open.
    const auto running = startTask(controller->load("alice"));
    // The stored record shows at once.
    ASSERT_TRUE(waitUntil([&] { return changes.size() >= 1; }));
    EXPECT_EQ(controller->state(), State::ready);
    ASSERT_TRUE(controller->user().has_value());
    EXPECT_EQ(controller->user()->nickname, "Own Alice");
    ASSERT_TRUE(waitUntil([&] { return running->done; }));
    EXPECT_EQ(controller->user()->nickname, "Own Alice");
    EXPECT_EQ(controller->user()->score, 8);
    // Just the score is taken over: plate stays 3 although the server's record says 1, and the
    // nickname stays the member's own.
    const json written = storedJson(AppPrefs::userJson());
    EXPECT_EQ(written.value("score", 0), 8);
    EXPECT_EQ(written.value("nickname", ""), "Own Alice");
    EXPECT_EQ(written.value("plate", 0), 3);
}

TEST_F(StoryControllerTest, AProfileAnswerWithoutTheMembersNameIsAFailedLoad)
{
    setUserJson({{"username", "alice"}, {"nickname", "Own Alice"}, {"score", 5}});
    runVoidTask(AppPrefs::setUserInfoJson(R"({"username":"alice","intro":"mine"})"));
    storeStory(story(1, "alice", "20240101000000", "kept"));
    const QString userJson = AppPrefs::userJson();
    const QString infoJson = AppPrefs::userInfoJson();
    // An empty list, a record without a name and a record of somebody else. Accepting the last one
    // would put bob's data under alice's name.
    for (const QByteArray& answer :
         {QByteArray("[]"), QByteArray(R"({"nickname":"no name"})"), dumped(record("bob", 1))}) {
        profiles.profileReply = [answer](const QString&) { return std::optional(StandinReply::json(answer)); };
        load("alice");
        EXPECT_EQ(controller->state(), State::ready) << answer.toStdString();
        EXPECT_TRUE(controller->isOffline()) << answer.toStdString();
        EXPECT_EQ(contents(), QStringList{"kept"});
        EXPECT_EQ(controller->user()->nickname, "Own Alice");
        EXPECT_EQ(AppPrefs::userJson(), userJson);
        EXPECT_EQ(AppPrefs::userInfoJson(), infoJson);
    }
    EXPECT_EQ(storedContents("alice"), QStringList{"kept"});
    // The profile is asked for first and its failure ends the load, so the story list is not
    // requested at all.
    EXPECT_TRUE(server.requestsTo("/plugins/SkelbyPlugin/story").isEmpty());
}

TEST_F(StoryControllerTest, AnotherMemberWithStoredStoriesShowsThemAtOnceWithoutARecord)
{
    storeStory(story(1, "bob", "20240101000000", "bob stored"));
    // Held with 0 bytes sent: the request arrives and the answer stays open, which leaves time to
    // look at the page in between.
    profiles.profileReply = [](const QString&) {
        return std::optional(StandinReply::held(dumped(record("bob", 7, "bob's intro")), 0));
    };
    const auto running = startTask(controller->load("bob"));
    // The request goes out after the local data is shown, so its arrival is the signal that the
    // checks below can run.
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(controller->state(), State::ready);
    EXPECT_FALSE(controller->user().has_value());
    EXPECT_EQ(contents(), QStringList{"bob stored"});
    EXPECT_FALSE(controller->isMine());
    // Far more than the reply is long, so this releases the whole of it.
    server.sendMore(1 << 20);
    ASSERT_TRUE(waitUntil([&] { return running->done; }));
    ASSERT_TRUE(controller->user().has_value());
    EXPECT_EQ(controller->user()->nickname, "Server bob");
    EXPECT_EQ(controller->info().intro, "bob's intro");
}

TEST_F(StoryControllerTest, TheNameChangesOnlyWithTheDataShownForItWhenTheLocalReadLands)
{
    // The score bus keeps what it heard for the whole program: a member no other test names.
    profiles.records["dave"] = record("dave", 11);
    serverStory(3, "alice", "20240301000000");
    serverStory(4, "dave", "20240401000000");
    load("alice");
    storeStory(story(1, "dave", "20240101000000", "dave stored"));
    ASSERT_EQ(contents(), QStringList{"server 3"});
    // What the pages see at each change: the name, whose record, the stories.
    QStringList seen;
    QObject::connect(controller.get(), &StoryController::changed, controller.get(), [&] {
        // One entry per signal. A new name over the old member's record or stories would show up
        // as a mixed entry such as "dave|alice|server 3".
        seen << controller->username() + "|" + (controller->user() ? controller->user()->username : "-") + "|" +
                    contents().join(',');
    });

    // Shut after alice's load, so it stops the load of dave inside its local read and nothing
    // earlier.
    queueStore.gate.close();
    const auto running = startTask(controller->load("dave"));
    ASSERT_TRUE(waitUntil([&] { return queueStore.gate.held() == 1; }));
    // While dave's stored data is still being read, alice's stand as they were, under her name.
    EXPECT_EQ(controller->username(), "alice");
    EXPECT_EQ(controller->state(), State::ready);
    EXPECT_EQ(controller->user()->username, "alice");
    EXPECT_EQ(contents(), QStringList{"server 3"});
    // News of dave meanwhile is not put on alice's record.
    UserScoreBus::instance().publish("dave", 70);
    EXPECT_EQ(controller->user()->score, 5);
    EXPECT_TRUE(seen.isEmpty());

    queueStore.gate.open();
    ASSERT_TRUE(waitUntil([&] { return running->done; }));
    // Exactly two changes: name and stored stories arrive together with the record still missing,
    // then the server's record and list replace them together.
    EXPECT_EQ(seen, QStringList({"dave|-|dave stored", "dave|dave|server 4"}));
}

// Traced: stored stories stand newest first as s3, s2, s1. The new queued ones go on top, last
// queued first, so alice-4 precedes alice-1; being set aside does not hide it. Two edits point at
// story 2 and the later one, alice-5, wins in the place of s2. The edit of story 9 finds no story
// and goes to the end. Bob's rows are skipped, so s1 keeps its text.
TEST_F(StoryControllerTest, QueuedStoriesMergeNewFirstEditsInPlaceMissingEditsLastOthersNever)
{
    storeStory(story(1, "alice", "20240101000000", "s1"));
    storeStory(story(2, "alice", "20240201000000", "s2"));
    storeStory(story(3, "alice", "20240301000000", "s3"));
    queued("alice-1", 0, "new one");
    queued("alice-2", 2, "s2 first edit");
    queued("alice-3", 9, "edit of missing 9");
    queued("bob-1", 0, "bob's new", "bob");
    queued("alice-4", 0, "new two, set aside", "alice", StoryPendingItem::kSetAside);
    queued("alice-5", 2, "s2 second edit");
    queued("bob-2", 1, "bob edits s1", "bob");
    // The failing profile keeps the merged local list on screen; an online load would replace the
    // stored part.
    profiles.profileReply = [](const QString&) { return std::optional(StandinReply::withStatus(500)); };
    load("alice");
    EXPECT_TRUE(controller->isOffline());
    EXPECT_EQ(contents(),
              QStringList({"new two, set aside", "new one", "s3", "s2 second edit", "s1", "edit of missing 9"}));
    const QList<StoryItem> shown = controller->stories();
    EXPECT_TRUE(shown[0].isPending);
    EXPECT_EQ(shown[0].pendingId, "alice-4");
    EXPECT_EQ(shown[3].storyId, 2);
    EXPECT_TRUE(shown[3].isPending);
    EXPECT_FALSE(shown[2].isPending);
}

TEST_F(StoryControllerTest, TheReplacementWaitsForARunningUploadAtMostTwelveSeconds)
{
    storeStory(story(1, "alice", "20240101000000", "stored"));
    serverStory(40, "alice", "20240501000000");
    uploadGate.close();
    StoryDraft draft;
    draft.content = "uploading";
    draft.images = {"story/photo/a.jpg"};
    draft.storyTime = "20240601000000";
    ASSERT_TRUE(runTask(queue->enqueue(draft)).has_value());
    // Makes sure the upload is really running before the load starts, or the load would find an
    // idle queue and not wait.
    ASSERT_TRUE(waitUntil([&] { return uploadGate.held() == 1; }));

    const auto first = startTask(controller->load("alice"));
    settle();
    // Nothing may be asked while the upload runs: a list fetched now could lack the new story and
    // then replace the local one.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(contents(), QStringList({"uploading", "stored"}));
    // The upload ends: the load goes on with it stored.
    uploadGate.open();
    ASSERT_TRUE(waitUntil([&] { return !queue->isBusy(); }));
    // The wait looks at the queue on clock ticks, so without this step it would not notice that
    // the upload has ended.
    clock.advance(StoryUploadQueue::kIdlePollMs);
    ASSERT_TRUE(waitUntil([&] { return first->done; }));
    EXPECT_EQ(contents(), QStringList{"server 40"});

    // An upload that never ends holds the load 12 s, no longer.
    uploadGate.close();
    draft.content = "stuck";
    ASSERT_TRUE(runTask(queue->enqueue(draft)).has_value());
    ASSERT_TRUE(waitUntil([&] { return uploadGate.held() == 1; }));
    // Clears the requests of the first load, so the emptiness check further down speaks of the
    // second one alone.
    server.clearRequests();
    QSignalSpy shown(controller.get(), &StoryController::changed);
    const auto second = startTask(controller->load("alice"));
    // The stored list shows first; the wait begins after it (its first poll is on the clock).
    ASSERT_TRUE(waitUntil([&] { return shown.size() >= 1; }));
    // The timer has to exist before the clock moves. Otherwise the step would pass before the wait
    // began, and the limit would be measured from a later time.
    ASSERT_TRUE(waitUntil([&] { return clock.hasTimerDueAt(clock.nowMs() + StoryUploadQueue::kIdlePollMs); }));
    // With the limit of 12 000 ms this stops at 11 800, still waiting; the next step reaches 12
    // 100 and lets the load go on.
    clock.advance(StoryUploadQueue::kIdleWaitMs - 200);
    settle();
    EXPECT_TRUE(server.requests().isEmpty());
    clock.advance(300);
    ASSERT_TRUE(waitUntil([&] { return second->done; }));
    // The upload is still open, so its queued row remains and is merged on top of the server's
    // list.
    EXPECT_EQ(contents(), QStringList({"stuck", "server 40"}));
    // Lets the held upload finish before the queue is destroyed in TearDown.
    uploadGate.open();
    ASSERT_TRUE(waitUntil([&] { return !queue->isBusy(); }));
}

TEST_F(StoryControllerTest, ASectionSavedWithoutARecordIsSentOnTheNextOwnLoadThenRemoved)
{
    ASSERT_TRUE(runVoidTask(controller->saveSection("my intro", "my goal", "my mission")));
    // With no own record stored there is no full profile to send, so the texts are kept locally
    // and marked as pending instead.
    EXPECT_TRUE(profiles.saved.isEmpty());
    const json info = storedJson(AppPrefs::userInfoJson());
    EXPECT_EQ(info.value("intro", ""), "my intro");
    EXPECT_EQ(info.value("username", ""), "alice");
    const auto pending = AppPrefs::getCachedJson(StoryController::kPendingSection);
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(storedJson(*pending).value("support_mission", ""), "my mission");

    load("alice");
    // Sending the pending section is not part of what load() waits for, so it is polled for here.
    ASSERT_TRUE(waitUntil([&] { return profiles.saved.size() == 1; }));
    EXPECT_EQ(profiles.saved[0].value("username", ""), "alice");
    EXPECT_EQ(profiles.saved[0].value("intro", ""), "my intro");
    EXPECT_EQ(profiles.saved[0].value("my_goal", ""), "my goal");
    // The entry is removed after the server accepted the section, so a refusal would leave it for
    // the next own load.
    EXPECT_TRUE(waitUntil([] { return !AppPrefs::getCachedJson(StoryController::kPendingSection).has_value(); }));
    // The own texts stand over the server's.
    EXPECT_EQ(controller->info().intro, "my intro");
    EXPECT_EQ(controller->info().myGoal, "my goal");
}

TEST_F(StoryControllerTest, ASectionTheServerRefusedIsKeptMarksOfflineAndGoesWithTheNextOwnLoad)
{
    load("alice");
    ASSERT_FALSE(controller->isOffline());
    profiles.saveReply = StandinReply::withStatus(500);
    // A refusal by the server does not raise: the texts are safe locally, and the offline mark and
    // the pending entry are what the caller sees.
    ASSERT_TRUE(runVoidTask(controller->saveSection("second try", "g", "m")));
    EXPECT_TRUE(controller->isOffline());
    ASSERT_TRUE(AppPrefs::getCachedJson(StoryController::kPendingSection).has_value());
    EXPECT_EQ(storedJson(AppPrefs::userInfoJson()).value("intro", ""), "second try");

    profiles.saveReply.reset();
    load("alice");
    EXPECT_FALSE(controller->isOffline());
    // Exactly one save: the refused attempt was answered before it could be recorded.
    ASSERT_TRUE(waitUntil([&] { return profiles.saved.size() == 1; }));
    EXPECT_EQ(profiles.saved[0].value("intro", ""), "second try");
    EXPECT_TRUE(waitUntil([] { return !AppPrefs::getCachedJson(StoryController::kPendingSection).has_value(); }));
}

TEST_F(StoryControllerTest, RefusedSectionTextsRaiseBeforeAnythingIsStoredAndAnUnreadablePendingOneIsDropped)
{
    const QString before = AppPrefs::userInfoJson();
    // "§§" separates fields in the wire format, so a text holding it would be read as two fields.
    // It is refused before either preference is written.
    EXPECT_THROW(runVoidTask(controller->saveSection("a§§b", "", "")), ApiException);
    EXPECT_EQ(AppPrefs::userInfoJson(), before);
    EXPECT_FALSE(AppPrefs::getCachedJson(StoryController::kPendingSection).has_value());

    // Text that cannot be parsed could not be sent on any later load either. It is dropped without
    // a request and without failing the load.
    runVoidTask(AppPrefs::setCachedJson(StoryController::kPendingSection, "{not json"));
    load("alice");
    EXPECT_EQ(controller->state(), State::ready);
    EXPECT_FALSE(controller->isOffline());
    EXPECT_TRUE(waitUntil([] { return !AppPrefs::getCachedJson(StoryController::kPendingSection).has_value(); }));
    EXPECT_TRUE(profiles.saved.isEmpty());
}

TEST_F(StoryControllerTest, OverlappingLoadsEndOnTheNewestAndSavingWritesOnlyOwnData)
{
    load("alice");
    // The first load found no own record and stored the server's, so this is the record that
    // saveSection later builds on.
    const json ownBefore = storedJson(AppPrefs::userJson());
    serverStory(41, "bob", "20240501000000");
    serverStory(42, "carol", "20240502000000");
    profiles.profileReply = [this](const QString& name) -> std::optional<StandinReply> {
        // Bob's answer is held while carol's comes from the records, so the older load ends last.
        if (name == "bob")
            return StandinReply::held(dumped(profiles.records["bob"]), 0);
        return std::nullopt;
    };
    const auto slow = startTask(controller->load("bob"));
    // The load of alice already made a profile request, so the last one has to be checked by name,
    // not just for presence.
    ASSERT_TRUE(waitUntil([&] {
        return !server.requestsTo("/plugins/SkelbyPlugin/user").isEmpty() &&
               server.requestsTo("/plugins/SkelbyPlugin/user").last().queryValue("username") == "bob";
    }));
    ASSERT_TRUE(runVoidTask(controller->load("carol")));
    EXPECT_EQ(contents(), QStringList{"server 42"});
    // Releases the outdated answer after carol is shown. Its result has to be discarded, or bob
    // would replace her on the page.
    server.sendMore(1 << 20);
    ASSERT_TRUE(waitUntil([&] { return slow->done; }));
    // Gives a late write by the older load time to appear before the page is checked.
    settle();
    EXPECT_EQ(controller->username(), "carol");
    EXPECT_EQ(contents(), QStringList{"server 42"});
    EXPECT_EQ(controller->user()->username, "carol");
    EXPECT_EQ(controller->state(), State::ready);

    // Viewing carol, the section goes into alice's own self-description and profile only.
    ASSERT_TRUE(runVoidTask(controller->saveSection("alice intro", "alice goal", "")));
    ASSERT_EQ(profiles.saved.size(), 1);
    EXPECT_EQ(profiles.saved[0].value("username", ""), "alice");
    // Taken from alice's stored record, not from the record on screen, which belongs to carol.
    EXPECT_EQ(profiles.saved[0].value("nickname", ""), "Server alice");
    EXPECT_EQ(profiles.saved[0].value("intro", ""), "alice intro");
    EXPECT_EQ(storedJson(AppPrefs::userInfoJson()).value("username", ""), "alice");
    EXPECT_EQ(storedJson(AppPrefs::userJson()), ownBefore);
    EXPECT_TRUE(controller->info().intro.isEmpty()); // carol's shown self-description is not touched
}

TEST_F(StoryControllerTest, DeletingAStoryDropsItsQueuedEditAfterARunningUploadOfItEnded)
{
    storeStory(story(5, "alice", "20240101000000", "to delete"));
    storeStory(story(6, "alice", "20240201000000", "stays"));
    serverStory(5, "alice", "20240101000000");
    const StoryPendingItem edit = queued("alice-7", 5, "queued edit of 5");
    const QString folder = QDir(support.filePath("story_pending")).filePath(edit.pendingId);
    ASSERT_TRUE(QDir().mkpath(folder));
    profiles.profileReply = [](const QString&) { return std::optional(StandinReply::withStatus(500)); };
    load("alice");
    // The edit stands in the place of story 5, which is older than story 6, so it is second and
    // has index 1 below.
    ASSERT_EQ(contents(), QStringList({"stays", "queued edit of 5"}));

    // The edit is uploading when the member deletes: the delete waits for it.
    uploadGate.close();
    // The row was written past the queue, so the queue has to be started to pick it up.
    queue->start();
    ASSERT_TRUE(waitUntil([&] { return uploadGate.held() == 1; }));
    // A copy, because the controller's list changes while the delete is running.
    const StoryItem shown = controller->stories()[1];
    const auto deleting = startTask(controller->deleteStory(shown));
    clock.advance(StoryUploadQueue::kIdlePollMs);
    settle();
    // One poll has passed with the upload still held. Deleting now would let the upload write the
    // story again afterwards.
    EXPECT_TRUE(server.requestsTo("/plugins/SkelbyPlugin/story").isEmpty());
    uploadGate.open();
    // Once the upload has ended, one poll of the delete's wait lets it go on. The clock moves no further: the
    // delete's own request has time limits on it too, and a loaded machine may take a while to send it.
    ASSERT_TRUE(waitUntil([&] { return !queue->isBusy(); }));
    clock.advance(StoryUploadQueue::kIdlePollMs);
    ASSERT_TRUE(waitUntil([&] { return deleting->done; }));
    // Stopped so that the edit queued below stays in the queue instead of being uploaded.
    queue->stop();
    EXPECT_FALSE(deleting->error) << errorText(deleting->error).toStdString();
    EXPECT_EQ(contents(), QStringList{"stays"});
    EXPECT_EQ(storedContents("alice"), QStringList{"stays"});
    EXPECT_TRUE(stories.stories("alice").isEmpty());

    // A queued edit that is not uploading goes with its folder.
    storeStory(story(8, "alice", "20240301000000", "eight"));
    serverStory(8, "alice", "20240301000000");
    const StoryPendingItem another = queued("alice-9", 8, "edit of eight");
    const QString otherFolder = QDir(support.filePath("story_pending")).filePath(another.pendingId);
    ASSERT_TRUE(QDir().mkpath(otherFolder));
    // The profile still answers 500, so this shows the stored stories with the queued edit in
    // place of story 8.
    load("alice");
    ASSERT_EQ(contents(), QStringList({"edit of eight", "stays"}));
    ASSERT_TRUE(runVoidTask(controller->deleteStory(controller->stories()[0])));
    EXPECT_EQ(contents(), QStringList{"stays"});
    // Both the row and the folder have to go: a remaining row would upload an edit of a deleted
    // story.
    EXPECT_TRUE(runTask(StoryPendingDao::instance().queryAll())->isEmpty());
    EXPECT_FALSE(QFileInfo::exists(otherFolder));
    EXPECT_EQ(storedContents("alice"), QStringList{"stays"});
}

TEST_F(StoryControllerTest, AFailedDeleteChangesNothing)
{
    storeStory(story(5, "alice", "20240101000000", "five"));
    queued("alice-7", 5, "edit of five");
    profiles.profileReply = [](const QString&) { return std::optional(StandinReply::withStatus(500)); };
    load("alice");
    server.onServlet("story", [](const StandinRequest&) { return StandinReply::withStatus(500); });
    // The server is asked before anything local is touched, so its refusal leaves the page, the
    // queue and the database as they were.
    EXPECT_ANY_THROW(runVoidTask(controller->deleteStory(controller->stories()[0])));
    EXPECT_EQ(contents(), QStringList{"edit of five"});
    EXPECT_EQ(runTask(StoryPendingDao::instance().queryAll())->size(), 1);
    EXPECT_EQ(storedContents("alice"), QStringList{"five"});
}

TEST_F(StoryControllerTest, AnAvatarAnswerWithoutAPathKeepsTheAvatarAndMovesBothStamps)
{
    // Plate and email differ from or are absent in the server's record, so their survival shows
    // that the own record was updated field by field and not replaced.
    setUserJson({{"username", "alice"},
                 {"nickname", "Own"},
                 {"avatar", "avatar/old.jpg"},
                 {"plate", 3},
                 {"email", "alice@x.test"},
                 {"score", 5}});
    load("alice");
    const QString head = account.dir.filePath("head.jpg");
    QFile file(head);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("picture");
    file.close();
    // A successful answer that names no picture path: the upload counts as done, but there is no
    // new path to store.
    stories.uploadReply = [](const StandinRequest&) {
        return std::optional(StandinReply::text(TvJson::encode({{"result", "true"}}).toUtf8()));
    };
    // Moves the clock off its starting value, so a stamp that was not renewed cannot match by
    // chance.
    clock.advance(1234);
    const auto path = runTask(controller->uploadAvatar(head));
    ASSERT_TRUE(path.has_value());
    EXPECT_TRUE(path->isEmpty());
    EXPECT_EQ(controller->avatarStamp(), clock.nowMs());
    EXPECT_EQ(AvatarVersion::current(), clock.nowMs());
    EXPECT_EQ(controller->user()->avatar, "avatar/old.jpg");
    const json written = storedJson(AppPrefs::userJson());
    EXPECT_EQ(written.value("avatar", ""), "avatar/old.jpg");
    EXPECT_EQ(written.value("plate", 0), 3);
    EXPECT_EQ(written.value("email", ""), "alice@x.test");

    // A path given replaces the avatar in the own record only.
    stories.uploadReply = nullptr;
    load("bob");
    const auto second = runTask(controller->uploadAvatar(head));
    ASSERT_TRUE(second.has_value() && !second->isEmpty());
    EXPECT_EQ(storedJson(AppPrefs::userJson()).value("avatar", ""), second->toStdString());
    EXPECT_EQ(storedJson(AppPrefs::userJson()).value("username", ""), "alice");
    // Bob is on screen while alice uploads, so the new path must not appear on the record shown.
    EXPECT_NE(controller->user()->avatar, *second);
}

TEST_F(StoryControllerTest, BusNewsOfOtherMembersChangesNothing)
{
    load("bob");
    QSignalSpy changes(controller.get(), &StoryController::changed);
    UserScoreBus::instance().publish("carol", 99);
    UserAvatarBus::instance().publish("carol", "avatar/c.jpg");
    // Checked at once without waiting, as the publish calls reach the controller directly; the
    // same holds for the two changes below.
    EXPECT_EQ(changes.size(), 0);
    UserScoreBus::instance().publish("bob", 70);
    UserAvatarBus::instance().publish("bob", "avatar/b.jpg");
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(controller->user()->score, 70);
    EXPECT_EQ(controller->user()->avatar, "avatar/b.jpg");
    // News about bob updates the page but not the preferences. No own record is stored yet, so its
    // name is still empty.
    EXPECT_EQ(storedJson(AppPrefs::userJson()).value("username", ""), "");

    load("alice");
    UserScoreBus::instance().publish("alice", 55);
    // For the own member the score is also saved, and that write ends some time after the publish
    // call.
    EXPECT_TRUE(waitUntil([] { return storedJson(AppPrefs::userJson()).value("score", 0) == 55; }));
}

TEST_F(StoryControllerTest, AQueueChangeRefreshesTheShownListAndARefreshForAnotherMemberIsDropped)
{
    storeStory(story(1, "alice", "20240101000000", "one"));
    profiles.profileReply = [](const QString&) { return std::optional(StandinReply::withStatus(500)); };
    load("alice");
    queued("alice-3", 0, "queued later");
    // The row was inserted past the queue, so the signal has to be given by hand.
    emit queue->changed();
    ASSERT_TRUE(waitUntil([&] { return contents().size() == 2; }));
    EXPECT_EQ(contents(), QStringList({"queued later", "one"}));

    // Started for alice and overtaken by the load of bob. When its read lands the member has
    // changed, so the result must be dropped.
    const auto refreshing = startTask(controller->refreshLocal());
    ASSERT_TRUE(runVoidTask(controller->load("bob")));
    ASSERT_TRUE(waitUntil([&] { return refreshing->done; }));
    EXPECT_EQ(controller->username(), "bob");
    EXPECT_FALSE(contents().contains("one"));
}

// Goes through the ways a stored story can change: a single save, a replaced list, a committed
// upload and a change of account. After each one a refresh has to show the new content, so a list
// kept in memory must be given up when any of them happens.
TEST_F(StoryControllerTest, ARefreshReadsTheStoredStoriesAgainOnlyAfterSomethingWroteThem)
{
    storeStory(story(1, "alice", "20240101000000", "one"));
    profiles.profileReply = [](const QString&) { return std::optional(StandinReply::withStatus(500)); };
    load("alice");
    queued("alice-3", 0, "queued later");
    // Nothing wrote a stored story since the load; just the queue changed, and the refresh still
    // has to merge it.
    ASSERT_TRUE(runVoidTask(controller->refreshLocal()));
    EXPECT_EQ(contents(), QStringList({"queued later", "one"}));

    storeStory(story(2, "alice", "20240201000000", "two"));
    ASSERT_TRUE(runVoidTask(controller->refreshLocal()));
    EXPECT_EQ(contents(), QStringList({"queued later", "two", "one"}));

    ASSERT_TRUE(
        runVoidTask(StoryDao::instance().replaceAllStory("alice", {story(4, "alice", "20240401000000", "four")})));
    ASSERT_TRUE(runVoidTask(controller->refreshLocal()));
    EXPECT_EQ(contents(), QStringList({"queued later", "four"}));

    // An upload the queue commits writes the stored story beside its queued row.
    ASSERT_TRUE(runVoidTask(StoryPendingDao::instance().commitUpload(0, story(5, "alice", "20240501000000", "five"))));
    ASSERT_TRUE(runVoidTask(controller->refreshLocal()));
    EXPECT_EQ(contents(), QStringList({"queued later", "five", "four"}));

    // Another account's file under the same member name is another list.
    account.setAccount("bob");
    ASSERT_TRUE(runVoidTask(controller->refreshLocal()));
    EXPECT_FALSE(contents().contains("four"));
}

TEST_F(StoryControllerTest, ALoadPrefetchesTheFirstPhotosOfTheServersList)
{
    stories.addStory({.storyId = 1,
                      .username = "alice",
                      .content = "a",
                      .storyTime = "20240101000000",
                      .photos = "story/photo/1.jpg,story/photo/2.jpg,story/photo/3.jpg"});
    load("alice");
    // Of the three photos two are fetched. The prefetch runs on after the load, so the count is
    // waited for.
    ASSERT_TRUE(waitUntil([&] { return fetched.size() == 2; }));
    // Stored paths are relative; the prefetcher puts the server's address in front before
    // fetching.
    EXPECT_TRUE(fetched[0].endsWith("/story/photo/1.jpg"));
    EXPECT_TRUE(fetched[0].startsWith("http://" + server.host()));
}

TEST_F(StoryControllerTest, ThePrefetchStoresWhatItCanAndEndsPastMissingAndStalledPhotos)
{
    const QByteArray jpeg = jpegBytes(40, 30);
    stories.addPicture("story/photo/ok.jpg", jpeg);
    server.on("/images/story/photo/stall.jpg", [](const StandinRequest&) { return StandinReply::stall(); });
    StoryImagePrefetcher real({.fetch = {}, .online = [] { return true; }});
    const QList<StoryItem> list{story(1, "alice", "20240101000000", "a", "story/photo/missing.jpg,story/photo/ok.jpg"),
                                story(2, "alice", "20240102000000", "b", "story/photo/stall.jpg")};
    // Follows the order of stories and photos: index 0 is the missing picture, 1 the good one and
    // 2 the stalled one.
    const QStringList urls = StoryImagePrefetcher::urlsOf(list, server.host());
    const auto run = startTask(real.prefetch(list));
    // The good photo arrives while the stalled one hangs; its time limit ends the run.
    ASSERT_TRUE(waitUntil([&] { return !cachedFileOf(urls[1]).isEmpty(); }));
    EXPECT_TRUE(real.running());
    // Each round moves the fake clock by one second until the stalled download gives up. The long
    // limit is real time, for slow machines.
    ASSERT_TRUE(waitUntil(
        [&] {
            clock.advance(1000);
            return run->done;
        },
        30'000));
    EXPECT_FALSE(real.running());
    // Neither a missing nor an unfinished picture may leave a file, or it would later be shown as
    // if it were cached.
    EXPECT_TRUE(cachedFileOf(urls[0]).isEmpty());
    EXPECT_TRUE(cachedFileOf(urls[2]).isEmpty());
}

TEST_F(StoryControllerTest, AnEditTheQueueUploadedIsShownOnTheNextRefresh)
{
    storeStory(story(4, "alice", "20240401000000", "four"));
    profiles.profileReply = [](const QString&) { return std::optional(StandinReply::withStatus(500)); };
    load("alice");
    const StoryPendingItem edit = queued("alice-5", 4, "four, edited");
    ASSERT_TRUE(runVoidTask(controller->refreshLocal()));
    EXPECT_EQ(contents(), QStringList{"four, edited"});

    // The queue's commit of the uploaded edit replaces the stored story and drops the queued row.
    ASSERT_TRUE(runVoidTask(
        StoryPendingDao::instance().commitUpload(edit.id, story(4, "alice", "20240402000000", "four, edited"))));
    ASSERT_TRUE(runVoidTask(controller->refreshLocal()));
    EXPECT_EQ(contents(), QStringList{"four, edited"});
    // The text is the same before and after the commit, so the new story time and the cleared
    // pending mark are what prove that the stored story is shown and not the old queued edit.
    EXPECT_EQ(controller->stories()[0].storyTime, "20240402000000");
    EXPECT_FALSE(controller->stories()[0].isPending);
}
