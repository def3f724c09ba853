/*
 * Drives the story pages through real QML in a test window: each fixture test loads the phone tab
 * or the desktop pane, finds items by name, clicks or drags them, and then checks the screen, the
 * controller and what the server received. Loads and page transitions are asynchronous, so a test
 * waits with bodyShown() or stackStill() before it reads the result. Test data the first load
 * needs, such as stories, pictures or an error reply, has to be in place before loadTab() or
 * loadPane(). The last test stands apart and reads the pixels of a table that has no controller
 * behind it.
 */
#include "features/main/app_wiring.h"
#include "features/story/story_desktop_pane_state.h"
#include "features/story/story_tab_state.h"

#include "core/l10n/app_strings.h"
#include "core/widgets/app_toast.h"

#include "story_tab_fixture.h"

#include "../../core/network/image_fixtures.h"
#include "support/qml_harness.h"

#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickTextDocument>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// The tab (phone) inside a pane navigator of its own, so the pages it opens stack above it; the desktop pane in a
// window of its own width. Both over the fixture's controller, server and basic data.
struct StoryTabViewTest : StoryTabFixture {
    std::unique_ptr<QmlHarness> harness;

    void TearDown() override
    {
        // The QML engine and its pages use the controller and basic data that the base class is
        // about to release, so they go first.
        harness.reset();
        StoryTabFixture::TearDown();
    }

    // Has to run before any QML is loaded, because the pages take their services from what is
    // installed in the engine. A second call replaces the harness and its window.
    void install(QSize window)
    {
        harness = std::make_unique<QmlHarness>(window);
        AppWiring wiring;
        wiring.storyPage = services();
        wiring.profile.basic = basic.get();
        AppWiring::install(harness->engine(), wiring);
    }
    QQuickItem* loadTab(QSize window = QSize(450, 1400))
    {
        install(window);
        QQuickItem* root = harness->loadQml(R"(
import QtQuick
import Marlowfen
DesktopPaneNavigator {
    anchors.fill: parent
    child: Component { StoryPage { embedded: false } }
})");
        harness->settle();
        return root;
    }
    QQuickItem* loadPane(QSize window = QSize(1280, 800))
    {
        install(window);
        QQuickItem* root = harness->loadQml(R"(
import QtQuick
import Marlowfen
StoryDesktopPane { anchors.fill: parent })");
        harness->settle();
        return root;
    }
    // Gives null when no such item is in the window, for instance before a page has loaded; check
    // the pointer or wait before using it.
    QQuickItem* item(const QString& name) const { return harness->findInWindow(name); }
    bool shown(const QString& name) const { return QmlHarness::isLaidOut(item(name)); }
    QString textOf(const QString& name) const { return QmlHarness::textOf(item(name)); }
    bool click(const QString& name) { return harness->clickItem(item(name)); }
    // A navigator is busy while a page slides in or out. Waiting for it to rest means topOf()
    // gives the final page and clicks land where the items stay.
    bool stackStill(const QString& name)
    {
        return waitUntil([&] {
            QQuickItem* stack = item(name);
            return stack && !stack->property("busy").toBool();
        });
    }
    void shoot(const QString& name)
    {
        harness->settle();
        EXPECT_FALSE(harness->grabTo(name).isEmpty());
    }
    // Waits for the body and the first table row together, since the table's values may arrive
    // after the body is visible. It says nothing about story tiles or pictures, which need their
    // own wait.
    bool bodyShown()
    {
        return waitUntil([&] { return shown("storyBody") && shown("storyInfoValue_0"); });
    }
    // The state belongs to the QML item, so the pointer is good only as long as the pane is
    // loaded; null when there is no pane.
    StoryDesktopPaneState* pane() const
    {
        QQuickItem* found = item("storyDesktopPane");
        return found ? qvariant_cast<StoryDesktopPaneState*>(found->property("state")) : nullptr;
    }
    // The page on top of the named pane navigator.
    QQuickItem* topOf(const QString& navigator) const
    {
        QQuickItem* stack = item(navigator);
        return stack ? qvariant_cast<QQuickItem*>(stack->property("currentItem")) : nullptr;
    }
    void dragSplitter(int dx)
    {
        QQuickItem* splitter = item("storySplitter");
        ASSERT_TRUE(splitter);
        // Grabs the splitter 3 pixels from its left edge at half its height, in window
        // coordinates. The point is fixed before the drag, so the later moves are not affected by
        // the splitter moving along.
        const QPoint from = splitter->mapToScene(QPointF(3, splitter->height() / 2)).toPoint();
        QTest::mousePress(harness->window(), Qt::LeftButton, {}, from);
        // Moves in five steps, as a drag is recognised from movement and not from a single jump:
        // dx = 100 gives offsets 20, 40, 60, 80 and 100. The integer division still ends exactly
        // at dx.
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(harness->window(), from + QPoint(dx * step / 5, 0), 10);
        QTest::mouseRelease(harness->window(), Qt::LeftButton, {}, from + QPoint(dx, 0));
        harness->settle();
    }
    qreal listWidth() const
    {
        // A missing list gives -1, which no width can equal, so the comparison fails instead of
        // crashing.
        QQuickItem* list = item("storyEntryList");
        return list ? list->width() : -1;
    }
};

} // namespace

TEST_F(StoryTabViewTest, TheTabShowsHeaderStripSectionsAndTableAndOpensTheListAtATile)
{
    // Story 1 has this picture and story 2 has none, so the tab has to show both a photo tile and
    // a text tile.
    stories.addPicture("story/photo/a.jpg", jpegBytes(300, 300, Qt::darkCyan));
    serverStory(1, "story/photo/a.jpg");
    serverStory(2, "");
    const QString local = support.filePath("queued.jpg");
    {
        // The inner block closes the file, so the bytes are on disk before the queue entry refers
        // to it.
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpegBytes(300, 300, QColor("#E91E63")));
    }
    // Inserted before the page loads, so the first list already merges the waiting story with the
    // server's two.
    queuedStory(local);
    loadTab();
    ASSERT_TRUE(loadedOwn());
    ASSERT_TRUE(bodyShown());
    EXPECT_TRUE(shown("storyAppBar"));
    EXPECT_EQ(textOf("storyTitle"), AppStrings::mainFragStory());
    EXPECT_EQ(textOf("storyPoints"), "12");
    EXPECT_EQ(textOf("storySection_0_text"), "I tend bees");
    // Alice's record has no text for the third section, which makes it the empty one.
    EXPECT_EQ(item("storySection_2_box")->height(), 82) << "an empty section keeps its box";
    // The queued story first, from its local file; then the server's newest first.
    ASSERT_TRUE(waitUntil([&] {
        // Status 1 is Image.Ready: the file has been decoded, not merely assigned as a source.
        QQuickItem* photo = item("storyTile_0_local");
        return photo && photo->property("status").toInt() == 1;
    }));
    // Accepts the text tile at either place, and the photo check below does the same, so these
    // lines do not pin down the order of the two server stories.
    EXPECT_TRUE(shown("storyTile_1_article") || shown("storyTile_2_article"));
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* a = item("storyTile_1_remote");
        QQuickItem* b = item("storyTile_2_remote");
        return (a && a->property("status").toInt() == 1) || (b && b->property("status").toInt() == 1);
    }));
    // The table in one go: names from the shipped data, the city as a number.
    ASSERT_TRUE(waitUntil([&] { return textOf("storyInfoValue_0") == "Alice"; }));
    EXPECT_EQ(textOf("storyInfoValue_1"), "3");
    EXPECT_NE(textOf("storyInfoValue_2"), StoryInfoRows::unset());
    // Rows below the table's 300 pixels are drawn once scrolled to; the state holds them all.
    QQuickItem* page = item("storyPage");
    ASSERT_TRUE(page);
    auto* tab = qvariant_cast<StoryTabState*>(page->property("state"));
    ASSERT_TRUE(tab);
    // An assertion and not an expectation, because the next line reads index 9 and must not run on
    // a shorter list.
    ASSERT_EQ(tab->rows().size(), StoryInfoRows::kCount);
    EXPECT_EQ(tab->rows()[9].value, "310");
    shoot("story_tab_phone");

    // The tile's index is handed on as the list's position: tile 2 opens the list at pos 2,
    // counted from 0 with the queued story included.
    ASSERT_TRUE(click("storyTile_2"));
    ASSERT_TRUE(stackStill("desktopPaneNavigator"));
    QQuickItem* list = topOf("desktopPaneNavigator");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->objectName(), "storyListPage");
    EXPECT_EQ(list->property("username").toString(), "alice");
    EXPECT_EQ(list->property("pos").toInt(), 2);
}

TEST_F(StoryTabViewTest, AMemberWithoutStoriesSeesTheNoteAndTheHeaderLinkOpensTheList)
{
    // Nothing was seeded on the server or in the queue, so the merged list is empty.
    loadTab();
    ASSERT_TRUE(bodyShown());
    EXPECT_TRUE(shown("storyNoStories"));
    ASSERT_TRUE(click("storyListEdit"));
    ASSERT_TRUE(stackStill("desktopPaneNavigator"));
    QQuickItem* list = topOf("desktopPaneNavigator");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->objectName(), "storyListPage");
    // The header link names no tile, so the list starts at its first place.
    EXPECT_EQ(list->property("pos").toInt(), 0);
}

TEST_F(StoryTabViewTest, ASectionIsEditedInTheDialogAndSavedAsTyped)
{
    loadTab();
    ASSERT_TRUE(bodyShown());
    ASSERT_TRUE(click("storySection_1_edit"));
    QQuickItem* field = item("textInputField");
    ASSERT_TRUE(field && field->isVisible());
    EXPECT_EQ(field->property("text").toString(), "A hive");
    // The long run of letters has no place to wrap, and the space at the end would be lost if the
    // dialog trimmed its text.
    field->setProperty("text", QStringLiteral("Three hives and a long word: %1 ").arg(QString(200, 'z')));
    shoot("story_tab_section_dialog");
    ASSERT_TRUE(click("textInputConfirm"));
    ASSERT_TRUE(waitUntil([&] { return !savedProfiles.isEmpty(); }));
    EXPECT_EQ(QString::fromStdString(savedProfiles.last().value("my_goal", "")),
              QStringLiteral("Three hives and a long word: %1 ").arg(QString(200, 'z')));
    // A save sends the other sections along with the edited one, so an untouched section must
    // arrive unchanged and not empty.
    EXPECT_EQ(QString::fromStdString(savedProfiles.last().value("intro", "")), "I tend bees");
    EXPECT_TRUE(textOf("storySection_1_text").startsWith("Three hives"));
    shoot("story_tab_section_saved");

    // Cancelled: nothing is sent.
    ASSERT_TRUE(click("storySection_0_edit"));
    ASSERT_TRUE(click("textInputCancel"));
    harness->settle();
    // Still the one entry from the save above; a cancelled dialog that sent its text would make it
    // two.
    EXPECT_EQ(savedProfiles.size(), 1);
}

TEST_F(StoryTabViewTest, TheAvatarChangesThroughThePickerAndTheAddressTakesTheNewStamp)
{
    const QString picture = support.filePath("me.jpg");
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpegBytes(1000, 700, Qt::darkYellow));
    }
    // The picker is replaced by one that hands back this file at once, so the click on the avatar
    // needs no system dialog.
    account.plugins.mediaPicker->images = {picture};
    loadTab();
    ASSERT_TRUE(bodyShown());
    // Alice has no picture yet, so the circle shows the first letter of her nickname.
    EXPECT_EQ(textOf("storyAvatarLetter"), "A");
    clock.advance(5000);
    ASSERT_TRUE(click("storyAvatar"));
    // Two things have to happen: the server holds the uploaded picture and the controller has set
    // its stamp. Either may come first, so both are awaited before the address is read.
    ASSERT_TRUE(waitUntil([&] { return !stories.avatarOf("alice").isEmpty() && controller->avatarStamp() > 0; }));
    ASSERT_TRUE(waitUntil([&] { return AppPrefs::avatar() == stories.avatarOf("alice"); }));
    QQuickItem* avatar = item("storyAvatar");
    ASSERT_TRUE(avatar);
    const QString url = avatar->property("url").toString();
    EXPECT_TRUE(url.contains(stories.avatarOf("alice"))) << url.toStdString();
    // The stamp ends the address as a query, so a new stamp gives a new address and a picture held
    // under the old one is not shown again. With a stamp of 5 the address would end in "?t=5".
    EXPECT_TRUE(url.endsWith("?t=" + QString::number(controller->avatarStamp()))) << url.toStdString();
    // The new picture is fetched and drawn in the circle.
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem* circle = item("cachedAvatarCircle");
        return circle && circle->property("hasPicture").toBool();
    }));
    EXPECT_FALSE(shown("storyAvatarLetter"));
    shoot("story_tab_avatar");
}

TEST_F(StoryTabViewTest, AFailedFirstLoadShowsTheErrorViewAndRetryLoadsAgain)
{
    // Set before the page loads, so the very first profile request fails and there is no earlier
    // data to fall back on.
    profileReply = StandinReply::withStatus(500);
    loadTab();
    ASSERT_TRUE(waitUntil([&] { return shown("storyErrorView"); }));
    EXPECT_FALSE(textOf("storyErrorMessage").isEmpty());
    shoot("story_tab_error");
    // From here the servlet answers from the records again, so the retry can succeed.
    profileReply.reset();
    // Counted before the click, so the comparison at the end proves that the retry itself asked
    // for the stories, however many requests came before.
    const int loads = storyLoads();
    ASSERT_TRUE(click("storyErrorRetry"));
    ASSERT_TRUE(bodyShown());
    EXPECT_GT(storyLoads(), loads);
}

TEST_F(StoryTabViewTest, TheProfileLinkOpensTheEditorAndATrueResultReloads)
{
    loadTab();
    ASSERT_TRUE(bodyShown());
    // The first load has to be counted before the editor opens; otherwise a late first request
    // could pass for the reload.
    ASSERT_TRUE(waitUntil([&] { return storyLoads() == 1; }));
    ASSERT_TRUE(click("storyProfileEdit"));
    ASSERT_TRUE(stackStill("desktopPaneNavigator"));
    QQuickItem* editor = topOf("desktopPaneNavigator");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->objectName(), "editUserInfoPage");
    // Calls the page's QML function by name with true as its result, as if the editor had saved.
    // QML functions take their arguments as QVariant, hence the double wrapping.
    QMetaObject::invokeMethod(editor, "close", Q_ARG(QVariant, QVariant(true)));
    ASSERT_TRUE(waitUntil([&] { return storyLoads() == 2; }));
}

TEST_F(StoryTabViewTest, ThePaneSwitchesEditorsWithoutSavingAndMovesTheHighlight)
{
    loadPane();
    ASSERT_TRUE(bodyShown());
    EXPECT_FALSE(shown("storyAppBar")) << "the pane's root page has no app bar";
    // The width the list has before any drag; the splitter test counts its own numbers from here.
    EXPECT_EQ(listWidth(), 210);
    ASSERT_TRUE(click("storyEntry_goal"));
    ASSERT_TRUE(stackStill("storyPaneNavigator"));
    EXPECT_EQ(textOf("storySectionTitle"), AppStrings::myGoal());
    EXPECT_EQ(textOf("storySectionField"), "A hive");
    // Every line of the field stands at 1.6 times its natural height.
    item("storySectionField")->setProperty("text", QStringLiteral("never\nsaved"));
    // The text document behind the QML field is the place where line heights can be read; the item
    // itself has no property for them.
    const QTextDocument* document =
        item("storySectionField")->property("textDocument").value<QQuickTextDocument*>()->textDocument();
    // The line break splits the text into two blocks, so the loop also covers a block that came
    // into being after the field was first filled.
    ASSERT_EQ(document->blockCount(), 2);
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        EXPECT_EQ(b.blockFormat().lineHeightType(), QTextBlockFormat::ProportionalHeight);
        // With the proportional type the height is a percentage, so 160 means 1.6 times.
        EXPECT_EQ(b.blockFormat().lineHeight(), 160);
    }
    shoot("story_pane_goal_lines");
    item("storySectionField")->setProperty("text", QStringLiteral("never saved"));
    shoot("story_pane_goal");

    // Leaves the goal editor with changed text in it. The switch has to drop that text without a
    // question, a request or a change in the controller, which the checks below confirm one by
    // one.
    ASSERT_TRUE(click("storyEntry_who"));
    ASSERT_TRUE(stackStill("storyPaneNavigator"));
    EXPECT_EQ(textOf("storySectionTitle"), AppStrings::whoAmI());
    EXPECT_EQ(textOf("storySectionField"), "I tend bees");
    EXPECT_EQ(pane()->selectedKey(), "who");
    EXPECT_TRUE(item("storyEntryLabel_who")->property("font").value<QFont>().bold());
    EXPECT_FALSE(item("storyEntryLabel_goal")->property("font").value<QFont>().bold());
    EXPECT_TRUE(savedProfiles.isEmpty());
    EXPECT_EQ(controller->info().myGoal, "A hive");
    shoot("story_pane_who");

    // Saved: trimmed, the editor closes, the highlight goes and the member loads again.
    const int loads = storyLoads();
    // The pane's editor trims, unlike the dialog on the phone tab, which keeps the spaces as
    // typed: here "  Beekeeper  " is stored as "Beekeeper".
    item("storySectionField")->setProperty("text", QStringLiteral("  Beekeeper  "));
    ASSERT_TRUE(click("storySectionSave"));
    // The key is emptied when the editor closes, so this wait also covers the save request before
    // it.
    ASSERT_TRUE(waitUntil([&] { return pane()->selectedKey().isEmpty(); }));
    EXPECT_EQ(controller->info().intro, "Beekeeper");
    ASSERT_TRUE(waitUntil([&] { return storyLoads() == loads + 1; }));
    EXPECT_EQ(topOf("storyPaneNavigator")->objectName(), "storyPage");
}

TEST_F(StoryTabViewTest, ClosingTheStoryListReloadsAndClosingAnUnsavedEditorDoesNot)
{
    loadPane();
    ASSERT_TRUE(bodyShown());
    ASSERT_TRUE(waitUntil([&] { return storyLoads() == 1; }));
    ASSERT_TRUE(click("storyEntry_story"));
    ASSERT_TRUE(stackStill("storyPaneNavigator"));
    QQuickItem* list = topOf("storyPaneNavigator");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->objectName(), "storyListPage");
    EXPECT_EQ(list->property("username").toString(), "alice");
    EXPECT_EQ(list->property("pos").toInt(), 0);
    // Back from the list, as its own back action does.
    QQuickItem* navigator = item("storyPaneNavigator");
    // Runs pop() in the navigator's own QML context, where the name resolves as it does in its own
    // code.
    QQmlExpression back(qmlContext(navigator), navigator, QStringLiteral("pop()"));
    back.evaluate();
    // Errors are known only after evaluate(); without this check a failed call would show up
    // merely as a reload that never comes.
    ASSERT_FALSE(back.hasError()) << back.error().toString().toStdString();
    ASSERT_TRUE(waitUntil([&] { return storyLoads() == 2; }));
    EXPECT_EQ(pane()->selectedKey(), "");

    ASSERT_TRUE(click("storyEntry_mission"));
    ASSERT_TRUE(stackStill("storyPaneNavigator"));
    EXPECT_EQ(textOf("storySectionTitle"), AppStrings::missionShort());
    ASSERT_TRUE(click("storySectionBack"));
    ASSERT_TRUE(stackStill("storyPaneNavigator"));
    EXPECT_EQ(pane()->selectedKey(), "");
    // The condition is never true, so this simply lets events run for 200 ms. An unwanted reload
    // would reach the server in that time; the result is ignored on purpose.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(storyLoads(), 2);
}

TEST_F(StoryTabViewTest, TheSplitterDragsTheListWithinItsLimitsAndTheWindowNarrowsItForShowing)
{
    loadPane();
    ASSERT_TRUE(bodyShown());
    // Opens an editor first, so the last check can show that neither dragging nor resizing the
    // window replaces the page.
    ASSERT_TRUE(click("storyEntry_profile"));
    ASSERT_TRUE(stackStill("storyPaneNavigator"));
    EXPECT_EQ(topOf("storyPaneNavigator")->objectName(), "editUserInfoPage");
    dragSplitter(100);
    // 210 + 100 = 310, inside the limits, so the list follows the mouse exactly.
    EXPECT_EQ(listWidth(), 310);
    dragSplitter(300);
    // 310 + 300 would be 610; the list stops at its upper limit of 420.
    EXPECT_EQ(listWidth(), 420);
    shoot("story_pane_wide");
    // A narrower window while the editor is open: shown narrower, stored as dragged.
    harness->window()->resize(900, 800);
    harness->settle();
    // At 900 pixels the list gives way to the page beside it: 412 for the list leaves 488 for the
    // rest.
    EXPECT_EQ(listWidth(), 412);
    shoot("story_pane_narrow");
    harness->window()->resize(1280, 800);
    harness->settle();
    // Back at 420 without a drag, which shows that the narrow window had not overwritten the
    // dragged width.
    EXPECT_EQ(listWidth(), 420);
    dragSplitter(-400);
    // 420 - 400 would be 20; the list stops at its lower limit of 150.
    EXPECT_EQ(listWidth(), 150);
    EXPECT_EQ(topOf("storyPaneNavigator")->objectName(), "editUserInfoPage");
}

// The rule under each profile row shows on a screen of one pixel per point (half a pixel once fell between two
// pixel rows and was never drawn).
TEST(StoryInfoTableView, EveryRowHasAVisibleRuleBelowIt)
{
    // Uses its own small harness with no wiring installed, as the table is given its rows
    // directly.
    QmlHarness harness(QSize(400, 300));
    QQuickItem* table = harness.loadQml(R"(
import QtQuick
import Marlowfen
StoryInfoTable {
    width: 400
    rows: [{ label: "Nickname", value: "Alice" }, { label: "Level", value: "3" }, { label: "City", value: "" }]
})");
    ASSERT_NE(table, nullptr);
    harness.settle();
    const QImage shot = harness.grab();
    ASSERT_FALSE(shot.isNull());
    // The grabbed image is in device pixels while the layout is in points, so positions are
    // multiplied by this ratio.
    const qreal ratio = shot.devicePixelRatio();
    // Below the label, 40 points in, in the last pixel row of rows 0 and 1: darker than the white table.
    for (int row = 0; row < 2; ++row) {
        // Rows are 50 points high. At ratio 1 the last pixel rows are 49 and 99, at ratio 2 they
        // are 99 and 199.
        const int y = qRound((50 * (row + 1)) * ratio) - 1;
        EXPECT_LT(qGray(shot.pixel(qRound(40 * ratio), y)), 250) << "no rule under row " << row;
        // Six points higher, at y = 43 for row 0 at ratio 1, the table must be pure white;
        // otherwise a grey background could pass for the rule.
        EXPECT_EQ(qGray(shot.pixel(qRound(40 * ratio), y - qRound(6 * ratio))), 255) << "the row itself stays white";
    }
}
