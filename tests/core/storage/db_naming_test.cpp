/*
 * Checks how a database file name is built from the stored country and user name, and which user
 * names may become part of one. The name is worked out from the preferences at the time of the
 * call, so changing them is enough to change the result.
 */
#include "core/storage/db_naming.h"

#include "support/account_fixture.h"

#include <gtest/gtest.h>

TEST(DbNamingTest, NamesFilesFromRegionAndUserAtTheMomentOfUse)
{
    AccountFixture fixture;
    struct Case {
        QVariant country; // invalid: none stored
        QString user;
        QString expected;
    };
    // A missing country gives the same prefix as China. An empty user leaves two underscores in a
    // row, as in skelby__chat.db.
    const std::vector<Case> cases{
        {"China", "alice", "tavenor_alice_chat.db"},
        {"Overseas", "alice", "skelby_alice_chat.db"},
        {QVariant(), "alice", "tavenor_alice_chat.db"},
        {"Overseas", "", "skelby__chat.db"},
    };
    for (const Case& c : cases) {
        runVoidTask(AppPrefs::setValue(AppPrefs::kUserName, c.user));
        if (c.country.isValid())
            runVoidTask(AppPrefs::setValue(AppPrefs::kCountry, c.country));
        else
            runVoidTask(AppPrefs::remove(AppPrefs::kCountry));
        EXPECT_EQ(DbNaming::file("chat.db"), c.expected) << c.expected.toStdString();
    }
    // The last case left Overseas and an empty user stored, and these two calls read that state.
    EXPECT_EQ(DbNaming::accountPrefix(), "skelby_");
    EXPECT_EQ(DbNaming::serverPrefix(), "skelby");
}

TEST(DbNamingTest, OnlyNamesThatStayInTheFolderAreSafe)
{
    // Device names are refused in upper or lower case and with an extension, as in NUL.txt.
    // CONSOLE merely begins like one, and in my.con the device name is the extension, so both
    // pass.
    const std::vector<std::pair<QString, bool>> cases{
        {"alice", true},
        {"", true},
        {"张三.li", true},
        {"a/b", false},
        {"..", false},
        {"a..b", false},
        {"a\\b", false},
        {QString("a\nb"), false},
        {QString("a") + QChar(0) + "b", false},
        {QString("a\x7f"), false},
        // Names Windows reads as something else.
        {"a:b", false},
        {"x*y", false},
        {"q?", false},
        {"say\"hi\"", false},
        {"<a>", false},
        {"a|b", false},
        {"CON", false},
        {"con", false},
        {"NUL.txt", false},
        {"Com1", false},
        {"lpt9.db", false},
        {"AUX", false},
        {"PRN.a.b", false},
        {"CONSOLE", true},
        {"COM0", true},
        {"my.con", true},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(DbNaming::isSafeUserName(name), safe) << name.toStdString();
}
