/*
 * Drives the state objects behind the story pages (the desktop pane, the section editor and the
 * tab) through their public calls and checks what they show and signal. They all work on the one
 * controller of the fixture, so a save or load made through one object can be read back from
 * controller->info(), and loading another member there changes what the tab shows. Saves and loads
 * are tasks run to their end, while effects that arrive later are awaited with waitUntil. Where a
 * test needs a loaded record, it loads it before editing.
 */
#include "features/story/story_desktop_pane_state.h"
#include "features/story/story_section_edit_state.h"
#include "features/story/story_tab_state.h"

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"

#include "story_tab_fixture.h"

#include "support/pause_gate.h"

#include <QImage>
#include <QSignalSpy>

namespace {

using Field = StoryController::StorySectionField;

struct StoryPageStatesTest : StoryTabFixture {
    // Gives an empty string when nothing was signalled, so a missing toast fails the comparison
    // instead of reading past an empty spy.
    QString lastToast(QSignalSpy& spy) const { return spy.isEmpty() ? QString() : spy.last().first().toString(); }
};

// One window width with the room left beside the rail and the widest list allowed there. Both rows
// imply a rail of 68: 1280 - 1212 and 900 - 832.
struct WidthCase {
    qreal window;
    qreal available;
    qreal maxWidth;
};

} // namespace

TEST_F(StoryPageStatesTest, ThePaneListStartsAt210AndFollowsTheWindowWithoutLosingItsWidth)
{
    StoryDesktopPaneState pane(services());
    SplitPaneState& split = *pane.split();
    // At 1280 the limit is 420. At 900 it falls to 412, which leaves 420 of the 832 for the page
    // beside the list.
    for (const WidthCase& c : {WidthCase{1280, 1212, 420}, WidthCase{900, 832, 412}}) {
        split.setWindowWidth(c.window);
        EXPECT_EQ(c.window - DesktopLayout::kRailWidth, c.available);
        EXPECT_EQ(split.maxWidth(), c.maxWidth) << c.window;
    }
    split.setWindowWidth(1280);
    EXPECT_EQ(split.shownWidth(), 210);
    // The argument is a distance, not a width: 210 + 500 would be 710, and the limit of 420 is
    // what gets stored. Narrowing the window then cuts the shown width to 412 but leaves the
    // stored 420, which is why widening the window brings 420 back.
    split.drag(500);
    EXPECT_EQ(split.storedWidth(), 420);
    split.setWindowWidth(900);
    EXPECT_EQ(split.shownWidth(), 412);
    EXPECT_EQ(split.storedWidth(), 420);
    split.setWindowWidth(1280);
    EXPECT_EQ(split.shownWidth(), 420);
    // 420 - 1000 is far below zero, so the lower bound of 150 applies.
    split.drag(-1000);
    EXPECT_EQ(split.shownWidth(), 150);
}

TEST_F(StoryPageStatesTest, EntriesOpenTheirPagesAndTheSameEntryTwiceOpensNothing)
{
    StoryDesktopPaneState pane(services());
    QStringList keys;
    for (const QVariant& e : pane.entries())
        keys << e.toMap().value("key").toString();
    EXPECT_EQ(keys, QStringList({"story", "who", "goal", "mission", "profile"}));

    const QVariantMap list = pane.pageOf("story");
    EXPECT_EQ(list.value("page"), "StoryListPage");
    EXPECT_EQ(list.value("properties").toMap(), QVariantMap({{"username", "alice"}, {"pos", 0}}));
    const QVariantMap mission = pane.pageOf("mission");
    EXPECT_EQ(mission.value("page"), "StorySectionEditPage");
    EXPECT_EQ(mission.value("properties").toMap(),
              QVariantMap({{"field", int(Field::supportMission)}, {"title", AppStrings::missionShort()}}));
    EXPECT_EQ(pane.pageOf("profile").value("page"), "EditUserInfoPage");
    // A key that is no entry falls back to the profile page rather than giving an empty map.
    EXPECT_EQ(pane.pageOf("anything").value("page"), "EditUserInfoPage");

    // open() returns the number of the new opening, counted from 1, or 0 when the entry is already
    // selected. The second call must leave the counter at 1, since a caller can take a changed
    // counter as a page to show.
    EXPECT_EQ(pane.open("goal"), 1);
    EXPECT_EQ(pane.open("goal"), 0);
    EXPECT_EQ(pane.selectedKey(), "goal");
    EXPECT_EQ(pane.openCounter(), 1);
}

// pageClosed() takes the number that open() returned and the result of the page. Here goal is 1
// and who is 2, so closing 1 is stale and is ignored even though its result is true.
TEST_F(StoryPageStatesTest, OnlyTheNewestOpeningsCloseClearsTheHighlightAndReloads)
{
    StoryDesktopPaneState pane(services());
    const int goal = pane.open("goal");
    const int who = pane.open("who");
    // The goal editor popped by the later opening: nothing happens.
    pane.pageClosed(goal, true);
    EXPECT_EQ(pane.selectedKey(), "who");
    // The intro editor closed without saving: the highlight goes, nothing loads.
    pane.pageClosed(who, QVariant());
    EXPECT_EQ(pane.selectedKey(), "");
    // The condition is never met, so this spends the full 100 ms and gives an unwanted load time
    // to show up before the count is read.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(storyLoads(), 0);

    // A saved editor reloads.
    pane.pageClosed(pane.open("mission"), true);
    ASSERT_TRUE(waitUntil([&] { return storyLoads() == 1; }));
    // The story list reloads however it closed.
    pane.pageClosed(pane.open("story"), QVariant());
    ASSERT_TRUE(waitUntil([&] { return storyLoads() == 2; }));
    EXPECT_EQ(controller->username(), "alice");
}

TEST_F(StoryPageStatesTest, TheSectionEditorSavesTheTrimmedTextWithTheOtherSectionsAsTheyStand)
{
    // The editor takes its initial text and the untouched sections from the controller, so the
    // record has to be there before setField().
    ASSERT_TRUE(runVoidTask(controller->load("alice")));
    StorySectionEditState editor(services());
    editor.setField(int(Field::myGoal));
    EXPECT_EQ(editor.initialText(), "A hive");
    QSignalSpy closed(&editor, &StorySectionEditState::closeRequested);
    ASSERT_TRUE(runVoidTask(editor.saveTask("  Two hives \n")));
    ASSERT_EQ(closed.size(), 1);
    EXPECT_TRUE(closed.first().first().toBool());
    EXPECT_EQ(controller->info().myGoal, "Two hives");
    EXPECT_EQ(controller->info().intro, "I tend bees");
    // The controller's own record already holds the new text when the task ends, but the request
    // may reach the server later, so its arrival is awaited.
    ASSERT_TRUE(waitUntil([&] { return !savedProfiles.isEmpty(); }));
    EXPECT_EQ(savedProfiles.last().value("my_goal", ""), "Two hives");

    // Blanks only: an empty section, saved and closed like any other.
    StorySectionEditState again(services());
    again.setField(int(Field::myGoal));
    QSignalSpy closedAgain(&again, &StorySectionEditState::closeRequested);
    ASSERT_TRUE(runVoidTask(again.saveTask("   ")));
    EXPECT_EQ(closedAgain.size(), 1);
    EXPECT_EQ(controller->info().myGoal, "");
}

TEST_F(StoryPageStatesTest, ARefusedSectionKeepsTheEditorOpenWithTheReason)
{
    ASSERT_TRUE(runVoidTask(controller->load("alice")));
    StorySectionEditState editor(services());
    editor.setField(int(Field::intro));
    QSignalSpy closed(&editor, &StorySectionEditState::closeRequested);
    QSignalSpy toasts(&editor, &StorySectionEditState::toastRequested);
    // The text holds a sequence reserved by the record format. The refusal must come without
    // closeRequested, with saving() back to false so the member can try again, and with the stored
    // intro untouched.
    ASSERT_TRUE(runVoidTask(editor.saveTask("bees§§wasps")));
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_FALSE(editor.saving());
    EXPECT_EQ(lastToast(toasts), AppStrings::saveFail(AppStrings::tvJsonReservedText()));
    EXPECT_EQ(controller->info().intro, "I tend bees");
}

TEST_F(StoryPageStatesTest, TheTabSavesASectionAsTypedAndReportsARefusal)
{
    StoryTabState tab(services());
    QSignalSpy toasts(&tab, &StoryTabState::toastRequested);
    QSignalSpy asked(&tab, &StoryTabState::sectionEditRequested);
    tab.start();
    // The member's own record must be in before a section is edited, because the request signal
    // carries the current text along with the title and the length limit.
    ASSERT_TRUE(loadedOwn());
    tab.editSection(int(Field::intro));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().value(1).toString(), AppStrings::whoAmI());
    EXPECT_EQ(asked.first().value(2).toString(), "I tend bees");
    EXPECT_EQ(asked.first().value(3).toInt(), 500);

    // One blank and 499 letters make exactly the 500 allowed. Trimming would leave 499, so the
    // comparison below also proves that the tab keeps the blank, unlike the section editor.
    const QString longText = QString(" ") + QString(499, QChar('b'));
    ASSERT_TRUE(runVoidTask(tab.saveSectionTask(int(Field::intro), longText)));
    EXPECT_EQ(tab.intro(), longText) << "saved as typed, blanks included";
    EXPECT_EQ(tab.myGoal(), "A hive");
    EXPECT_TRUE(toasts.isEmpty());

    ASSERT_TRUE(runVoidTask(tab.saveSectionTask(int(Field::myGoal), "卐")));
    EXPECT_EQ(lastToast(toasts), AppStrings::saveFail(AppStrings::tvJsonReservedText()));
    EXPECT_EQ(tab.myGoal(), "A hive");
}

TEST_F(StoryPageStatesTest, TheTabNeverShowsAnotherMemberAndLoadsItsOwnWhenShown)
{
    StoryTabState tab(services());
    tab.start();
    ASSERT_TRUE(loadedOwn());
    EXPECT_EQ(tab.letter(), "A");
    EXPECT_EQ(tab.points(), 12);
    // The controller now holds bob's record. The tab must treat that as not loaded and show blanks
    // and "?" until activate() fetches alice's again.
    ASSERT_TRUE(runVoidTask(controller->load("bob")));
    EXPECT_TRUE(tab.loading());
    EXPECT_EQ(tab.intro(), "");
    EXPECT_EQ(tab.letter(), "?");
    tab.activate();
    ASSERT_TRUE(waitUntil([&] { return !tab.loading(); }));
    EXPECT_EQ(tab.intro(), "I tend bees");
    // The table is computed for alice's record and shown at once.
    ASSERT_TRUE(waitUntil([&] { return tab.rowsReady(); }));
    EXPECT_EQ(tab.rows().size(), StoryInfoRows::kCount);
    EXPECT_EQ(tab.rows().first().value, "Alice");
    EXPECT_EQ(tab.rows()[9].value, "310");
}

TEST_F(StoryPageStatesTest, NoMemberRecordShowsAQuestionMarkAndNoPoints)
{
    // Set before start(), so that the first load already meets the failure.
    profileReply = StandinReply::withStatus(500);
    StoryTabState tab(services());
    tab.start();
    ASSERT_TRUE(waitUntil([&] { return !tab.loading(); }));
    EXPECT_TRUE(tab.failed());
    EXPECT_FALSE(tab.errorText().isEmpty());
    EXPECT_EQ(tab.letter(), "?");
    EXPECT_EQ(tab.points(), 0);
    EXPECT_EQ(tab.avatarUrl(), "");
}

// One run of the avatar change: what the picker gives, what the server answers, and what must
// follow.
struct AvatarCase {
    const char* name;
    QString picked;                     // "" the member cancels
    std::optional<StandinReply> answer; // none: the stand-in stores it
    QString toast;                      // "" none
    bool stored;                        // the avatar preference changes
};

TEST_F(StoryPageStatesTest, TheAvatarChangeUploadsTheShrunkPictureAndTellsTheMember)
{
    const QString picture = support.filePath("pick.jpg");
    {
        // At 1600 by 1200 the picture exceeds the 800 limit, so a correct upload measures 800 by
        // 600 and an unshrunk one is noticed.
        QImage image(1600, 1200, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        ASSERT_TRUE(image.save(picture, "JPEG", 95));
    }
    // The last case is the subtle one: the server reports success with an empty path, so the
    // member is told it worked while the old preference stays.
    const QList<AvatarCase> cases = {
        {"cancelled", "", std::nullopt, "", false},
        {"uploaded", picture, std::nullopt, AppStrings::avatarUpdated(), true},
        {"refused", picture, StandinReply::withStatus(500), "Avatar upload failed: ", false},
        {"empty path", picture, StandinReply::text(TvJson::encode(json{{"result", "true"}, {"avatar", ""}}).toUtf8()),
         AppStrings::avatarUpdated(), false},
    };
    for (const AvatarCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Preferences outlive a pass of the loop, so each case starts again from the same old
        // path. Otherwise the path stored by "uploaded" would make the later comparisons wrong.
        runVoidTask(AppPrefs::setAvatar("old/avatar.jpg"));
        StoryTabState tab(services());
        tab.start();
        ASSERT_TRUE(loadedOwn());
        account.plugins.mediaPicker->images = c.picked.isEmpty() ? QStringList() : QStringList{c.picked};
        // The lambda refers to the case of this pass, and the next pass replaces it with its own.
        stories.uploadReply = [&c](const StandinRequest&) { return c.answer; };
        QSignalSpy toasts(&tab, &StoryTabState::toastRequested);
        const qint64 stampBefore = controller->avatarStamp();
        // The fake clock has to move, or a stamp taken from it could equal stampBefore and the
        // greater-than check below would fail.
        clock.advance(1000);
        ASSERT_TRUE(runVoidTask(tab.changeAvatarTask()));
        EXPECT_EQ(account.plugins.mediaPicker->lastMaxWidth, 800);
        EXPECT_EQ(account.plugins.mediaPicker->lastQuality, 88);
        // The count of one catches a message whose prefix was added twice. The start is compared
        // rather than the whole, because a refusal goes on with its reason.
        if (c.toast.isEmpty())
            EXPECT_TRUE(toasts.isEmpty());
        else
            EXPECT_TRUE(lastToast(toasts).startsWith(c.toast) && lastToast(toasts).count(c.toast) == 1)
                << lastToast(toasts).toStdString();
        EXPECT_EQ(AppPrefs::avatar() != "old/avatar.jpg", c.stored) << AppPrefs::avatar().toStdString();
        if (c.stored) {
            EXPECT_EQ(AppPrefs::avatar(), stories.avatarOf("alice"));
            EXPECT_GT(controller->avatarStamp(), stampBefore);
            // The stamp is part of the address, so a new picture gets a new URL even if its path
            // were the same.
            EXPECT_TRUE(tab.avatarUrl().endsWith("?t=" + QString::number(controller->avatarStamp())))
                << tab.avatarUrl().toStdString();
            // Shrunk to 800 pixels on its longer side before it left.
            const QImage sent = QImage::fromData(stories.picture(AppPrefs::avatar()));
            EXPECT_EQ(std::max(sent.width(), sent.height()), 800);
        }
    }
}
