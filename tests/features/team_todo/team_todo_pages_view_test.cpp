// The team todo pages offscreen: team list with its menu and share dialogs, the todo list's search, and the editor
// read-only and editable; screenshots go to the test output folder.

#include "core/widgets/app_toast.h"
#include "features/contacts/contact_dao.h"
#include "features/contacts/user_dao.h"
#include "features/main/app_wiring.h"
#include "features/team_todo/team_todo_page_services.h"

#include "support/qml_harness.h"

#include "team_todo_fixture.h"

#include <QKeyEvent>
#include <QTest>

namespace {

// Every helper below takes an item's name and looks the item up anew through the harness. The
// tests can therefore keep using them after a dialog has closed or another page has been loaded,
// where a kept pointer could be stale.
struct TeamTodoPagesViewTest : TeamTodoFixture {
    QmlHarness harness;

    void SetUp() override
    {
        // The base set-up has to come first, as the lines after it work on the model and the
        // controller that the base holds.
        TeamTodoFixture::SetUp();
        model.push = nullptr;
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))));
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kNickname), QStringLiteral("Me"))));
        AppWiring wiring;
        // The pages get their services from this wiring, built on the very controller that the
        // tests query. It is installed on the engine before a test calls loadType, so a page finds
        // it as soon as it is created.
        wiring.teamTodo = TeamTodoPageServices::forApp(controller.get());
        AppWiring::install(harness.engine(), wiring);
    }
    void TearDown() override
    {
        // Both DAOs are process-wide instances, so they are closed after each test instead of
        // staying open into the next one.
        runVoidTask(UserDao::instance().close());
        runVoidTask(ContactDao::instance().close());
    }

    // A failed ASSERT_TRUE in here leaves only this function. The failure is recorded, but the
    // calling test runs on.
    static void saveMember(const char* username, const char* nickname, qint64 roleId = 3)
    {
        User user;
        user.username = QString::fromLatin1(username);
        user.nickname = QString::fromLatin1(nickname);
        user.roleid = roleId;
        ASSERT_TRUE(runVoidTask(UserDao::instance().saveUser(user)));
    }

    QQuickItem* any(const QString& name) { return harness.findAnywhere(name); }
    bool shown(const QString& name) { return QmlHarness::isVisible(any(name)); }
    // The lookup is repeated on every try for up to five seconds, so this also finds an item that
    // QML creates late, such as an entry of a menu that has just been opened.
    bool appears(const QString& name)
    {
        return waitUntil([&] { return shown(name); }, 5000);
    }
    QString textOf(const QString& name) { return QmlHarness::textOf(any(name)); }
    // Waits for the item before clicking it and gives false if it has not shown up within the time
    // of appears(). The settle() afterwards lets the page work through the click, so a caller can
    // go straight on to what the click brings about.
    bool click(const QString& name)
    {
        if (!appears(name))
            return false;
        const bool done = harness.clickItem(any(name));
        harness.settle();
        return done;
    }
    // Sends each character to the window as a press and a release that carry only text, with no
    // real key code. The window passes them to the item with active focus, so callers must focus
    // the field first. Line breaks are typed with Key_Return instead.
    void type(const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(harness.window(), &press);
            QCoreApplication::sendEvent(harness.window(), &release);
        }
        harness.settle();
    }
    QString toastText() const { return QmlHarness::toastText(); }
    // Gives a copy of the team as the controller holds it now. An unknown id gives a default
    // record, so a condition that waits on one of its fields simply stays false until the team is
    // there.
    TTDTeam heldTeam(qint64 teamId) const
    {
        for (const TTDTeam& t : controller->teams()) {
            if (t.teamId == teamId)
                return t;
        }
        return {};
    }
};

TEST_F(TeamTodoPagesViewTest, TheTeamListWithItsMenuAndShareDialogs)
{
    saveMember("me", "Me", 10); // an administrator passes every team todo check
    saveMember("bob", "Bob");
    saveMember("carol", "Carol");
    ASSERT_TRUE(runVoidTask(ContactDao::instance().open()));
    Room room;
    room.roomName = QStringLiteral("walkers_group");
    room.chatType = 1;
    room.nickname = QStringLiteral("Walkers");
    room.whos = QStringLiteral("me");
    ASSERT_TRUE(runVoidTask(ContactDao::instance().saveRoom(room)));
    const qint64 home = model.addTeam("Home", "me", "me,bob");
    model.addTodo(home, "milk", "bob");
    model.addTeam("Solo", "me");
    const qint64 gone = model.addTeam("Trip", "bob", "bob,me");

    QQuickItem* page = harness.loadType(QStringLiteral("TeamTodoPage"), {{"embedded", false}});
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return controller->teams().size() == 3 && controller->hasFetchedTodos(home); }));
    // Deleting only marks the team. It keeps its row and still counts, hence "[ 3 ]" below, until
    // Clear takes it out near the end of the test.
    ASSERT_TRUE(runVoidTask(controller->deleteTeam(heldTeam(gone))));
    harness.settle();
    ASSERT_TRUE(appears("teamRow_2"));
    EXPECT_EQ(textOf("teamTodoCount"), "[ 3 ]");
    EXPECT_EQ(textOf("teamRowName_0"), "Home");
    EXPECT_TRUE(textOf("teamRowSubtitle_0").startsWith("Update by Me ")) << textOf("teamRowSubtitle_0").toStdString();
    EXPECT_EQ(textOf("teamRowSubtitle_1"), "No todo");
    EXPECT_TRUE(textOf("teamRowSubtitle_2").endsWith("  Clear"));
    ASSERT_TRUE(appears("teamTodoAdd")) << "the administrator may add";
    harness.grabTo(QStringLiteral("ttd-team-list"));

    ASSERT_TRUE(click("teamRowMore_0"));
    ASSERT_TRUE(appears("ttdMenu_share_group"));
    for (const char* key : {"ttdMenu_info", "ttdMenu_rename", "ttdMenu_del", "ttdMenu_share_user"})
        EXPECT_TRUE(shown(key)) << key;
    harness.grabTo(QStringLiteral("ttd-team-menu"));

    ASSERT_TRUE(click("ttdMenu_share_user"));
    ASSERT_TRUE(appears("ttdShareRow_1"));
    EXPECT_FALSE(shown("ttdShareRow_2")) << "the creator is not offered";
    // The order of Bob and Carol is not assumed. Carol's row is read from the first label, and 1 -
    // carol is then Bob's: with Carol in row 0, Bob is in row 1.
    const int carol = textOf("ttdShareLabel_0") == "Carol" ? 0 : 1;
    EXPECT_EQ(textOf(QStringLiteral("ttdShareLabel_%1").arg(1 - carol)), "Bob");
    EXPECT_TRUE(any(QStringLiteral("ttdShareTick_%1").arg(1 - carol))->property("checked").toBool())
        << "bob starts ticked";
    EXPECT_FALSE(any(QStringLiteral("ttdShareTick_%1").arg(carol))->property("checked").toBool());
    harness.grabTo(QStringLiteral("ttd-share-users"));
    ASSERT_TRUE(click(QStringLiteral("ttdShareRow_%1").arg(carol)));
    ASSERT_TRUE(click("ttdShareOk"));
    // The saved text lists the ticked users in row order with the creator last, so Carol in row 0
    // gives "carol,bob,me". The creator stays in it although the dialog has no row for him.
    ASSERT_TRUE(waitUntil([&] { return heldTeam(home).shareUser == (carol == 0 ? "carol,bob,me" : "bob,carol,me"); }))
        << heldTeam(home).shareUser.toStdString();

    ASSERT_TRUE(click("teamRowMore_0"));
    ASSERT_TRUE(click("ttdMenu_share_group"));
    ASSERT_TRUE(appears("ttdShareRow_0"));
    harness.grabTo(QStringLiteral("ttd-share-groups"));
    // Here the tick box itself is clicked, while the user dialog was ticked by clicking the row.
    // Both ways have to work.
    ASSERT_TRUE(click("ttdShareTick_0"));
    ASSERT_TRUE(click("ttdShareOk"));
    ASSERT_TRUE(waitUntil([&] { return heldTeam(home).shareGroup == "walkers_group"; }));

    // The deleted team's menu: Info and Clear.
    ASSERT_TRUE(click("teamRowMore_2"));
    ASSERT_TRUE(appears("ttdMenu_clear"));
    EXPECT_FALSE(shown("ttdMenu_rename"));
    ASSERT_TRUE(click("ttdMenu_clear"));
    // Clear asks for confirmation first; only after the OK does the list go from three teams to
    // two.
    ASSERT_TRUE(click("ttdAlertOk"));
    ASSERT_TRUE(waitUntil([&] { return controller->teams().size() == 2; }));

    ASSERT_TRUE(click("teamTodoAdd"));
    ASSERT_TRUE(appears("textInputField"));
    any("textInputField")->forceActiveFocus();
    type(QStringLiteral("Garden"));
    ASSERT_TRUE(click("textInputConfirm"));
    ASSERT_TRUE(waitUntil([&] { return controller->teams().size() == 3; }));
    EXPECT_EQ(controller->teams()[0].teamName, "Garden");
}

TEST_F(TeamTodoPagesViewTest, TheTodoListSearchStopsAtTheEndOfTheList)
{
    const qint64 team = model.addTeam("Home", "me");
    // The number is padded to two digits, "item 01" to "item 20", so that text order equals number
    // order. Unpadded, "item 19" would sort before "item 2" and no longer be near the end.
    for (int i = 1; i <= 20; ++i)
        model.addTodo(team, QStringLiteral("item %1").arg(i, 2, 10, QLatin1Char('0')), "me");
    TTDTeam record;
    record.teamId = team;
    record.teamName = QStringLiteral("Home");
    QQuickItem* page =
        harness.loadType(QStringLiteral("TeamTodoTodoPage"), {{"teamId", team}, {"team", QVariant::fromValue(record)}});
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return controller->hasFetchedTodos(team); }));
    ASSERT_TRUE(appears("todoRow_0"));
    EXPECT_EQ(textOf("teamTodoTodoTitle"), "Home");
    EXPECT_EQ(textOf("teamTodoTodoCount"), "[ 20 ]");
    EXPECT_EQ(any("todoRow_0")->height(), 70);

    ASSERT_TRUE(click("teamTodoTodoSearch"));
    ASSERT_TRUE(appears("textInputField"));
    any("textInputField")->forceActiveFocus();
    type(QStringLiteral("item 19"));
    ASSERT_TRUE(click("textInputConfirm"));
    QQuickItem* list = any("teamTodoTodoList");
    // The largest contentY at which the list is still filled to its bottom edge. With 1400 of
    // content and a view 600 high that is 800 past originY. It is computed anew on each call
    // because a ListView may correct originY and contentHeight while it creates rows.
    const auto lastOffset = [list] {
        return list->property("originY").toReal() + list->property("contentHeight").toReal() - list->height();
    };
    // Makes sure the case is the intended one: "item 19" has index 18 and starts at 18 * 70 =
    // 1260. With the last offset below that, the row cannot reach the top of the view, and the
    // list has to stop at its end.
    ASSERT_LT(lastOffset(), 18 * 70) << "the hit is among the last rows";
    ASSERT_TRUE(waitUntil([&] { return qAbs(list->property("contentY").toReal() - lastOffset()) < 0.5; }, 3000))
        << list->property("contentY").toReal() << " of " << lastOffset();
    harness.grabTo(QStringLiteral("ttd-todo-search"));
}

TEST_F(TeamTodoPagesViewTest, TheEditorReadOnlyThenEditable)
{
    const qint64 team = model.addTeam("Home", "me");
    const qint64 done = model.addTodo(team, "finished thing", "me");
    const qint64 open = model.addTodo(team, "open thing", "me");
    loadTodos(team);
    ASSERT_TRUE(runVoidTask(controller->finishTodo(team, *todoWithId(team, done))));

    QQuickItem* viewer = harness.loadType(QStringLiteral("TeamTodoEditPage"),
                                          {{"teamId", team}, {"todo", QVariant::fromValue(*todoWithId(team, done))}});
    ASSERT_NE(viewer, nullptr);
    harness.settle();
    EXPECT_EQ(textOf("teamTodoEditTitle"), "View todo");
    EXPECT_FALSE(shown("teamTodoEditSave"));
    EXPECT_TRUE(any("teamTodoEditField")->property("readOnly").toBool());
    ASSERT_TRUE(waitUntil([&] { return toastText() == "[Done] Read-only"; }));
    // The field gets the focus so that the Return key really reaches it. An unchanged text then
    // shows that the key was refused, not that it went elsewhere.
    any("teamTodoEditField")->forceActiveFocus();
    QTest::keyClick(harness.window(), Qt::Key_Return);
    EXPECT_EQ(textOf("teamTodoEditField"), "finished thing");
    harness.grabTo(QStringLiteral("ttd-editor-readonly"));

    QQuickItem* editor = harness.loadType(QStringLiteral("TeamTodoEditPage"),
                                          {{"teamId", team}, {"todo", QVariant::fromValue(*todoWithId(team, open))}});
    ASSERT_NE(editor, nullptr);
    harness.settle();
    EXPECT_EQ(textOf("teamTodoEditTitle"), "Edit Todo");
    ASSERT_TRUE(shown("teamTodoEditSave"));
    QQuickItem* field = any("teamTodoEditField");
    field->forceActiveFocus();
    // The cursor goes to the end first, as the line break and the typed text go in wherever it
    // stands.
    field->setProperty("cursorPosition", field->property("length"));
    clock.advance(1000);
    QTest::keyClick(harness.window(), Qt::Key_Return);
    type(QStringLiteral("second line"));
    EXPECT_EQ(textOf("teamTodoEditField"), "open thing\nsecond line");
    harness.grabTo(QStringLiteral("ttd-editor-editable"));
    ASSERT_TRUE(click("teamTodoEditSave"));
    ASSERT_TRUE(waitUntil([&] { return todoWithId(team, open)->content == "open thing\nsecond line"; }));
}

} // namespace

// Without the add permission there is no + to point at: the empty list says only "No content".
TEST_F(TeamTodoPagesViewTest, TheEmptyListNamesTheAddButtonOnlyWhenItShows)
{
    // The default role 3 is what withholds the add button here; with role 10 the first test sees
    // it.
    saveMember("me", "Me");
    QQuickItem* page = harness.loadType(QStringLiteral("TeamTodoPage"), {{"embedded", false}});
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !controller->loading(); }));
    ASSERT_TRUE(appears("teamTodoEmpty"));
    harness.settle();
    EXPECT_FALSE(shown("teamTodoAdd"));
    EXPECT_EQ(textOf("teamTodoEmpty"), "No content");
    harness.grabTo(QStringLiteral("ttd-team-list-empty-no-add"));
}
