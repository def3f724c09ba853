/*
 * Drives RoomInfoPageState without a network, a database or a user interface. FakeRoomWorld
 * supplies the functions of RoomInfoServices, answers from plain fields and records what it was
 * asked; the fixture builds the page on top of it, loads it and collects its toasts. A test sets
 * the world's fields, opens the page, calls a tap or answer method and then compares the page's
 * getters with the recorded calls. Saves and uploads pass through gates, so a test can hold one
 * half-way and look at the page, or destroy it, in the meantime.
 */
#include "features/room_info/room_info_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/network/api_exception.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/pause_gate.h"
#include "support/run_task.h"
#include "support/kept_fake.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// The room belongs to "alice", the world's default signed-in user. The manager list is empty
// unless given, so with the default role 1 such a room can't be changed by her.
Room roomOf(const QString& name, const QString& nickname, const QString& members, const QString& manager = {})
{
    Room r;
    r.roomName = name;
    r.nickname = nickname;
    r.members = members;
    r.manager = manager;
    r.chatType = 1;
    r.whos = QStringLiteral("alice");
    return r;
}

// The stores, the server and the permission rules of one test; saves, uploads and look-ups can be held.
struct FakeRoomWorld {
    QString me = QStringLiteral("alice");
    qint64 role = 1;
    std::optional<Room> stored;
    // fullSync copies this into stored, which is how a test makes a room turn up only after a
    // sync. Left empty, the sync changes nothing but its counter.
    std::optional<Room> storedAfterSync;
    QList<Room> listed;
    bool listFails = false;
    bool openFails = false;
    int syncs = 0;
    // Names are logged in the order of the look-ups, including names that have no entry in users.
    QStringList lookedUp;
    QHash<QString, User> users;
    // Holds the rooms handed to the save service, while storedRooms holds those written to the
    // local store. The difference between the two lists shows whether a refused save left the
    // store alone.
    QList<Room> sent;
    QList<Room> storedRooms;
    // A function rather than a bool, so that a case can also throw from it and act as a failing
    // server.
    std::function<bool()> saveAnswer = [] { return true; };
    PauseGate saves;
    QStringList chatAsked;
    QStringList seeAsked;
    // The one plate for which canSee says yes.
    QString seeAllowedPlate;
    QString picked;
    QString uploadedFrom;
    QString uploadedFor;
    bool uploadFails = false;
    PauseGate uploads;

    // The services capture this world by pointer and read its fields at call time. A test may
    // therefore change a flag after the page is open, but the world must outlive the page that
    // holds the services.
    RoomInfoServices services()
    {
        RoomInfoServices s;
        s.signedInUser = [this] { return me; };
        s.roleId = [this] { return role; };
        s.openStore = keptFake([this]() -> QCoro::Task<> {
            // Thrown inside the coroutine, so the error reaches the page when it awaits the store,
            // as a std::runtime_error and not an ApiException.
            if (openFails)
                throw std::runtime_error("disk gone");
            co_return;
        });
        s.storedRoom = keptFake([this](QString name, QString owner) -> QCoro::Task<std::optional<Room>> {
            // The owner is checked on each read, since a room looked up for another account would
            // be the wrong copy.
            EXPECT_EQ(owner, me);
            if (stored && stored->roomName == name)
                co_return std::optional<Room>(stored);
            co_return std::nullopt;
        });
        s.storeRoom = keptFake([this](Room room) -> QCoro::Task<> {
            // The write is logged and also becomes the stored room, so a later load sees what was
            // saved.
            storedRooms << room;
            stored = room;
            co_return;
        });
        s.serverRooms = keptFake([this]() -> QCoro::Task<QList<Room>> {
            if (listFails)
                throw ApiException(QStringLiteral("server down"));
            co_return QList<Room>(listed);
        });
        s.fullSync = keptFake([this]() -> QCoro::Task<> {
            // The sync fills stored directly and not through storeRoom, so a room found this way
            // adds nothing to storedRooms.
            ++syncs;
            if (storedAfterSync)
                stored = storedAfterSync;
            co_return;
        });
        s.userOf = keptFake([this](QString name) -> QCoro::Task<std::optional<User>> {
            lookedUp << name;
            if (!users.contains(name))
                co_return std::nullopt;
            co_return users.value(name);
        });
        s.canChat = keptFake([this](QString name) -> QCoro::Task<bool> {
            chatAsked << name;
            co_return false;
        });
        s.canSee = keptFake([this](QString chat, QString name, QString plate) -> QCoro::Task<bool> {
            seeAsked << chat + QLatin1Char('/') + name + QLatin1Char('/') + plate;
            co_return plate == seeAllowedPlate;
        });
        s.saveRoom = keptFake([this](Room room) -> QCoro::Task<bool> {
            // The room is logged before the gate, so a held save already counts as sent. The
            // answer is computed after the gate, so a thrown failure also arrives late, as a real
            // one would.
            sent << room;
            co_await saves.pass();
            co_return saveAnswer();
        });
        s.pickImage = keptFake([this]() -> QCoro::Task<QString> { co_return QString(picked); });
        // A coroutine lambda reads its captures from the closure object, which must still exist
        // when the coroutine resumes. This one captures nothing, so it is assigned directly.
        s.preparePicture = [](QString path) -> QCoro::Task<QString> { co_return path + QStringLiteral(".small.jpg"); };
        s.uploadPicture = keptFake([this](QString room, QString path) -> QCoro::Task<QString> {
            uploadedFor = room;
            uploadedFrom = path;
            // Both arguments are logged before the gate and before the failure, so they can be
            // checked even when the upload fails.
            co_await uploads.pass();
            if (uploadFails)
                throw ApiException(QStringLiteral("too big"));
            co_return QStringLiteral("/head/") + room + QStringLiteral(".jpg");
        });
        s.pictureUrl = [](QString path) { return QStringLiteral("http://files") + path; };
        s.avatarUrl = [](QString path) { return QStringLiteral("http://avatars") + path; };
        return s;
    }
};

struct RoomInfoPageStateTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;
    std::unique_ptr<FakeRoomWorld> w = std::make_unique<FakeRoomWorld>();
    // A fresh world; the page of the old one goes first.
    void fresh()
    {
        // The page goes before its world because its services point into that world.
        state.reset();
        w = std::make_unique<FakeRoomWorld>();
    }
    // Declared after w so that it is destroyed before it: members are destroyed in reverse order,
    // and the page's services hold pointers into the world.
    std::unique_ptr<RoomInfoPageState> state;
    QStringList toasts;

    void SetUp() override { ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en")))); }

    // Builds a page on the current world and loads it to the end, so fields that shape the first
    // load must be set before this call. A second call replaces the page, and references to the
    // former one become invalid.
    RoomInfoPageState& open(const QString& chatName)
    {
        state = std::make_unique<RoomInfoPageState>(w->services());
        // Connected before the load so that a toast raised while loading is collected too. The
        // toasts gather in the fixture, not in the page, and so survive it.
        QObject::connect(state.get(), &RoomInfoPageState::toastRequested,
                         [this](const QString& message) { toasts << message; });
        state->setChatName(chatName);
        EXPECT_TRUE(runVoidTask(state->load()));
        return *state;
    }
    // Folds each member into "label|letter", for example "Bobby|B", so order, shown name and
    // letter are checked in a single list comparison.
    static QStringList labels(const RoomInfoPageState& s)
    {
        QStringList out;
        for (const QVariant& m : s.members())
            out << m.toMap().value(QStringLiteral("label")).toString() + QLatin1Char('|') +
                       m.toMap().value(QStringLiteral("letter")).toString();
        return out;
    }
};

TEST_F(RoomInfoPageStateTest, LoadsTheRoomFromStoreServerOrSync)
{
    const Room local = roomOf("hall", "Old Hall", "alice,bob");
    const Room server = roomOf("hall", "Great Hall", "alice,bob,carol");
    // In the first case the list holds "other" before "hall", so the page has to match by room
    // name and not take the first entry; it then writes the match once. A sync runs just when both
    // the store and the server list come up empty: the fourth case finds the room afterwards, the
    // fifth does not and falls back to the full chat name as its title.
    struct Case {
        const char* name;
        std::optional<Room> stored;
        QList<Room> listed;
        bool listFails;
        std::optional<Room> afterSync;
        bool shown;
        QString title;
        int syncs;
        int storedWrites;
    } cases[] = {
        {"server's copy replaces the stored one",
         local,
         {roomOf("other", "", "alice"), server},
         false,
         {},
         true,
         "Great Hall",
         0,
         1},
        {"stored room missing from the server", local, {}, false, {}, true, "Old Hall", 0, 0},
        {"a failed server list keeps the stored room", local, {}, true, {}, true, "Old Hall", 0, 0},
        {"missing in both: one sync, then found", {}, {}, false, server, true, "Great Hall", 1, 0},
        {"missing everywhere", {}, {}, false, {}, false, "hall@group.localhost", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        w->stored = c.stored;
        w->listed = c.listed;
        w->listFails = c.listFails;
        w->storedAfterSync = c.afterSync;
        // The chat name carries a domain, yet the fake store answers to "hall" alone, so finding
        // the stored room proves that the part from "@" on is cut off for the look-up.
        RoomInfoPageState& s = open(QStringLiteral("hall@group.localhost"));
        EXPECT_FALSE(s.loading());
        // No case leaves an error behind: neither a failed server list nor a room that is nowhere
        // to be found is reported as one.
        EXPECT_EQ(s.error(), QString());
        EXPECT_EQ(s.hasRoom(), c.shown);
        EXPECT_EQ(s.title(), c.title);
        EXPECT_EQ(w->syncs, c.syncs);
        EXPECT_EQ(w->storedRooms.size(), c.storedWrites);
        // A room that is not found loads no members.
        EXPECT_EQ(w->lookedUp.isEmpty(), !c.shown);
    }
}

TEST_F(RoomInfoPageStateTest, AStoreThatCannotOpenShowsTheErrorAndRetryLoadsAgain)
{
    w->openFails = true;
    RoomInfoPageState& s = open(QStringLiteral("hall"));
    EXPECT_EQ(s.error(), QStringLiteral("disk gone"));
    EXPECT_FALSE(s.hasRoom());

    // The same page is loaded again, not a new one, so this also shows that a successful load
    // clears the earlier error.
    w->openFails = false;
    w->stored = roomOf("hall", "", "alice");
    ASSERT_TRUE(runVoidTask(s.load()));
    EXPECT_EQ(s.error(), QString());
    EXPECT_TRUE(s.hasRoom());
    // No display name: the title is the chat name as given, the row says so.
    EXPECT_EQ(s.title(), QStringLiteral("hall"));
    EXPECT_EQ(s.nameText(), AppStrings::notSet());
}

TEST_F(RoomInfoPageStateTest, MembersInOrderWithNicknamesOrNamesAndLetters)
{
    // Splitting at commas gives " bob ", " ", "carol" and "alice". Trimming cleans the first, the
    // blank second one is dropped, and the remaining order is kept, with no sorting and no moving
    // of the signed-in user to the front.
    w->stored = roomOf("hall", "Hall", " bob , ,carol,alice");
    User bob;
    bob.username = QStringLiteral("bob");
    bob.nickname = QStringLiteral("Bobby");
    bob.avatar = QStringLiteral("/a/bob.jpg");
    // Just bob has a record. carol and alice are missing from users, so their label is the plain
    // user name and their avatar address stays empty.
    w->users.insert(QStringLiteral("bob"), bob);
    RoomInfoPageState& s = open(QStringLiteral("hall"));
    EXPECT_EQ(w->lookedUp, (QStringList{"bob", "carol", "alice"}));
    EXPECT_EQ(labels(s), (QStringList{"Bobby|B", "carol|C", "alice|A"}));
    EXPECT_EQ(s.members().first().toMap().value("avatarUrl").toString(), QStringLiteral("http://avatars/a/bob.jpg"));
    EXPECT_EQ(s.members().at(1).toMap().value("avatarUrl").toString(), QString());

    // Hidden members: no grid, no look-ups.
    fresh();
    Room hidden = roomOf("hall", "Hall", "bob,carol");
    hidden.hideMember = 1;
    w->stored = hidden;
    RoomInfoPageState& h = open(QStringLiteral("hall"));
    EXPECT_FALSE(h.membersShown());
    EXPECT_TRUE(h.members().isEmpty());
    EXPECT_TRUE(w->lookedUp.isEmpty());
}

TEST_F(RoomInfoPageStateTest, OnlyAdministratorsAndManagersMayChangeTheRoom)
{
    // Either the role or the manager list is enough. The list is split and trimmed before names
    // are compared: "bob,  alice " contains alice, whereas "malice,alicia" does not, although a
    // plain substring search would find her in it.
    struct Case {
        const char* name;
        qint64 role;
        QString manager;
        bool allowed;
    } cases[] = {
        {"administrator not among the managers", 10, "bob", true},
        {"manager with blanks around the name", 1, "bob,  alice ", true},
        {"a name that only contains ours", 1, "malice,alicia", false},
        {"neither", 1, "bob", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        w->role = c.role;
        w->stored = roomOf("hall", "Hall", "alice,bob", c.manager);
        RoomInfoPageState& s = open(QStringLiteral("hall"));
        // The toast list belongs to the fixture and carries over from the previous case, so it is
        // emptied before counting.
        toasts.clear();
        QSignalSpy names(&s, &RoomInfoPageState::nameRequested);
        QSignalSpy settings(&s, &RoomInfoPageState::settingRequested);
        // Three taps give one name request and two setting requests when allowed, or three toasts
        // and no request when not.
        s.tapName();
        s.tapCloseChat();
        s.tapHideMembers();
        EXPECT_EQ(s.canSet(), c.allowed);
        EXPECT_EQ(names.size(), c.allowed ? 1 : 0);
        EXPECT_EQ(settings.size(), c.allowed ? 2 : 0);
        EXPECT_EQ(toasts.size(), c.allowed ? 0 : 3);
        if (!c.allowed) {
            EXPECT_EQ(toasts.value(0), AppStrings::restrictedPermissions());
        }
    }
}

TEST_F(RoomInfoPageStateTest, SaveOutcomesShowTheirToastAndOnlyAcceptedOnesAreKept)
{
    // The shown name and the store change after a yes only. A plain no and a raised error both
    // keep "Hall" but differ in their toast, the latter including the error's text.
    struct Case {
        const char* name;
        std::function<bool()> answer;
        QString toast;
        QString shownName;
    } cases[] = {
        {"accepted", [] { return true; }, AppStrings::saved(), "New Hall"},
        {"refused", [] { return false; }, AppStrings::saveFailed(), "Hall"},
        {"failed", []() -> bool { throw ApiException(QStringLiteral("refused")); }, AppStrings::saveFail("refused"),
         "Hall"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        w->role = 10;
        w->stored = roomOf("hall", "Hall", "alice");
        w->saveAnswer = c.answer;
        RoomInfoPageState& s = open(QStringLiteral("hall"));
        // Loading may itself write the server's copy to the store, so the log is cleared to count
        // just the write that follows a save.
        w->storedRooms.clear();
        toasts.clear();
        // The blanks around the name are trimmed before sending, so "  New Hall " goes out as "New
        // Hall".
        s.answerName(QStringLiteral("  New Hall "));
        // answerName returns without waiting for the save, so the test waits for saving() to drop
        // before it reads any result.
        ASSERT_TRUE(waitUntil([&] { return !s.saving(); }));
        ASSERT_EQ(w->sent.size(), 1);
        EXPECT_EQ(w->sent.first().nickname, QStringLiteral("New Hall"));
        EXPECT_EQ(toasts, QStringList{c.toast});
        EXPECT_EQ(s.nameText(), c.shownName);
        EXPECT_EQ(w->storedRooms.size(), c.shownName == "New Hall" ? 1 : 0);
    }
}

TEST_F(RoomInfoPageStateTest, BlankOrSeparatorNamesSendNothing)
{
    w->role = 10;
    w->stored = roomOf("hall", "Hall", "alice");
    RoomInfoPageState& s = open(QStringLiteral("hall"));
    // A name of blanks is empty after trimming and gets its own message. The other two contain
    // text reserved by the payload format: "§§" separates entries there, so such a name would
    // break the payload apart. None of the three reaches the save service.
    s.answerName(QStringLiteral("   "));
    s.answerName(QStringLiteral("a§§b"));
    s.answerName(QStringLiteral("卐"));
    EXPECT_TRUE(w->sent.isEmpty());
    EXPECT_EQ(toasts, (QStringList{AppStrings::contentNotEmpty(), AppStrings::tvJsonReservedText(),
                                   AppStrings::tvJsonReservedText()}));
    EXPECT_EQ(s.nameText(), QStringLiteral("Hall"));
}

TEST_F(RoomInfoPageStateTest, ASecondChangeIsRefusedWhileASaveRunsAndTheSameValueStillSaves)
{
    w->role = 10;
    w->stored = roomOf("hall", "Hall", "alice");
    RoomInfoPageState& s = open(QStringLiteral("hall"));
    QSignalSpy settings(&s, &RoomInfoPageState::settingRequested);
    // With the gate closed, the first save stays unanswered, which gives the calls below a running
    // save to collide with.
    w->saves.close();
    s.answerSetting(QStringLiteral("closeChat"), 1);
    // saving() has to be true as soon as answerSetting returns; otherwise a second tap in the same
    // moment could start another save.
    ASSERT_TRUE(s.saving());
    // Opening a dialog, answering one and changing the picture are all turned away during a save,
    // so no request signal appears and the count of sent rooms stays at 1.
    s.tapHideMembers();
    s.answerSetting(QStringLiteral("hideMembers"), 1);
    s.tapPicture();
    EXPECT_EQ(settings.size(), 0);
    EXPECT_EQ(w->sent.size(), 1);
    w->saves.open();
    ASSERT_TRUE(waitUntil([&] { return !s.saving(); }));
    // The held change took effect, while the one refused meanwhile was dropped and not queued, so
    // members are still shown.
    EXPECT_EQ(s.closeChatText(), AppStrings::closeChat());
    EXPECT_EQ(s.hideMembersText(), AppStrings::showMembers());

    // The same value again is still sent.
    s.tapCloseChat();
    ASSERT_EQ(settings.size(), 1);
    // The fourth signal argument is the setting's present value: it reads 1 after the save above
    // and lets the dialog start on the right choice.
    EXPECT_EQ(settings.first().at(3).toInt(), 1);
    s.answerSetting(QStringLiteral("closeChat"), 1);
    ASSERT_TRUE(waitUntil([&] { return !s.saving(); }));
    EXPECT_EQ(w->sent.size(), 2);
    EXPECT_EQ(toasts.last(), AppStrings::saved());
}

TEST_F(RoomInfoPageStateTest, APageClosedDuringASaveOrUploadAppliesNothing)
{
    // Both kinds of waiting are covered: a save held at the save gate and a picture change held at
    // the upload gate.
    for (const bool upload : {false, true}) {
        SCOPED_TRACE(upload ? "upload" : "save");
        fresh();
        w->role = 10;
        w->stored = roomOf("hall", "Hall", "alice");
        w->picked = QStringLiteral("/tmp/pic.png");
        open(QStringLiteral("hall"));
        w->storedRooms.clear();
        toasts.clear();
        (upload ? w->uploads : w->saves).close();
        if (upload)
            state->tapPicture();
        else
            state->answerName(QStringLiteral("Gone Hall"));
        // The page may go only once the call is really waiting inside the fake; closed earlier,
        // the test would not cover an answer that arrives after the page.
        ASSERT_TRUE(waitUntil([&] { return (upload ? w->uploads : w->saves).held() == 1; }));
        // The gate is opened after the page is gone, so the late answer has to notice that and
        // leave the store and the toasts untouched.
        state.reset();
        (upload ? w->uploads : w->saves).open();
        clock.advance(0);
        EXPECT_TRUE(w->storedRooms.isEmpty());
        EXPECT_TRUE(toasts.isEmpty());
        // A save is logged before its gate, so it counts as 1. The upload was stopped one step
        // ahead of the save, so that count stays 0.
        EXPECT_EQ(w->sent.size(), 0 + (upload ? 0 : 1));
    }
}

TEST_F(RoomInfoPageStateTest, APictureIsPreparedUploadedUnderTheRoomAndSaved)
{
    w->role = 10;
    w->stored = roomOf("hall", "Hall", "alice");
    w->picked = QStringLiteral("/tmp/pic.png");
    RoomInfoPageState& s = open(QStringLiteral("hall"));
    // changePicture can be awaited, unlike tapPicture. The path runs from the picked
    // "/tmp/pic.png" to the prepared "/tmp/pic.png.small.jpg"; the upload returns
    // "/head/hall.jpg", which is saved as the avatar and shown with the file server's address in
    // front.
    ASSERT_TRUE(runVoidTask(s.changePicture()));
    EXPECT_EQ(w->uploadedFor, QStringLiteral("hall"));
    EXPECT_EQ(w->uploadedFrom, QStringLiteral("/tmp/pic.png.small.jpg"));
    ASSERT_EQ(w->sent.size(), 1);
    EXPECT_EQ(w->sent.first().avatar, QStringLiteral("/head/hall.jpg"));
    EXPECT_EQ(s.pictureUrl(), QStringLiteral("http://files/head/hall.jpg"));
    EXPECT_EQ(toasts, QStringList{AppStrings::saved()});

    // A failed upload saves nothing.
    w->uploadFails = true;
    // Cleared so that the check below proves the second attempt got as far as the upload; the
    // count of sent rooms then stays at the 1 from before.
    w->uploadedFrom.clear();
    toasts.clear();
    ASSERT_TRUE(runVoidTask(s.changePicture()));
    EXPECT_EQ(w->uploadedFrom, QStringLiteral("/tmp/pic.png.small.jpg"));
    EXPECT_EQ(w->sent.size(), 1);
    EXPECT_EQ(toasts, QStringList{AppStrings::uploadFailWith(QStringLiteral("too big"))});
    EXPECT_FALSE(s.saving());

    // Nothing picked: nothing happens.
    w->picked.clear();
    toasts.clear();
    ASSERT_TRUE(runVoidTask(s.changePicture()));
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(RoomInfoPageStateTest, AMemberTapAsksChatThenEachPlateInOrder)
{
    w->stored = roomOf("hall", "Hall", "alice,bob");
    RoomInfoPageState& s = open(QStringLiteral("hall@group.localhost"));

    // Tapping oneself skips the chat question, since one's own profile needs no permission.
    ASSERT_TRUE(runVoidTask(s.openMember(QStringLiteral("alice"))));
    EXPECT_TRUE(w->chatAsked.isEmpty());

    // canChat says no in this world, so the page goes on to the plates and asks for them one at a
    // time. It stops at the first yes: "info" and "happy" are refused, "story" is allowed, and no
    // later plate is asked. The chat part is "hall", without the domain.
    w->seeAllowedPlate = QStringLiteral("story");
    ASSERT_TRUE(runVoidTask(s.openMember(QStringLiteral("bob"))));
    EXPECT_EQ(w->chatAsked, QStringList{"bob"});
    EXPECT_EQ(w->seeAsked, (QStringList{"hall/bob/info", "hall/bob/happy", "hall/bob/story"}));
    EXPECT_TRUE(toasts.isEmpty());

    w->seeAllowedPlate.clear();
    w->seeAsked.clear();
    ASSERT_TRUE(runVoidTask(s.openMember(QStringLiteral("bob"))));
    // With no plate allowed, each entry of seePlates() is asked once, and the refusal gives a
    // single toast at the end rather than one per plate.
    EXPECT_EQ(w->seeAsked.size(), RoomInfoPageState::seePlates().size());
    EXPECT_EQ(toasts, QStringList{AppStrings::noViewProfilePerm()});
}

} // namespace
