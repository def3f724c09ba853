/*
 * Drives the story list page and the photo viewer in an offscreen window with clicks, keys and
 * touches, and compares what is shown with the controller and the test server. For the list, SetUp
 * puts the router and the fixture's services on the harness's engine, open() loads the page for a
 * member, and the cases then find items by name. The own list is filled with load() before the
 * page opens, while another member's list is loaded by the page. Popups, list cards and page
 * changes appear with a delay, so the cases wait for an item before they use it. The viewer has a
 * fixture of its own with three picture files.
 */
#include "core/l10n/app_strings.h"
#include "core/router/app_router.h"
#include "core/router/page_navigation.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_toast.h"
#include "features/main/app_wiring.h"
#include "features/story/story_date_sheet_state.h"
#include "features/story/story_list_page_state.h"
#include "features/story/story_photo_viewer_state.h"

#include "../../core/network/image_fixtures.h"
#include "story_list_fixture.h"
#include "support/qml_harness.h"

#include <QBuffer>
#include <QImage>
#include <QPointingDevice>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The story list page offscreen over the real story controller and the stand-in.
struct StoryListViewTest : ::testing::Test, StoryListFixture {
    std::unique_ptr<QmlHarness> harness;

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))));
        harness = std::make_unique<QmlHarness>(QSize(450, 845));
        // The router and the services have to be on the engine before a page is loaded, since the
        // page is created against what it finds there.
        AppRouter::installOn(harness->engine(), {[] { return true; }, {}});
        AppWiring wiring;
        wiring.storyList = services();
        AppWiring::install(harness->engine(), wiring);
    }
    // Takes down the page and its engine while the fixture's services they use are still alive.
    void TearDown() override { harness.reset(); }

    // Gives null while no such item exists, as with a card not yet created or a closed dialog, so
    // the waits test for null before they ask for visibility.
    QQuickItem* item(const QString& name) { return harness->findInWindow(name); }
    // Popups sit in the window's overlay, under its content item too.
    QQuickItem* overlayItem(const QString& name) { return item(name); }
    QQuickItem* open(const QString& username)
    {
        QQuickItem* page = harness->loadType(QStringLiteral("StoryListPage"), {{"username", username}});
        harness->settle();
        // The first frames lay the list out; taps before then can miss.
        waitUntil([] { return false; }, 300);
        return page;
    }
    bool waitFor(const std::function<bool()>& done) { return waitUntil(done, 5000); }
    // Gives an empty string when no toast is showing, so it can be compared directly inside a
    // wait.
    QString toast()
    {
        QQuickItem* t = AppToast::instance().current();
        return t ? t->property("message").toString() : QString();
    }
    // The keys follow the controller's order. They are also the last part of the card names: a
    // queued story with the id alice-q1 has the card storyCard_p:alice-q1.
    QStringList cardKeys()
    {
        QStringList out;
        for (const StoryItem& s : controller->stories())
            out << StoryListModel::itemKey(s);
        return out;
    }
};

TEST_F(StoryListViewTest, OwnListWithAQueuedStoryRetriesFromItsMarker)
{
    storyServer.addPicture("story/photo/red.jpg", jpegBytes(60, 40, Qt::red));
    // The first photo is the picture added above; the second is a path the server does not hold,
    // which gives the card one good and one broken tile.
    serverStory("alice", "20240102030405", "a stored story", "story/photo/red.jpg,/elsewhere/x.jpg");
    const QString local = support.filePath("queued.jpg");
    {
        // The inner block closes the file, so its bytes are written out before the queued story
        // refers to it.
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(jpegBytes(60, 40, Qt::blue));
    }
    queued("alice-q1", "waiting to upload", {local});
    ASSERT_TRUE(load("alice"));
    ASSERT_NE(open("alice"), nullptr);
    // The marker belongs to the queued card alone, so its arrival shows that the list has been
    // built with that story.
    ASSERT_TRUE(waitFor([&] { return item("storyPendingMarker_p:alice-q1") != nullptr; }));
    EXPECT_EQ(item("storyListTitle")->property("text").toString(), AppStrings::myStory());
    EXPECT_TRUE(item("storyListAdd")->isVisible());
    EXPECT_FALSE(item("storyListMenu")->isVisible());
    // Bar glyphs in the bar's colour, with no panel of the style's under them.
    for (const char* name : {"storyListBack", "storyListSearch", "storyListAdd"}) {
        QQuickItem* glyph = item(name)->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(glyph, nullptr) << name;
        EXPECT_EQ(glyph->property("color").value<QColor>(), AppTheme::appBarForeground()) << name;
        EXPECT_EQ(item(name)->property("background").value<QQuickItem*>()->opacity(), 0) << name;
    }
    // The queued story stands first, which puts the stored one at index 1. Its key holds an id
    // that the test does not know in advance.
    const QString storedKey = cardKeys().at(1);
    // The queued card has no action row; the stored one has it.
    EXPECT_FALSE(QmlHarness::findInTree(item("storyCard_p:alice-q1"), "storyCardAction_delete")->isVisible());
    EXPECT_TRUE(QmlHarness::findInTree(item("storyCard_" + storedKey), "storyCardAction_delete")->isVisible());
    // The stored story's local path shows the error view; the queued story's file shows.
    ASSERT_TRUE(waitFor([&] {
        // Tiles are numbered from 0, so this is the second photo. The card is searched and not the
        // window, because other cards use the same tile names.
        QQuickItem* broken = QmlHarness::findInTree(item("storyCard_" + storedKey), "storyPhotoTileBroken_1");
        return broken && broken->property("active").toBool();
    }));
    EXPECT_FALSE(
        QmlHarness::findInTree(item("storyCard_p:alice-q1"), "storyPhotoTileBroken_0")->property("active").toBool());
    // Three tiles fit the card's width.
    QQuickItem* tile = QmlHarness::findInTree(item("storyCard_" + storedKey), "storyPhotoTile_0");
    EXPECT_LE(3 * tile->width() + 8, item("storyCardGrid_" + storedKey)->width());
    harness->settle();
    // Lets pictures and animations come to rest before the window is grabbed.
    waitUntil([] { return false; }, 300);
    // An empty result means that no picture was written. The picture is not compared with
    // anything, so a changed look does not fail the test.
    EXPECT_FALSE(harness->grabTo(QStringLiteral("story-list-own")).isEmpty());

    // Goes the whole way from the tap through the page state to the fixture's retry, which records
    // the pending id.
    ASSERT_TRUE(harness->clickItem(item("storyPendingMarker_p:alice-q1")));
    ASSERT_TRUE(waitFor([&] { return retried == QStringList{"alice-q1"}; }));
    EXPECT_EQ(toast(), AppStrings::storyRetryNow());
}

TEST_F(StoryListViewTest, DeleteAsksFirstAndCancelKeepsTheStory)
{
    serverStory("alice", "20240102000000", "second");
    serverStory("alice", "20240101000000", "first");
    ASSERT_TRUE(load("alice"));
    ASSERT_NE(open("alice"), nullptr);
    // The key is taken before anything is deleted, so it names the card of "second" in both
    // rounds.
    const QString key = cardKeys().at(0);
    ASSERT_TRUE(waitFor([&] { return item("storyCard_" + key) != nullptr; }));
    // Each card has an action with this name, so the search has to start at the card; over the
    // whole window it could find that of another story.
    ASSERT_TRUE(harness->clickItem(QmlHarness::findInTree(item("storyCard_" + key), "storyCardAction_delete")));
    ASSERT_TRUE(
        waitFor([&] { return overlayItem("storyDeleteCancel") && overlayItem("storyDeleteCancel")->isVisible(); }));
    EXPECT_FALSE(harness->grabTo(QStringLiteral("story-list-delete-dialog")).isEmpty());
    ASSERT_TRUE(harness->clickItem(overlayItem("storyDeleteCancel")));
    // Leaves time for an unwanted delete to go through before the list is checked.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(contents(), (QStringList{"second", "first"}));

    // The card is looked up anew, since the list may have rebuilt its items in the meantime.
    ASSERT_TRUE(harness->clickItem(QmlHarness::findInTree(item("storyCard_" + key), "storyCardAction_delete")));
    ASSERT_TRUE(
        waitFor([&] { return overlayItem("storyDeleteConfirm") && overlayItem("storyDeleteConfirm")->isVisible(); }));
    ASSERT_TRUE(harness->clickItem(overlayItem("storyDeleteConfirm")));
    ASSERT_TRUE(waitFor([&] { return contents() == QStringList{"first"}; }));
    // The card being gone is not enough: the story has to be gone from the server as well.
    EXPECT_EQ(storyServer.stories("alice").size(), 1);
}

TEST_F(StoryListViewTest, AnotherMembersListHasTheMenuAndARefusedChoiceStays)
{
    nicknames["bob"] = "Bobby";
    serverStory("bob", "20240101000000", "bob's story");
    canSee = {{"goal", true}, {"todo", false}, {"happy", false}};
    // Nothing was loaded for bob beforehand, so his list has to come from the opening of the page.
    ASSERT_NE(open("bob"), nullptr);
    ASSERT_TRUE(waitFor([&] { return contents() == QStringList{"bob's story"}; }));
    // The menu rests on nine permission checks. Opened before the last answer, it could still show
    // the entries of an unfinished round.
    ASSERT_TRUE(waitFor([&] { return asked.size() == 9; }));
    harness->settle();
    EXPECT_EQ(item("storyListTitle")->property("text").toString(), "Bobby");
    EXPECT_FALSE(item("storyListAdd")->isVisible());
    EXPECT_FALSE(QmlHarness::findInTree(item("storyCard_" + cardKeys().at(0)), "storyCardAction_delete")->isVisible());
    ASSERT_TRUE(harness->click("storyListMenu"));
    ASSERT_TRUE(
        waitFor([&] { return overlayItem("storyListMenu_goal") && overlayItem("storyListMenu_goal")->isVisible(); }));
    EXPECT_FALSE(overlayItem("storyListMenu_story")->isEnabled());
    EXPECT_FALSE(overlayItem("storyListMenu_todo")->isEnabled());
    EXPECT_TRUE(overlayItem("storyListMenu_goal")->isEnabled());
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(harness->grabTo(QStringLiteral("story-list-other-menu")).isEmpty());
    // Refused by the time it is chosen.
    canSee["goal"] = false;
    // The open menu still shows goal as enabled from the earlier answers. The choice asks again,
    // gets the refusal and shows the toast.
    ASSERT_TRUE(harness->clickItem(overlayItem("storyListMenu_goal")));
    ASSERT_TRUE(waitFor([&] { return toast() == AppStrings::userRestricted(); }));
    // An empty location means that the router has not gone anywhere, so the list is still the page
    // on top.
    EXPECT_EQ(AppRouter::of(harness->root()).location(), "");
}

TEST_F(StoryListViewTest, DateSearchBringsTheFoundCardToATenth)
{
    // The days are added from 28 down to 1, so day d ends up at index 28 - d. The long texts make
    // the cards tall enough for the list to need scrolling.
    for (int day = 28; day >= 1; --day)
        serverStory("alice", "202402" + QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0')) + "120000",
                    QStringLiteral("story of day %1 with a longer text to take some room").arg(day));
    ASSERT_TRUE(load("alice"));
    ASSERT_NE(open("alice"), nullptr);
    ASSERT_TRUE(waitFor([&] { return item("storyTimeline") && item("storyTimeline")->isVisible(); }));
    ASSERT_TRUE(harness->click("storyListSearch"));
    ASSERT_TRUE(
        waitFor([&] { return overlayItem("storySearchByDate") && overlayItem("storySearchByDate")->isVisible(); }));
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(harness->grabTo(QStringLiteral("story-list-search-choice")).isEmpty());
    ASSERT_TRUE(harness->clickItem(overlayItem("storySearchByDate")));
    ASSERT_TRUE(
        waitFor([&] { return overlayItem("storyDateConfirm") && overlayItem("storyDateConfirm")->isVisible(); }));
    auto* sheet = overlayItem("storyDateSheet");
    QObject* popup = sheet;
    // The sheet's date object is a property of some object above the button. The walk goes up the
    // parents and stops at the first one that has a date, so the test does not depend on how deep
    // the button sits.
    for (QObject* o = overlayItem("storyDateConfirm"); o; o = o->parent()) {
        if (o->property("date").isValid()) {
            popup = o;
            break;
        }
    }
    auto* date = qvariant_cast<StoryDateSheetState*>(popup->property("date"));
    ASSERT_NE(date, nullptr);
    // Sets the date through the state and not by turning the wheels; the check on the red entry
    // below then shows that the wheels took it over.
    date->setYear(2024);
    date->setMonth(2);
    date->setDay(10);
    harness->settle();
    // The wheels follow the date, the selection in red.
    QQuickItem* day10 = overlayItem("storyDateDay_10");
    ASSERT_TRUE(waitFor([&] { return day10 && day10->property("color").value<QColor>() == QColor("red"); }));
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(harness->grabTo(QStringLiteral("story-list-date-sheet")).isEmpty());
    ASSERT_TRUE(harness->clickItem(overlayItem("storyDateConfirm")));
    // 10 February is the 19th card (28 down to 1).
    const QString key = cardKeys().at(18);
    ASSERT_TRUE(waitFor([&] {
        // A list creates cards near the visible part, so the found one may not exist until the
        // scrolling gets there. A missing card therefore means waiting on and not failure.
        QQuickItem* card = item("storyCard_" + key);
        if (!card || !card->isVisible())
            return false;
        // The card's top is measured within the timeline, so the bar above it does not count. With
        // a timeline 700 high the top must come to lie between 68.5 and 71.5.
        const qreal top = card->mapToItem(item("storyTimeline"), QPointF(0, 0)).y();
        return std::abs(top - item("storyTimeline")->height() / 10) < 1.5;
    }));
    // Lets the scrolling and any highlight run out before the picture is taken.
    waitUntil([] { return false; }, 400);
    EXPECT_FALSE(harness->grabTo(QStringLiteral("story-list-date-found")).isEmpty());
}

// Escape closes each of the list's dialogs and sheets, and none of them acts.
TEST_F(StoryListViewTest, EscapeClosesEachDialogWithoutAnAnswer)
{
    serverStory("alice", "20240101000000", "first");
    ASSERT_TRUE(load("alice"));
    ASSERT_NE(open("alice"), nullptr);
    const QString key = cardKeys().at(0);
    ASSERT_TRUE(waitFor([&] { return item("storyCard_" + key) != nullptr; }));
    // The state is needed for the share case, which raises the dialog by emitting its signal with
    // empty lists and so needs no contacts.
    auto* state = harness->root()->property("state").value<StoryListPageState*>();
    ASSERT_NE(state, nullptr);
    // Opens the search choice and picks one of its entries. A failed ASSERT in here leaves the
    // lambda and not the test, so the loop below goes on and then misses the dialog.
    const auto search = [&](const char* choice) {
        ASSERT_TRUE(harness->click("storyListSearch"));
        ASSERT_TRUE(waitFor([&] { return overlayItem(choice) && overlayItem(choice)->isVisible(); }));
        waitUntil([] { return false; }, 300);
        ASSERT_TRUE(harness->clickItem(overlayItem(choice)));
    };
    // Each case pairs the way to open a dialog with the name of an item inside it. That item
    // stands for the dialog: its appearing and vanishing show whether the dialog is open.
    const struct {
        const char* shown; // an item of the dialog
        std::function<void()> open;
    } cases[] = {
        {"storyDeleteCancel",
         [&] { harness->clickItem(QmlHarness::findInTree(item("storyCard_" + key), "storyCardAction_delete")); }},
        {"storySearchByDate", [&] { harness->click("storyListSearch"); }},
        {"storyDateConfirm", [&] { search("storySearchByDate"); }},
        {"textInputField", [&] { search("storySearchByContent"); }},
        {"storyShareCancel", [&] { emit state->shareDialogRequested({}, {}); }},
    };
    for (const auto& c : cases) {
        c.open();
        ASSERT_TRUE(waitFor([&] { return overlayItem(c.shown) && overlayItem(c.shown)->isVisible(); })) << c.shown;
        harness->settle();
        // The key goes to the window and not to an item, so it reaches the dialog only if the
        // dialog has taken the focus.
        QTest::keyClick(harness->window(), Qt::Key_Escape);
        // A closed popup may keep its items hidden or destroy them, so both count as closed.
        ASSERT_TRUE(waitFor([&] { return !overlayItem(c.shown) || !overlayItem(c.shown)->isVisible(); })) << c.shown;
        // The closing has to be over before the next case clicks, or the click could land on what
        // is left of the dialog.
        harness->settle();
    }
    EXPECT_EQ(contents(), QStringList{"first"});
    // The delete dialog was among those closed, so a story left on the server shows that Escape
    // did not count as consent.
    EXPECT_EQ(storyServer.stories("alice").size(), 1);
}

TEST_F(StoryListViewTest, EmptyListShowsNoStory)
{
    // The load is needed although there are no stories: it makes alice's empty list the one that
    // the controller holds.
    ASSERT_TRUE(load("alice"));
    ASSERT_NE(open("alice"), nullptr);
    ASSERT_TRUE(waitFor([&] { return item("storyListEmpty") && item("storyListEmpty")->isVisible(); }));
    EXPECT_EQ(item("storyListEmpty")->property("text").toString(), AppStrings::noStory());
    // The timeline is hidden and not just empty, so the text stands alone.
    EXPECT_FALSE(item("storyTimeline")->isVisible());
}

// The photo viewer alone: paging, double tap and a pinch.
struct StoryPhotoViewerViewTest : ::testing::Test {
    // Time moves for the code under test when a case advances this clock. The gap between taps
    // therefore does not depend on the speed of the machine.
    FakeClock clock;
    AccountFixture account;
    std::unique_ptr<QmlHarness> harness;
    QTemporaryDir dir;
    QStringList files;

    void SetUp() override
    {
        harness = std::make_unique<QmlHarness>(QSize(450, 845));
        for (const QColor c : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
            // The file is named after the colour without its leading #, so red becomes ff0000.jpg
            // and the three names differ.
            files << dir.filePath(c.name().mid(1) + ".jpg");
            // The file is closed at the end of each pass, so its content is complete before the
            // viewer reads it.
            QFile f(files.last());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(jpegBytes(60, 40, c));
        }
    }
    void TearDown() override { harness.reset(); }
    // Reads the state from the loaded page, so it may be called only after loadType().
    StoryPhotoViewerState* state() { return qvariant_cast<StoryPhotoViewerState*>(harness->root()->property("state")); }
};

TEST_F(StoryPhotoViewerViewTest, PagesZoomsByDoubleTapAndPinches)
{
    // The index counts from 0 and the counter from 1, so index 1 of three photos reads 2/3.
    ASSERT_NE(harness->loadType(QStringLiteral("StoryPhotoViewerPage"), {{"photos", files}, {"initialIndex", 1}}),
              nullptr);
    harness->settle();
    StoryPhotoViewerState* s = state();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(harness->find("storyPhotoCounterText")->property("text").toString(), "2/3");
    // A swipe to the left turns to the third photo.
    QQuickWindow* w = harness->window();
    // The drag goes from x 400 to 40 in steps of 30 with a short delay each. A single jump could
    // pass without being taken as a swipe.
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(400, 400));
    for (int x = 380; x >= 40; x -= 30)
        QTest::mouseMove(w, QPoint(x, 400), 10);
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(40, 400), 10);
    ASSERT_TRUE(waitUntil([&] { return s->current() == 2; }, 5000));
    harness->settle();
    EXPECT_EQ(harness->find("storyPhotoCounterText")->property("text").toString(), "3/3");

    // Double tap: 2× from the top-left corner; again: back.
    QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(200, 400));
    harness->settle();
    EXPECT_TRUE(s->zoomed());
    EXPECT_EQ(s->scale(), 2);
    // Zooming from the corner keeps the left edge in place although the tap was at x 200. An
    // offset around the tap would not be 0.
    EXPECT_EQ(s->offsetX(), 0);
    waitUntil([] { return false; }, 100);
    EXPECT_FALSE(harness->grabTo(QStringLiteral("story-photo-zoomed")).isEmpty());
    // A second double tap switches the zoom off again, so the pinch below starts from the plain
    // size.
    QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(200, 400));
    harness->settle();
    EXPECT_FALSE(s->zoomed());
    // Moves just past the double-tap time, so the first touch of the pinch cannot pair with the
    // last tap and zoom.
    clock.advance(StoryPhotoViewerState::kDoubleTapMs + 1);

    // Two fingers apart: past 1.01 the zoom is on; back together and lifted: off.
    static QPointingDevice* touch = QTest::createTouchDevice();
    // The window holds touch moves back until its next frame and hands on only the last, and the pinch measures
    // its scale from the move it starts on: each move waits for a frame, or under load the pinch would start late,
    // near the end of the spread.
    int frames = 0;
    QObject::connect(w, &QQuickWindow::frameSwapped, w, [&frames] { ++frames; });
    // Moves both fingers outward by d from their starting points, which are 50 apart. The distance
    // is 50 + 2d: 70 for the first step of 10, and 250 for the last of 100.
    const auto spread = [&](int d) {
        QTest::touchEvent(w, touch).move(0, QPoint(220, 380 - d)).move(1, QPoint(220, 430 + d));
        // Asks for a frame, because a window in which nothing has changed may draw none, and the
        // wait below would then run out.
        w->update();
        const int before = frames;
        ASSERT_TRUE(waitUntil([&] { return frames > before; }, 5000));
    };
    // Apart across the pager's direction, so the pager does not take it for a swipe.
    QTest::touchEvent(w, touch).press(0, QPoint(220, 380)).press(1, QPoint(220, 430));
    for (int d = 10; d <= 100; d += 10)
        spread(d);
    harness->settle();
    EXPECT_TRUE(s->zoomed());
    // The fingers end five times as far apart as they began, but the pinch counts from the move on
    // which it is recognised. The limit is set low for that reason.
    EXPECT_GT(s->scale(), 1.5);
    // Goes back through the same steps to d = 0, so the fingers end 50 apart as at the start and
    // the scale falls back to about 1.
    for (int d = 90; d >= 0; d -= 10)
        spread(d);
    QTest::touchEvent(w, touch).release(0, QPoint(220, 380)).release(1, QPoint(220, 430));
    harness->settle();
    EXPECT_FALSE(s->zoomed());
    // The photo is still the third: neither the zooming nor the pinch turned a page.
    EXPECT_EQ(s->current(), 2);
}

} // namespace

// The own list's Add, a card's Edit and a card's Insert open the story editor in their mode, over the list in its
// navigator, with the card's story.
TEST_F(StoryListViewTest, AddEditAndInsertOpenTheEditorWithTheirStory)
{
    // The last second of 28 February in a leap year: one second later is 20240229000000, so the
    // insert check at the end also covers the change of day and the leap day.
    serverStory("alice", "20240228235959", "leap eve");
    ASSERT_TRUE(load("alice"));
    // The list is put into a navigator here, since the editor opens as a page on top of it. The
    // navigator is then the harness's root and not the list.
    ASSERT_NE(harness->loadQml(R"(
import QtQuick
import Marlowfen
DesktopPaneNavigator {
    width: 450
    height: 845
    child: Component { StoryListPage { username: "alice" } }
})"),
              nullptr);
    const QString key = cardKeys().at(0);
    ASSERT_TRUE(waitFor([&] { return item("storyCard_" + key) != nullptr; }));
    waitUntil([] { return false; }, 300);
    // Gives null while no editor is open, so each use is preceded by a check. The state is fetched
    // anew each time, because each opening may create another editor.
    const auto editorState = [&]() -> QObject* {
        QQuickItem* page = item("storyEditPage");
        return page ? page->property("state").value<QObject*>() : nullptr;
    };
    // The depth can change before the page transition ends, so busy has to be false too; a click
    // during the transition could be lost.
    const auto settled = [&](int depth) {
        return waitFor([&] {
            QObject* stack = harness->root();
            return stack->property("depth").toInt() == depth && !stack->property("busy").toBool();
        });
    };
    // Returns to the list alone, depth 1, so that the next opening again leads to depth 2.
    const auto back = [&] {
        ASSERT_TRUE(harness->clickItem(item("storyEditBack")));
        ASSERT_TRUE(settled(1));
    };

    ASSERT_TRUE(harness->clickItem(item("storyListAdd")));
    ASSERT_TRUE(settled(2));
    ASSERT_NE(editorState(), nullptr);
    EXPECT_EQ(editorState()->property("mode").toString(), "new");
    back();

    ASSERT_TRUE(harness->clickItem(QmlHarness::findInTree(item("storyCard_" + key), "storyCardAction_edit")));
    ASSERT_TRUE(settled(2));
    ASSERT_NE(editorState(), nullptr);
    EXPECT_EQ(editorState()->property("mode").toString(), "edit");
    // Edit takes over the text and the time of the card unchanged.
    EXPECT_EQ(editorState()->property("content").toString(), "leap eve");
    EXPECT_EQ(editorState()->property("storyTime").toString(), "20240228235959");
    back();

    ASSERT_TRUE(harness->clickItem(QmlHarness::findInTree(item("storyCard_" + key), "storyCardAction_insert")));
    ASSERT_TRUE(settled(2));
    ASSERT_NE(editorState(), nullptr);
    EXPECT_EQ(editorState()->property("mode").toString(), "insert");
    // Insert proposes the second after the card's story: 20240228235959 becomes midnight of 29
    // February and not of 1 March.
    EXPECT_EQ(editorState()->property("storyTime").toString(), "20240229000000");
    harness->settle();
    EXPECT_FALSE(harness->grabTo(QStringLiteral("story-list-insert-editor")).isEmpty());
}
