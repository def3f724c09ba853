/*
 * Loads the list, editor and happiness test pages in a test window, works them with mouse and key
 * events, and checks both what is shown and what the server model holds afterwards. SetUp stores
 * the account, language and server host and installs the page services on the engine, which has to
 * happen before a page is loaded. The helpers find items by name and settle the window after
 * acting, so bindings are up to date for the next check. Saves and page loads finish later, so
 * tests wait for their effect.
 */
#include "core/storage/app_prefs.h"
#include "core/widgets/app_toast.h"
#include "features/abo/abo_controller.h"
#include "features/abo/abo_list_page_state.h"
#include "features/abo/happy_test_state.h"
#include "features/main/app_wiring.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/dialog_look.h"
#include "support/qml_harness.h"
#include "support/standin_abo_model.h"
#include "support/standin_server.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Pads to three digits, "note 001" to "note 119", so that text order equals number order.
QStringList numberedNotes(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("note %1").arg(i + 1, 3, 10, QLatin1Char('0'));
    return out;
}

struct AboPagesViewTest : ::testing::Test {
    FakeClock clock{1'714'700'000'000};
    AccountFixture account;
    StandinServer server;
    StandinAboModel model{server};
    std::unique_ptr<AboController> controller = std::make_unique<AboController>();
    // Declared last and so destroyed first: the window and its pages go before the controller and
    // server they use.
    QmlHarness harness;

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        account.setAccount(QStringLiteral("me"));
        // The tests compare visible texts, so the language must be fixed before a page is loaded.
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))));
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
        AppWiring wiring;
        wiring.abo = AboPageServices::forApp(controller.get());
        // Has to come before the first loadType, since the pages get their services through this
        // engine.
        AppWiring::install(harness.engine(), wiring);
    }

    QQuickItem* any(const QString& name) { return harness.findAnywhere(name); }
    bool shown(const QString& name) { return QmlHarness::isVisible(any(name)); }
    QString textOf(const QString& name) { return QmlHarness::textOf(any(name)); }
    // Returns whether the click could be made, so callers assert it; a missing item then fails at
    // the click and not at a later check.
    bool click(const QString& name)
    {
        const bool done = harness.clickItem(any(name));
        harness.settle();
        return done;
    }
    // Sends one key press and release per character to the window, so the text passes through
    // focus and input checks as real typing does. It adds to what the field holds. A failed ASSERT
    // leaves only this helper, not the calling test.
    void typeInto(const QString& name, const QString& text)
    {
        QQuickItem* item = any(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        item->forceActiveFocus();
        for (const QChar c : text) {
            // The character travels in the event's text; the key code is left unknown, so letters,
            // digits and blanks take the same path.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(harness.window(), &press);
            QCoreApplication::sendEvent(harness.window(), &release);
        }
        harness.settle();
    }
    QString toastText() const { return QmlHarness::toastText(); }
    QQuickItem* openList(const QString& plate, const QString& user = {}, bool embedded = false)
    {
        QVariantMap properties{{"plate", QVariant::fromValue(AboPlate::byKey(plate))}, {"embedded", embedded}};
        // Without a user the property is left unset, so the page shows the account's own plate.
        if (!user.isEmpty())
            properties.insert("username", user);
        QQuickItem* page = harness.loadType(QStringLiteral("AboListPage"), properties);
        EXPECT_NE(page, nullptr);
        // The first page of rows arrives from the server, so counts and titles are read only after
        // loading has ended.
        EXPECT_TRUE(waitUntil([&] { return !page->property("state").value<AboListPageState*>()->loading(); }));
        harness.settle();
        return page;
    }
    // A long press, made quick so the test does not wait for it.
    void longPress(const QString& name)
    {
        // Rows are built after the data has loaded, so the row may not exist yet.
        ASSERT_TRUE(waitUntil([&] { return any(name) != nullptr; })) << name.toStdString();
        QQuickItem* area = any(name);
        // Must be set before the press, because the hold is timed from there.
        area->setProperty("pressAndHoldInterval", 1);
        const QPoint centre = area->mapToScene(QPointF(area->width() / 2, area->height() / 2)).toPoint();
        QTest::mousePress(harness.window(), Qt::LeftButton, {}, centre);
        QTest::qWait(0);
        // The result is ignored on purpose: where multi-select is not allowed the bar does not
        // come, the wait runs out after 500 ms and the caller checks the state.
        waitUntil([&] { return shown(QStringLiteral("aboListMultiBar")); }, 500);
        // Released only after the wait, as an early release would make this a plain click.
        QTest::mouseRelease(harness.window(), Qt::LeftButton, {}, centre);
        harness.settle();
    }
};

TEST_F(AboPagesViewTest, TheListPagesSearchesSelectsAndCrossesOut)
{
    // 119 numbered notes and one more make 120, enough for two full pages of 50 and a rest.
    QStringList notes = numberedNotes(119);
    notes.prepend(QStringLiteral("Goal setting"));
    model.addNotes("me", "Abo12", notes);
    QQuickItem* page = openList("Abo12");
    auto* state = page->property("state").value<AboListPageState*>();
    EXPECT_EQ(textOf("aboListTitle"), "Daily Action");
    // The count is of rows loaded so far, 50 of the 120, and grows to 100 with the second page.
    EXPECT_EQ(textOf("aboListCount"), "[ 50 ]");
    EXPECT_TRUE(shown("aboListAdd"));
    EXPECT_FALSE(harness.grabTo(QStringLiteral("abo-list-page1")).isEmpty());

    // Scrolled near the end, the next page comes.
    auto* list = harness.findAs<QQuickItem>(QStringLiteral("aboList"));
    ASSERT_NE(list, nullptr);
    // Content height less the visible height is the bottom of the list, which is where the next
    // page is asked for.
    list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
    ASSERT_TRUE(waitUntil([&] { return state->rows()->count() == 100 && !state->loading(); }));
    EXPECT_EQ(state->pageCounter(), 2);
    harness.settle();
    EXPECT_EQ(textOf("aboListCount"), "[ 100 ]");

    // Search: case matters.
    ASSERT_TRUE(click("aboListSearch"));
    ASSERT_TRUE(shown("textInputField"));
    EXPECT_FALSE(harness.grabTo(QStringLiteral("abo-list-search")).isEmpty());
    // The one near match is "Goal setting" with a capital, so this finds nothing.
    typeInto("textInputField", "goal");
    ASSERT_TRUE(click("textInputConfirm"));
    EXPECT_EQ(toastText(), "Not found");
    ASSERT_TRUE(click("aboListSearch"));
    // A piece from the middle, blank included: the search matches inside the text, not just at its
    // start.
    typeInto("textInputField", "al s");
    ASSERT_TRUE(click("textInputConfirm"));
    // "Goal setting" sorts first: the list goes back to its top.
    ASSERT_TRUE(waitUntil([&] { return list->property("contentY").toReal() <= list->property("originY").toReal(); }));

    // Long press, select, Cross Out.
    longPress("aboRowArea_0");
    ASSERT_TRUE(state->multiSelect());
    EXPECT_TRUE(shown("aboListCrossOut"));
    ASSERT_TRUE(click("aboRowCheck_1"));
    ASSERT_TRUE(click("aboRowCheck_2"));
    // The long press on row 0 opens multi-select without picking that row; otherwise this would be
    // 3.
    EXPECT_EQ(state->selection().size(), 2);
    EXPECT_FALSE(harness.grabTo(QStringLiteral("abo-list-multiselect")).isEmpty());
    ASSERT_TRUE(click("aboListCrossOut"));
    ASSERT_TRUE(shown("aboCrossOutConfirm"));
    expectAppDialogLook(harness, nullptr, any("aboCrossOutText"), any("aboCrossOutCancel"), any("aboCrossOutConfirm"));
    EXPECT_LT(any("aboCrossOutConfirm")->mapToScene({0, 0}).x(), any("aboCrossOutDelete")->mapToScene({0, 0}).x());
    EXPECT_FALSE(harness.grabTo(QStringLiteral("abo-list-crossout-dialog")).isEmpty());
    ASSERT_TRUE(click("aboCrossOutConfirm"));
    // Multi-select ends once the cross-out has gone through, so the server's notes are read after
    // that.
    ASSERT_TRUE(waitUntil([&] { return !state->multiSelect(); }));
    // Crossing out moves notes: two arrive in Results and Abo12 drops from 120 to 118.
    EXPECT_EQ(model.notes("me", "Results").size(), 2);
    EXPECT_EQ(model.notes("me", "Abo12").size(), 118);

    // The menu: eight entries, the plate on show disabled.
    ASSERT_TRUE(click("aboListMenu"));
    ASSERT_TRUE(waitUntil([&] { return shown("aboMenu_wisdom"); }));
    harness.settle();
    EXPECT_FALSE(any("aboMenu_abo12")->isEnabled());
    EXPECT_TRUE(any("aboMenu_goal")->isEnabled());
    // The "story" entry belongs to another member's menu and is missing from one's own.
    EXPECT_EQ(any("aboMenu_story"), nullptr);
    EXPECT_FALSE(harness.grabTo(QStringLiteral("abo-list-menu")).isEmpty());
}

TEST_F(AboPagesViewTest, StruckThroughRowsAndResultsOrigins)
{
    model.addNotes("me", "Results", {"done goal", "done wisdom"});
    // Taken for the item ids the server gave; saving with those ids below changes the two notes
    // instead of adding more.
    QList<StandinAboModel::Note> stored = model.notes("me", "Results");
    // The stand-in takes `come` from a save; seed the origins by saving them through the controller.
    for (int i = 0; i < 2; ++i) {
        AboItem item;
        item.itemId = stored[i].itemId;
        item.username = "me";
        item.content = stored[i].content;
        item.come = i == 0 ? "Goal" : "Wisdom";
        ASSERT_TRUE(runVoidTask(controller->saveItem("Results", item)));
    }
    // Finished items are kept as a list of ids under a key made of user and plate. It is written
    // before the page opens and holds only the first id, so only row 0 is struck through.
    ASSERT_TRUE(
        runVoidTask(AppPrefs::setValue("abo_finished_me_Results", QStringLiteral("[%1]").arg(stored[0].itemId))));
    // Embedded in the home page's pane: the 48 px header instead of the top bar.
    openList("Results", {}, true);
    harness.settle();
    EXPECT_FALSE(shown("aboListFullHeader"));
    ASSERT_TRUE(shown("aboListEmbeddedHeader"));
    EXPECT_EQ(any("aboListEmbeddedHeader")->height(), 48);
    EXPECT_EQ(textOf("aboListEmbeddedTitle"), "Results");
    EXPECT_EQ(textOf("aboListEmbeddedCount"), "[ 2 ]");
    // The rows are built on the list's next polish, after the page has loaded.
    ASSERT_TRUE(waitUntil([&] { return any("aboRowText_0") && any("aboRowText_1"); }));
    EXPECT_TRUE(any("aboRowText_0")->property("font").value<QFont>().strikeOut());
    EXPECT_FALSE(any("aboRowText_1")->property("font").value<QFont>().strikeOut());
    EXPECT_TRUE(shown("aboRowOrigin_0"));
    // The second note was saved with Wisdom as its origin, which picks this icon.
    EXPECT_TRUE(any("aboRowOrigin_1")->property("source").toString().endsWith("sub_bar_wisdom.png"));
    EXPECT_FALSE(harness.grabTo(QStringLiteral("abo-list-results")).isEmpty());
}

TEST_F(AboPagesViewTest, AnotherMembersPlateWithoutTheRightHasNoAddAndNoMultiSelect)
{
    model.addNotes("bob", "Goal", {"bob's goal"});
    // "bob" is not the logged-in account "me", so the page counts as viewing another member, and
    // no right to add has been given.
    QQuickItem* page = openList("Goal", "bob");
    auto* state = page->property("state").value<AboListPageState*>();
    ASSERT_EQ(state->rows()->count(), 1);
    EXPECT_TRUE(state->viewingOther());
    EXPECT_FALSE(shown("aboListAdd"));
    // The row takes the press, but the bar stays away, so the helper uses its whole wait.
    longPress("aboRowArea_0");
    EXPECT_FALSE(state->multiSelect());
    EXPECT_FALSE(harness.grabTo(QStringLiteral("abo-list-other")).isEmpty());
}

TEST_F(AboPagesViewTest, AnEmptyPlateHintsAtAddOnlyWhereTheAddButtonIs)
{
    QQuickItem* page = openList("Goal", "bob");
    ASSERT_TRUE(shown("aboListEmptyText"));
    EXPECT_FALSE(shown("aboListAdd"));
    EXPECT_EQ(textOf("aboListEmptyText"), "No content");
    EXPECT_FALSE(harness.grabTo(QStringLiteral("abo-list-other-empty")).isEmpty());
    // Once the check lets the viewer add, the button and its hint show together.
    page->property("state").value<AboListPageState*>()->setAddAllowed(true);
    harness.settle();
    EXPECT_EQ(textOf("aboListEmptyText"), "No content, tap + to add");

    // One's own plate needs no permission answer: button and hint are there straight away.
    openList("Goal");
    EXPECT_TRUE(shown("aboListAdd"));
    EXPECT_EQ(textOf("aboListEmptyText"), "No content, tap + to add");
    // The language is changed before the next page is loaded, so that page is built with the
    // Chinese texts.
    ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("zh"))));
    openList("Goal", "bob");
    EXPECT_EQ(textOf("aboListEmptyText"), "暂无内容");
}

TEST_F(AboPagesViewTest, TheEditorTakesEnterOnceAndSaves)
{
    // An item without a value means a new note, hence the title "Add Goal".
    QQuickItem* page = harness.loadType(
        QStringLiteral("AboEditPage"), {{"plate", QVariant::fromValue(AboPlate::byKey("Goal"))}, {"item", QVariant()}});
    ASSERT_NE(page, nullptr);
    harness.settle();
    EXPECT_EQ(textOf("aboEditTitle"), "Add Goal");
    typeInto("aboEditField", "first");
    // Enter is judged by the project clock. The first one, after 1000 ms, makes a line break; the
    // second comes 50 ms later and is dropped, so the text has one break and not two.
    clock.advance(1000);
    QTest::keyClick(harness.window(), Qt::Key_Return);
    clock.advance(50);
    QTest::keyClick(harness.window(), Qt::Key_Return);
    typeInto("aboEditField", "second");
    EXPECT_EQ(textOf("aboEditField"), "first\nsecond");
    EXPECT_FALSE(harness.grabTo(QStringLiteral("abo-edit-typed")).isEmpty());
    ASSERT_TRUE(click("aboEditSave"));
    ASSERT_TRUE(waitUntil([&] { return model.notes("me", "Goal").size() == 1; }));
    EXPECT_EQ(model.notes("me", "Goal").front().content, "first\nsecond");
}

TEST_F(AboPagesViewTest, TheHappinessTestsThreeSteps)
{
    QQuickItem* page = harness.loadType(QStringLiteral("HappyTestPage"));
    ASSERT_NE(page, nullptr);
    auto* state = page->property("state").value<HappyTestState*>();
    harness.settle();
    EXPECT_EQ(textOf("happyTitle"), "Meaning & Efficiency");
    EXPECT_FALSE(shown("happyBack"));
    EXPECT_FALSE(harness.grabTo(QStringLiteral("happy-step0")).isEmpty());
    QQuickItem* strip = any("happyStrip");
    // The steps lie side by side in a strip that slides left by one page width per step: step 1
    // rests at minus one width. Clicks and typing wait for it to arrive, as a moving field could
    // be missed.
    const auto arrived = [&] { return waitUntil([&] { return strip->x() == -state->step() * page->width(); }); };
    ASSERT_TRUE(click("happyNext0"));
    ASSERT_EQ(state->step(), 1);
    ASSERT_TRUE(arrived());

    // 30 + 30 + 20 + 10 + 5 + 4 = 99, one short of the total that lets the test go on.
    const QStringList values{"30", "30", "20", "10", "5", "4"};
    for (int i = 0; i < 6; ++i)
        typeInto(QStringLiteral("happyImportance_%1").arg(i), values[i]);
    EXPECT_EQ(textOf("happyTotal"), "99%");
    ASSERT_TRUE(click("happyNext1"));
    EXPECT_EQ(toastText(), "Six plates must total 100%");
    EXPECT_FALSE(harness.grabTo(QStringLiteral("happy-step1")).isEmpty());
    // Letters never enter a field.
    typeInto("happyImportance_5", "x");
    EXPECT_EQ(textOf("happyImportance_5"), "4");
    // Typing adds to the field, so the old 4 is cleared first; 5 in its place brings the total to
    // 100.
    any("happyImportance_5")->setProperty("text", "");
    typeInto("happyImportance_5", "5");
    EXPECT_EQ(textOf("happyTotal"), "100%");
    ASSERT_TRUE(click("happyNext1"));
    ASSERT_EQ(state->step(), 2);
    ASSERT_TRUE(arrived());
    EXPECT_TRUE(shown("happyBack"));

    // Scores are set on the state directly, 60 to 65 for the six plates; this test does not work
    // their controls.
    for (int i = 0; i < 6; ++i)
        state->setScore(i, 60 + i);
    state->setMeaning(70);
    ASSERT_TRUE(click("happySubmit"));
    // The result text stays empty until the save has been answered, and then must equal the value
    // the server stored.
    ASSERT_TRUE(waitUntil([&] { return !textOf("happyResult").isEmpty(); }));
    EXPECT_EQ(textOf("happyResult"), model.happyTests("me").front().value);
    harness.settle();
    EXPECT_FALSE(harness.grabTo(QStringLiteral("happy-step2")).isEmpty());
    ASSERT_TRUE(click("happyBack"));
    EXPECT_EQ(state->step(), 1);
}

} // namespace
