/*
 * Tests the way from a location string to a page, first in RouteTable alone and then through
 * AppRouter. RouteTable::match turns a location into a page name and a map of decoded arguments,
 * and a parameterised table pins both. RedirectTest sends locations through a router whose login
 * state comes from the test parameter and whose log lines are collected. The last test follows the
 * page stack and the emitted operations over a series of calls on one router.
 */
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "models/abo_plate.h"

#include <gtest/gtest.h>

namespace {

struct RouteCase {
    const char* location;
    const char* page;
    // The whole map is compared, so an absent key counts: /user-happy/bob has no chatName, while
    // /chat/team_group still carries an empty title.
    QVariantMap arguments;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the location for a
// failing case instead of the struct's raw bytes.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.location; }

class RouteTableTest : public ::testing::TestWithParam<RouteCase> {};

QVariantMap plateArgs(const QString& key, std::optional<QString> username = {})
{
    QVariantMap m{{QStringLiteral("plate"), QVariant::fromValue(AboPlate::byKey(key))},
                  {QStringLiteral("embedded"), false}};
    if (username)
        m.insert(QStringLiteral("username"), *username);
    return m;
}

} // namespace

// The table below fixes how loosely values are read. For otherLogin, "1" counts as true but "true"
// does not. A pos of "twelve" becomes 0, while -1 and 500 pass through without clamping.
// "a%2Fb%20c%26d" arrives as "a/b c&d", so an encoded slash does not split the path. Text that
// cannot be decoded, such as "100%" or "%FF%FE", arrives as written.
TEST_P(RouteTableTest, BuildsThePageWithItsArguments)
{
    const RouteCase& c = GetParam();
    const auto match = RouteTable::match(QString::fromUtf8(c.location));
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->page, QString::fromLatin1(c.page));
    EXPECT_EQ(match->arguments, c.arguments);
}

// Path and query values are decoded exactly once: "%2541" arrives as "%41", never as "A".
INSTANTIATE_TEST_SUITE_P(
    Routes, RouteTableTest,
    ::testing::Values(
        RouteCase{"/login", "LoginPage", {{"otherLogin", false}, {"locked", false}}},
        RouteCase{"/login?otherLogin=1", "LoginPage", {{"otherLogin", true}, {"locked", false}}},
        RouteCase{"/login?otherLogin=true&locked=1", "LoginPage", {{"otherLogin", false}, {"locked", true}}},
        RouteCase{"/", "MainShell", {}},
        RouteCase{"/chat/zhang%20san?nickname=%E5%BC%A0%E4%B8%89",
                  "ChatPage",
                  {{"chatName", "zhang san"}, {"title", QStringLiteral("张三")}, {"embedded", false}}},
        RouteCase{"/chat/team_group", "ChatPage", {{"chatName", "team_group"}, {"title", ""}, {"embedded", false}}},
        RouteCase{"/chat/a%2541b?nickname=x%2541",
                  "ChatPage",
                  {{"chatName", "a%41b"}, {"title", "x%41"}, {"embedded", false}}},
        RouteCase{"/chat/100%?nickname=50%", "ChatPage", {{"chatName", "100%"}, {"title", "50%"}, {"embedded", false}}},
        RouteCase{"/chat/%FF%FE", "ChatPage", {{"chatName", "%FF%FE"}, {"title", ""}, {"embedded", false}}},
        RouteCase{"/story-list/bob?pos=12", "StoryListPage", {{"username", "bob"}, {"pos", 12}}},
        RouteCase{"/story-list/bob?pos=twelve", "StoryListPage", {{"username", "bob"}, {"pos", 0}}},
        RouteCase{"/story-list/bob", "StoryListPage", {{"username", "bob"}, {"pos", 0}}},
        RouteCase{"/story-list/a%2Fb%20c%26d?pos=-1", "StoryListPage", {{"username", "a/b c&d"}, {"pos", -1}}},
        RouteCase{"/story-list/bob?pos=500", "StoryListPage", {{"username", "bob"}, {"pos", 500}}},
        RouteCase{
            "/user-happy/bob?chatName=g1_group", "UserHappyPage", {{"username", "bob"}, {"chatName", "g1_group"}}},
        RouteCase{"/user-happy/bob", "UserHappyPage", {{"username", "bob"}}},
        RouteCase{"/abo/Todo", "AboListPage", plateArgs("Todo")},
        RouteCase{"/abo/Mystery?username=li%20si", "AboListPage", plateArgs("Mystery", QStringLiteral("li si"))},
        RouteCase{"/user-info/bob?chatName=a%20b", "UserInfoPage", {{"username", "bob"}, {"chatName", "a b"}}},
        RouteCase{"/user-info/bob", "UserInfoPage", {{"username", "bob"}}},
        RouteCase{"/block-list", "BlockListPage", {}},
        RouteCase{"/room-info/x_center", "RoomInfoPage", {{"chatName", "x_center"}}}));

TEST(RouteTableTest, UnknownLocationsMatchNothing)
{
    EXPECT_FALSE(RouteTable::match(QStringLiteral("/nowhere")).has_value());
    // The chat name must be exactly one non-empty segment: an empty one and an extra one both
    // fail.
    EXPECT_FALSE(RouteTable::match(QStringLiteral("/chat/")).has_value());
    EXPECT_FALSE(RouteTable::match(QStringLiteral("/chat/a/b")).has_value());
}

TEST(RouteTableTest, PlatesAreFoundByExactKey)
{
    const AboPlate todo = AboPlate::byKey(QStringLiteral("Todo"));
    EXPECT_EQ(todo.zhTitle, QStringLiteral("日记"));
    EXPECT_TRUE(todo.canCrossOut);
    const AboPlate lower = AboPlate::byKey(QStringLiteral("todo"));
    EXPECT_EQ(lower.key, QStringLiteral("todo"));
    EXPECT_EQ(lower.zhTitle, QStringLiteral("todo"));
    EXPECT_FALSE(lower.canCrossOut);
}

TEST(RouteTableTest, SafeDecodeKeepsWhatItCannotDecode)
{
    EXPECT_EQ(RouteTable::safeDecode(std::nullopt), QString());
    EXPECT_EQ(RouteTable::safeDecode(QString()), QString());
    EXPECT_EQ(RouteTable::safeDecode(QStringLiteral("a%20b")), QStringLiteral("a b"));
    // A plus sign is not read as a space here, unlike in form encoding.
    EXPECT_EQ(RouteTable::safeDecode(QStringLiteral("a+b")), QStringLiteral("a+b"));
    EXPECT_EQ(RouteTable::safeDecode(QStringLiteral("%zz")), QStringLiteral("%zz"));
    // The escape is well formed, but byte C3 opens a two-byte UTF-8 sequence that never completes,
    // so the text is kept whole.
    EXPECT_EQ(RouteTable::safeDecode(QStringLiteral("%C3")), QStringLiteral("%C3"));
    EXPECT_EQ(RouteTable::safeDecode(QStringLiteral("%E4%BD%A0")), QStringLiteral("你"));
}

namespace {

struct RedirectCase {
    const char* location;
    bool logged;
    const char* landsAt; // the page shown
    const char* firstLine;
};

void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.location << (c.logged ? " logged" : " anonymous"); }

class RedirectTest : public ::testing::TestWithParam<RedirectCase> {
protected:
    QStringList lines;
    // Member order matters: the log callback appends to lines through this, so lines has to be
    // built before the router and destroyed after it.
    AppRouter router{{[] { return GetParam().logged; }, [this](const QString& line) { lines << line; }}};
};

} // namespace

TEST_P(RedirectTest, EveryNavigationPassesTheRuleAndLogsIt)
{
    const RedirectCase& c = GetParam();
    router.go(QString::fromUtf8(c.location));
    ASSERT_FALSE(lines.isEmpty());
    // Only the first line is compared, so further lines logged for a redirect's target would not
    // disturb the check.
    EXPECT_EQ(lines.first(), QString::fromUtf8(c.firstLine));
    ASSERT_EQ(router.depth(), 1);
    EXPECT_EQ(router.stack().first().match.page, QString::fromLatin1(c.landsAt));
}

// The logged loc is the still encoded path without its query: /chat/a%20b?nickname=x appears as
// /chat/a%20b. After the arrow comes the redirect target, or null where the navigation goes ahead.
// An unknown path also gives null and lands on NotFoundPage.
INSTANTIATE_TEST_SUITE_P(
    Redirects, RedirectTest,
    ::testing::Values(
        RedirectCase{"/", false, "LoginPage", "[Router] redirect loc=/ logged=false -> /login"},
        RedirectCase{"/chat/a%20b?nickname=x", false, "LoginPage",
                     "[Router] redirect loc=/chat/a%20b logged=false -> /login"},
        RedirectCase{"/login", false, "LoginPage", "[Router] redirect loc=/login logged=false -> null"},
        RedirectCase{"/login?otherLogin=1", true, "MainShell", "[Router] redirect loc=/login logged=true -> /"},
        RedirectCase{"/", true, "MainShell", "[Router] redirect loc=/ logged=true -> null"},
        RedirectCase{"/room-info/r_center", true, "RoomInfoPage",
                     "[Router] redirect loc=/room-info/r_center logged=true -> null"},
        RedirectCase{"/nowhere", true, "NotFoundPage", "[Router] redirect loc=/nowhere logged=true -> null"}));

TEST(AppRouterTest, PushReplaceAndPopKeepTheStack)
{
    // Captured by reference, so the router sees the change made further down.
    bool logged = true;
    AppRouter router({[&logged] { return logged; }, [](const QString&) {}});
    QList<AppRouter::Op> ops;
    auto c =
        QObject::connect(&router, &AppRouter::navigated, [&ops](AppRouter::Op op, const QVariantMap&) { ops << op; });

    router.go(QStringLiteral("/"));
    router.push(QStringLiteral("/chat/a"));
    // Swaps the top page only: the stack goes from "/", "/chat/a" to "/", "/user-info/b", and the
    // depth stays 2.
    router.replace(QStringLiteral("/user-info/b"));
    EXPECT_EQ(router.location(), QStringLiteral("/user-info/b"));
    EXPECT_EQ(router.depth(), 2);
    router.pop();
    router.pop(); // the first page stays
    EXPECT_EQ(router.location(), QStringLiteral("/"));
    // Five calls give four operations, because the second pop finds a single page and emits
    // nothing.
    EXPECT_EQ(ops, (QList<AppRouter::Op>{AppRouter::Op::ReplaceAll, AppRouter::Op::Push, AppRouter::Op::ReplaceTop,
                                         AppRouter::Op::Pop}));
    // A log-out: the next navigation lands on the login page whatever it asked for.
    logged = false;
    router.push(QStringLiteral("/chat/a"));
    EXPECT_EQ(router.stack().last().match.page, QStringLiteral("LoginPage"));
    QObject::disconnect(c);
}
