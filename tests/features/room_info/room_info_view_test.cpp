/*
 * Loads the real RoomInfoPage QML offscreen and works it with clicks, while the stores and the
 * server behind it are small fakes held in the fixture. SetUp creates the engine, installs the
 * router and the wiring on it, and a test then loads the page and waits for its state object to
 * fill. Checks go both ways: what the items show, and what a click makes of the saved room or the
 * router's stack.
 */
#include "core/router/app_router.h"
#include "core/theme/app_theme.h"
#include "features/main/app_wiring.h"
#include "features/room_info/room_info_page_state.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/pause_gate.h"
#include "support/qml_harness.h"
#include "support/kept_fake.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// The room page offscreen over scripted stores and server.
struct RoomInfoViewTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;
    std::unique_ptr<QmlHarness> harness;
    AppRouter* router = nullptr;
    // What the store fakes read and write; a successful save ends up here, so the test can check
    // the stored room as well as the sent one.
    std::optional<Room> stored;
    QList<Room> sent;
    PauseGate saves;

    void SetUp() override
    {
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))));
        // The harness owns the engine, so it must exist before the router and the wiring can be
        // installed on it, and both have to be in place before a page is loaded.
        harness = std::make_unique<QmlHarness>(QSize(450, 845));
        router = AppRouter::installOn(harness->engine(), {[] { return true; }, {}});
        Room room;
        room.roomName = QStringLiteral("walkers");
        room.nickname = QStringLiteral("Walkers");
        room.chatType = 1;
        room.members = QStringLiteral("alice,bob,carol,dave,erin,frank");
        // alice has the ordinary role 1 below, so her right to change settings comes from this
        // manager entry alone.
        room.manager = QStringLiteral("alice");
        stored = room;

        AppWiring wiring;
        // A reference into the wiring, so the assignments below fill in the object that is
        // installed at the end of SetUp. Services not set here keep whatever AppWiring starts
        // with.
        RoomInfoServices& s = wiring.roomInfo;
        s.signedInUser = [] { return QStringLiteral("alice"); };
        s.roleId = [] { return qint64(1); };
        s.storedRoom = keptFake(
            [this](QString, QString) -> QCoro::Task<std::optional<Room>> { co_return std::optional<Room>(stored); });
        s.storeRoom = keptFake([this](Room r) -> QCoro::Task<> {
            stored = r;
            co_return;
        });
        // One member has a record with a long nickname; the other five fall back to their user
        // names, so the grid shows both kinds.
        s.userOf = [](QString name) -> QCoro::Task<std::optional<User>> {
            if (name != QLatin1String("bob"))
                co_return std::nullopt;
            User bob;
            bob.username = name;
            bob.nickname = QStringLiteral("Bobby Long Nickname");
            co_return bob;
        };
        // bob may be opened because chatting with him is allowed. Everybody else depends on
        // canSee, which refuses each plate.
        s.canChat = [](QString name) -> QCoro::Task<bool> { co_return name == QLatin1String("bob"); };
        s.canSee = [](QString, QString, QString) -> QCoro::Task<bool> { co_return false; };
        s.saveRoom = keptFake([this](Room r) -> QCoro::Task<bool> {
            // Logged before the gate, so a held save is already in the list while the page shows
            // that it is saving.
            sent << r;
            co_await saves.pass();
            co_return true;
        });
        AppWiring::install(harness->engine(), wiring);
    }
    // The fakes point into this fixture, and stored, sent and saves are declared after the
    // harness, so they would be destroyed before it. Dropping the harness here ends the page while
    // they still exist.
    void TearDown() override { harness.reset(); }

    QQuickItem* item(const QString& name) { return harness->findInWindow(name); }
    // The colour a bar button's glyph is drawn in.
    QColor glyphColour(const QString& name)
    {
        QQuickItem* button = item(name);
        // The glyph is the button's content item, not the button itself. If either is missing, the
        // result is an invalid colour, so the comparison fails instead of a null pointer being
        // read.
        QQuickItem* glyph = button ? button->property("contentItem").value<QQuickItem*>() : nullptr;
        return glyph ? glyph->property("color").value<QColor>() : QColor();
    }
    QString textOf(const QString& name) { return QmlHarness::textOf(item(name)); }
    // Reads the state from the loaded page's root item, so it may be called only after loadType
    // has succeeded.
    RoomInfoPageState* state() { return harness->root()->property("state").value<RoomInfoPageState*>(); }
};

TEST_F(RoomInfoViewTest, ShowsTheRoomAndAManagerChangesASettingThroughItsDialog)
{
    ASSERT_NE(harness->loadType(QStringLiteral("RoomInfoPage"), {{"chatName", "walkers@group.localhost"}}), nullptr);
    // Having the room is not enough, since the members come from separate look-ups; the grid is
    // complete once all six are there.
    ASSERT_TRUE(waitUntil([&] { return state()->hasRoom() && state()->members().size() == 6; }));
    harness->settle();
    EXPECT_EQ(textOf("roomInfoTitle"), QStringLiteral("Walkers"));
    // The bar's back glyph in the bar's own colour, not the style's dark button text.
    EXPECT_EQ(glyphColour("roomInfoBack"), AppTheme::appBarForeground());
    ASSERT_NE(item("roomMember_bob"), nullptr);
    EXPECT_FALSE(harness->grabTo(QStringLiteral("room-info")).isEmpty());

    ASSERT_TRUE(harness->click("roomInfoCloseChatRow"));
    harness->settle();
    QQuickItem* dialog = item("roomSettingChoice");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    // The choice's index is also the value that gets saved: index 1 ends up as closeChat = 1 in
    // the sent room.
    dialog->setProperty("currentIndex", 1);
    EXPECT_FALSE(harness->grabTo(QStringLiteral("room-info-close-chat-dialog")).isEmpty());
    // Closed before OK is clicked; otherwise the save could finish at once and the saving
    // indicator would be gone before it could be checked.
    saves.close();
    ASSERT_TRUE(harness->clickItem(item("roomSettingOk")));
    ASSERT_TRUE(waitUntil([&] { return saves.held() == 1; }));
    harness->settle();
    EXPECT_TRUE(item("roomInfoSaving")->isVisible());
    saves.open();
    ASSERT_TRUE(waitUntil([&] { return !state()->saving(); }));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().closeChat, 1);
    // The sent room proves the request; the stored one proves that the accepted change was written
    // back.
    EXPECT_EQ(stored->closeChat, 1);
}

TEST_F(RoomInfoViewTest, AMemberTapOpensTheMembersPageWhenAllowed)
{
    ASSERT_NE(harness->loadType(QStringLiteral("RoomInfoPage"), {{"chatName", "walkers"}}), nullptr);
    ASSERT_TRUE(waitUntil([&] { return state()->members().size() == 6; }));
    harness->settle();
    // Depths are compared with this starting value, so the test doesn't depend on how many entries
    // the router begins with.
    const int before = router->depth();
    // carol comes first because her refusal must leave the stack as it was. The bob tap that
    // follows then adds exactly one entry.
    ASSERT_TRUE(harness->clickItem(item("roomMember_carol")));
    harness->settle();
    EXPECT_EQ(router->depth(), before);
    ASSERT_TRUE(harness->clickItem(item("roomMember_bob")));
    ASSERT_TRUE(waitUntil([&] { return router->depth() == before + 1; }));
    EXPECT_EQ(router->stack().last().location, QStringLiteral("/user-info/bob"));
}

} // namespace
