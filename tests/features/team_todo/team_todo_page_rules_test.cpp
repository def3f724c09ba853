// The team todo pages' decisions as tables: names, titles, row looks, menus, share lists, read-only rule.

#include "core/storage/app_prefs.h"
#include "features/team_todo/team_todo_edit_state.h"
#include "features/team_todo/team_todo_names.h"
#include "features/team_todo/team_todo_page_state.h"
#include "features/team_todo/team_todo_todo_page_state.h"

#include "support/account_fixture.h"
#include "support/run_task.h"

#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

// Expected icons are compared as full addresses, so the tables below list only the file names.
const QString kAssets = QStringLiteral("qrc:/qt/qml/Marlowfen/assets/ui/");

struct TeamTodoPageRulesTest : ::testing::Test {
    AccountFixture account;

    void SetUp() override
    {
        account.setAccount(QStringLiteral("me"));
        // The expected titles and notices are English, so the language must not depend on the
        // machine.
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))));
        // The blanks around the name are there to be trimmed: it has to show as "Myself".
        setPref(AppPrefs::kNickname, QStringLiteral("  Myself "));
    }
    static void setPref(const char* key, const QVariant& value)
    {
        // Waits until the value is written, so a rule called on the next line already reads it.
        runVoidTask(AppPrefs::setValue(QString::fromLatin1(key), value));
    }
    // Keeps the order of the entries, so comparing the keys also checks the order of a menu.
    static QStringList keys(const QVariantList& entries)
    {
        QStringList out;
        for (const QVariant& e : entries)
            out << e.toMap().value("key").toString();
        return out;
    }
};

TeamTodoNames namesWithFriends()
{
    // Stands for the member cache. It knows "me" and "fred" too, so a test can tell whether the
    // own nickname and the friend's name really win over it. The blanks around the names test the
    // trimming.
    TeamTodoNames names([](const QString& user) -> std::optional<QString> {
        if (user == u"bob" || user == u"me" || user == u"fred")
            return QStringLiteral(" Cached %1 ").arg(user);
        if (user == u"blank")
            return QStringLiteral("   ");
        return std::nullopt;
    });
    Friend fred;
    fred.friendUser = QStringLiteral("fred");
    fred.friendName = QStringLiteral("Freddy");
    // A friend with a user name only, and absent from the member cache as well, so nothing but the
    // user name is left to show.
    Friend nameless;
    nameless.friendUser = QStringLiteral("nameless");
    names.setFriends({fred, nameless});
    return names;
}

TEST_F(TeamTodoPageRulesTest, NicknamesFollowTheirOrder)
{
    const TeamTodoNames names = namesWithFriends();
    const std::vector<std::pair<QString, QString>> cases{
        {"", ""},
        {"me", "Myself"},          // the own nickname wins over the member cache
        {"fred", "Freddy"},        // a friend's name wins over the member cache
        {"nameless", "nameless"},  // a friend without a name keeps the user name
        {"bob", "Cached bob"},     // then the member cache, trimmed
        {"blank", "blank"},        // a blank cached nickname is none
        {"stranger", "stranger"}}; // else the user name
    for (const auto& [user, shown] : cases)
        EXPECT_EQ(names.nicknameOf(user), shown) << user.toStdString();

    setPref(AppPrefs::kNickname, QStringLiteral("  "));
    // The nickname is read at each call, since names was built before the change. The member cache
    // holds "Cached me" but is not asked for the own name.
    EXPECT_EQ(names.nicknameOf("me"), "me") << "a blank own nickname falls back to the user name";
}

TEST_F(TeamTodoPageRulesTest, Truncate15CountsCodeUnitsAndNeverSplitsAPair)
{
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // two code units
    // The leading tab is dropped before counting, so 15 letters still fit, and a carriage return
    // is removed while the line feed stays. With 13 letters in front, the pair fills units 14 and
    // 15 and is kept.
    const std::vector<std::pair<QString, QString>> cases{
        {"\tabcdefghijklmnopqrst", "abcdefghijklmno"},
        {"abcdefghijklmno", "abcdefghijklmno"},
        {"ab\r\ncd", "ab\ncd"},
        {"abcdefghijklmn" + smile + "x", "abcdefghijklmn"}, // the pair would start at the 15th unit
        {"abcdefghijklm" + smile + "x", "abcdefghijklm" + smile},
        {"", ""}};
    for (const auto& [text, title] : cases)
        EXPECT_EQ(TeamTodoNames::truncate15(text), title) << text.toStdString();
}

TEST_F(TeamTodoPageRulesTest, TodoStyleFollowsTheFirstMatchingCase)
{
    const TeamTodoNames names = namesWithFriends();
    struct Case {
        const char* what;
        qint64 flag, state, read;
        QString openUser;
        QString icon, status, color;
        bool struck;
    };
    // editTime 0: the time text is empty.
    const std::vector<Case> cases{
        {"not synced wins over done", 1, 1, 1, "", "file_no_syn_icon.png", "Not synced", "black", false},
        {"done", 0, 1, 1, "bob", "file_complete_icon.png", "Done by Freddy ", "#8B4513", true},
        {"deleted", 0, 3, 0, "", "file_delete_icon.png", "Delete by Freddy ", "red", true},
        {"held open by another", 0, 0, 0, "bob,me", "file_busy_icon.png", "Open by Cached bob", "black", false},
        {"held open by me, unread", 0, 0, 0, "me,bob", "file_change_icon.png", "Update by Freddy ", "#4888F9", false},
        {"read", 0, 0, 1, "", "file_icon.png", "Update by Freddy ", "black", false}};
    for (const Case& c : cases) {
        TTDTodo todo;
        todo.flag = c.flag;
        todo.state = c.state;
        todo.read = c.read;
        todo.openUser = c.openUser;
        // The editor is fred, who is both a friend and cached, so "Freddy" in the texts shows that
        // the friend's name was used.
        todo.editUser = QStringLiteral("fred");
        const TodoRowLook look = TeamTodoTodoPageState::todoStyle(todo, names);
        EXPECT_EQ(look, (TodoRowLook{kAssets + c.icon, c.status, c.color, c.struck})) << c.what;
    }
}

TEST_F(TeamTodoPageRulesTest, TheItemMenuDependsOnStateCreatorAndRole)
{
    struct Case {
        const char* what;
        qint64 state;
        const char* creator;
        qint64 role;
        QStringList keys;
    };
    // Anyone may finish an open item, but only its creator or role 10 may delete it. A done item
    // loses "finish", and a deleted one offers "clear" in place of both.
    const std::vector<Case> cases{{"own open item", 0, "me", 3, {"info", "finish", "del"}},
                                  {"another's item", 0, "bob", 3, {"info", "finish"}},
                                  {"another's item, administrator", 0, "bob", 10, {"info", "finish", "del"}},
                                  {"own done item", 1, "me", 3, {"info", "del"}},
                                  {"another's done item", 1, "bob", 3, {"info"}},
                                  {"deleted item", 3, "me", 10, {"info", "clear"}}};
    for (const Case& c : cases) {
        setPref(AppPrefs::kRoleId, c.role);
        TTDTodo todo;
        todo.state = c.state;
        todo.createUser = QString::fromLatin1(c.creator);
        EXPECT_EQ(keys(TeamTodoTodoPageState::todoMore(todo)), c.keys) << c.what;
    }
}

TEST_F(TeamTodoPageRulesTest, SearchIsCaseSensitiveAndSeesEveryLine)
{
    QList<TTDTodo> todos;
    for (const char* content : {"Milk", "bread\nand milk", "eggs "}) {
        TTDTodo t;
        t.content = QString::fromUtf8(content);
        todos << t;
    }
    // "Milk" at index 0 differs in case, so the hit is index 1, where the word stands on the
    // second line.
    EXPECT_EQ(TeamTodoTodoPageState::searchHit(todos, "milk"), 1);
    EXPECT_EQ(TeamTodoTodoPageState::searchHit(todos, "Milk"), 0);
    EXPECT_EQ(TeamTodoTodoPageState::searchHit(todos, "s "), 2) << "blanks are searched for";
    // -1 means no hit; 0 is a valid index and must not be taken for "nothing found".
    EXPECT_EQ(TeamTodoTodoPageState::searchHit(todos, "MILK"), -1);
}

TEST_F(TeamTodoPageRulesTest, ShareListsKeepWhatTheDialogDidNotOffer)
{
    TTDTeam team;
    team.createUser = QStringLiteral("me");
    // Deliberately untidy: blanks around a name, an empty part, the creator in the middle, and
    // "gone", whom no dialog offers.
    team.shareUser = QStringLiteral(" bob ,me,,gone,carol");
    team.shareGroup = QStringLiteral("walkers,old_room");
    struct Case {
        const char* what;
        QStringList offered, ticked;
        QString shareUser;
    };
    // The result lists the ticked names in their order, then stored names the dialog did not
    // offer, then the creator. In "one added", dave is ticked, bob was offered but not ticked and
    // drops out, gone and carol were not offered and stay, and me comes last.
    const std::vector<Case> cases{{"unchanged", {"carol", "bob"}, {"carol", "bob"}, "carol,bob,gone,me"},
                                  {"nothing ticked", {"carol", "bob"}, {}, "gone,me"},
                                  {"one added", {"dave", "bob"}, {"dave"}, "dave,gone,carol,me"},
                                  {"nothing offered", {}, {}, "bob,gone,carol,me"}};
    for (const Case& c : cases)
        EXPECT_EQ(TeamTodoPageState::newShareUser(team, c.offered, c.ticked), c.shareUser) << c.what;

    // Groups follow the same rule without a creator at the end: walkers was offered and left
    // unticked, so it goes, while old_room was not offered and stays.
    EXPECT_EQ(TeamTodoPageState::newShareGroup(team, {"walkers", "runners"}, {"runners"}), "runners,old_room");
    // With every stored group offered and none ticked the list becomes empty, which a user list
    // with a creator never does here.
    EXPECT_EQ(TeamTodoPageState::newShareGroup(team, {"walkers", "old_room"}, {}), "");
}

TEST_F(TeamTodoPageRulesTest, TheEditorIsReadOnlyWhenDoneOrHeldByAnother)
{
    struct Case {
        const char* what;
        bool exists;
        qint64 state;
        QString openUser;
        bool readOnly;
        QString title, notice;
    };
    // Done is tested before the holder, so a done item is read-only even when the member holds it.
    // The holder is the first name in openUser, compared whole: "mee" is another user although it
    // begins with "me".
    const std::vector<Case> cases{{"new", false, 0, "", false, "New Todo", ""},
                                  {"done", true, 1, "me", true, "View todo", "[Done] Read-only"},
                                  {"free", true, 0, "", false, "Edit Todo", ""},
                                  {"held by me", true, 0, "me,bob", false, "Edit Todo", ""},
                                  {"held by another", true, 0, "bob,me", true, "View todo", "[Opened] Read-only"},
                                  {"held by a longer name", true, 0, "mee", true, "View todo", "[Opened] Read-only"}};
    for (const Case& c : cases) {
        std::optional<TTDTodo> todo;
        if (c.exists) {
            todo.emplace();
            todo->state = c.state;
            todo->openUser = c.openUser;
        }
        EXPECT_EQ(TeamTodoEditState::isReadOnly(todo, "me"), c.readOnly) << c.what;
        EXPECT_EQ(TeamTodoEditState::titleOf(todo, "me"), c.title) << c.what;
        EXPECT_EQ(TeamTodoEditState::readOnlyNotice(todo, "me"), c.notice) << c.what;
    }
}

} // namespace
