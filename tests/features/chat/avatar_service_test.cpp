#include "features/chat/avatar_service.h"

#include "core/state/user_avatar_bus.h"
#include "core/state/user_score_bus.h"
#include "core/storage/app_prefs.h"
#include "features/contacts/user_dao.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/standin_server.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The value of a task that must end.
template <typename T>
T valueOf(QCoro::Task<T> task)
{
    // runTask gives an empty optional when the task has not ended. T may be an optional itself,
    // and an empty one inside is a proper answer meaning that no member was found.
    std::optional<T> out = runTask(std::move(task));
    EXPECT_TRUE(out.has_value()) << "the task did not end";
    // A default value is returned after the failure is recorded, so the test can go on; T must
    // therefore be default constructible.
    return out ? *std::move(out) : T();
}

// Builds the server's JSON answer for one member. The nickname starts with "Nick", while store()
// writes "Stored", so a test can see where a record came from.
QByteArray member(const QString& name, const QString& avatar, int score = 3)
{
    return QStringLiteral(R"({"username":"%1","nickname":"Nick %1","avatar":"%2","score":%3})")
        .arg(name, avatar)
        .arg(score)
        .toUtf8();
}

// The service is new for each test and so starts with an empty memory, while UserDao and the buses
// are reached through shared instances.
struct AvatarServiceTest : ::testing::Test {
    FakeClock clock{1'700'000'000'000};
    AccountFixture account;
    StandinServer server;
    AvatarService service;

    // The account and the host have to be in place before a test makes its first look-up, which
    // may use the store and the server.
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        account.setAccount(QStringLiteral("me"));
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
    }
    // The store is a shared instance, so it is closed here, while the account fixture is still
    // alive; the members are destroyed after TearDown.
    void TearDown() override { runVoidTask(UserDao::instance().close()); }

    // Counts the requests for members and leaves out whatever else may reach the server.
    qsizetype memberCalls() const { return server.requestsTo(QStringLiteral("/plugins/SkelbyPlugin/user")).size(); }

    // Writes straight to the member store and past the service, whose memory knows nothing of the
    // member until it looks there.
    void store(const QString& name, const QString& avatar)
    {
        User user;
        user.username = name;
        user.nickname = QStringLiteral("Stored ") + name;
        user.avatar = avatar;
        ASSERT_TRUE(runVoidTask(UserDao::instance().saveUser(user)));
    }
};

} // namespace

// The five calls differ in kind but want the same member, so they must share the look-up already
// under way. The refresh that joins gets the member too, but does not publish the score of 42, as
// a refresh with its own request would.
TEST_F(AvatarServiceTest, CallersAskingAtOnceShareOneServerCall)
{
    server.onServlet(QStringLiteral("user"), [](const StandinRequest& request) {
        return StandinReply::json(member(request.queryValue(QStringLiteral("username")), "/a/ann.jpg", 42));
    });
    // All of them start before any answer: one look-up, one request.
    QCoro::Task<std::optional<User>> first = service.userOf(QStringLiteral("ann"));
    QCoro::Task<std::optional<User>> second = service.userOf(QStringLiteral("ann"));
    QCoro::Task<QString> avatar = service.userAvatarOf(QStringLiteral("ann"));
    QCoro::Task<QString> avatarAgain = service.userAvatarOf(QStringLiteral("ann"));
    QCoro::Task<std::optional<User>> refresh = service.refreshUser(QStringLiteral("ann"));

    // Waiting starts here, after all five tasks exist. Waiting for the first one earlier would let
    // it finish, and the others would find the member in memory instead of joining.
    const auto a = valueOf(std::move(first));
    const auto b = valueOf(std::move(second));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->nickname, "Nick ann");
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(valueOf(std::move(avatar)), "/a/ann.jpg");
    EXPECT_EQ(valueOf(std::move(avatarAgain)), "/a/ann.jpg");
    const auto joined = valueOf(std::move(refresh));
    ASSERT_TRUE(joined);
    EXPECT_EQ(memberCalls(), 1);
    EXPECT_EQ(server.lastRequest().queryValue(QStringLiteral("type")), "getUserFromWeb");
    EXPECT_FALSE(UserScoreBus::instance().scoreOf(QStringLiteral("ann"))) << "a joined refresh publishes nothing";

    // Remembered in memory and stored for the next run.
    EXPECT_EQ(service.cachedNickname(QStringLiteral("ann")), "Nick ann");
    EXPECT_EQ(valueOf(service.userOf(QStringLiteral("ann"))), a);
    const auto stored = runTask(UserDao::instance().getUser(QStringLiteral("ann")));
    // The outer optional says that the task ended and the inner one that the store has the member.
    // Both are checked before the value is used.
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->avatar, "/a/ann.jpg");
    // The second userOf() has been answered from memory, so the count has not moved.
    EXPECT_EQ(memberCalls(), 1);
}

TEST_F(AvatarServiceTest, TheMemberStoreAnswersBeforeTheServer)
{
    store(QStringLiteral("bob"), QStringLiteral("/b.jpg"));
    // This call reads the member store and keeps the member in memory. cachedNickname() below is
    // no task and can't wait for the store, so it depends on this having run first.
    EXPECT_EQ(valueOf(service.cachedAvatar(QStringLiteral("bob"))), "/b.jpg");
    EXPECT_EQ(service.cachedNickname(QStringLiteral("bob")), "Stored bob");
    EXPECT_EQ(valueOf(service.userAvatarOf(QStringLiteral("bob"))), "/b.jpg");
    // A member the store does not know gives an empty text instead of a request.
    EXPECT_EQ(valueOf(service.cachedAvatar(QStringLiteral("nobody"))), "");
    EXPECT_EQ(memberCalls(), 0) << "cachedAvatar never asks the server";
}

TEST_F(AvatarServiceTest, EmptyNamesTouchNothing)
{
    EXPECT_EQ(valueOf(service.userOf({})), std::optional<User>());
    EXPECT_EQ(valueOf(service.userAvatarOf({})), "");
    EXPECT_EQ(valueOf(service.cachedAvatar({})), "");
    EXPECT_EQ(valueOf(service.refreshUser({})), std::optional<User>());
    EXPECT_FALSE(service.cachedNickname({}));
    // This counts requests of every kind, not just those for members.
    EXPECT_EQ(server.requests().size(), 0);
}

TEST_F(AvatarServiceTest, AFailedLookUpMarksTheMemberMissingUntilARefreshFindsIt)
{
    // The first request fails and the second finds the member. Were the failure not remembered,
    // the second userOf() would use up the good answer and the checks for a missing member would
    // fail.
    server.onServlet(QStringLiteral("user"),
                     sequence({StandinReply::withStatus(502), StandinReply::json(member("cat", "/c.jpg", 9))}));
    EXPECT_EQ(valueOf(service.userOf(QStringLiteral("cat"))), std::optional<User>());
    EXPECT_EQ(valueOf(service.userOf(QStringLiteral("cat"))), std::optional<User>());
    EXPECT_EQ(valueOf(service.userAvatarOf(QStringLiteral("cat"))), "");
    EXPECT_EQ(memberCalls(), 1) << "a missing member is not asked for again";

    // A refresh ignores the missing mark and asks again. It makes its own request, so the score of
    // 9 is published, and the member it finds replaces the mark for the look-ups that follow.
    const auto refreshed = valueOf(service.refreshUser(QStringLiteral("cat")));
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(UserScoreBus::instance().scoreOf(QStringLiteral("cat")), 9);
    EXPECT_EQ(valueOf(service.userAvatarOf(QStringLiteral("cat"))), "/c.jpg");
    EXPECT_EQ(memberCalls(), 2);
}

TEST_F(AvatarServiceTest, AFailedRefreshFallsBackToTheStore)
{
    store(QStringLiteral("dan"), QStringLiteral("/d.jpg"));
    server.onServlet(QStringLiteral("user"), [](const StandinRequest&) { return StandinReply::withStatus(502); });
    // The request fails, but the caller still gets the stored member and not an empty result.
    const auto user = valueOf(service.refreshUser(QStringLiteral("dan")));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->avatar, "/d.jpg");
}

// Both replies arrive properly but hold no member. Unlike the 502 above, they leave no missing
// mark, so the second look-up asks again and the count is 2.
TEST_F(AvatarServiceTest, AnAnswerWithoutAMemberIsNotRemembered)
{
    server.onServlet(QStringLiteral("user"), sequence({StandinReply::json("[]"), StandinReply::text("plain words")}));
    EXPECT_EQ(valueOf(service.userOf(QStringLiteral("eve"))), std::optional<User>());
    EXPECT_EQ(valueOf(service.userOf(QStringLiteral("eve"))), std::optional<User>());
    EXPECT_EQ(memberCalls(), 2);
    EXPECT_FALSE(service.cachedNickname(QStringLiteral("eve")));
}

TEST_F(AvatarServiceTest, RemoteAvatarsAreTakenOverOnceAndMoveTheStamp)
{
    store(QStringLiteral("fay"), QStringLiteral("/old.jpg"));
    // The member is loaded into memory before the spies are made, so they see just what
    // applyRemoteAvatar() causes.
    ASSERT_TRUE(valueOf(service.userOf(QStringLiteral("fay"))));
    QSignalSpy published(&UserAvatarBus::instance(), &UserAvatarBus::changed);
    QSignalSpy stamped(&AvatarVersion::instance(), &AvatarVersion::stampChanged);

    struct Case {
        const char* name;
        const char* avatar;
        bool taken;
    };
    // The rows run in order and build on each other. Spaces are trimmed first, so "  null " and "
    // " are refused and " /new.jpg " is taken as "/new.jpg". The last row is refused because the
    // row before it has already set that avatar.
    const Case cases[] = {
        {"", "/x.jpg", false},      {"fay", "  null ", false},   {"fay", "   ", false},
        {"fay", "/old.jpg", false}, {"fay", " /new.jpg ", true}, {"fay", "/new.jpg", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valueOf(service.applyRemoteAvatar(c.name, c.avatar)), c.taken) << c.name << " " << c.avatar;

    // Six calls with one accepted avatar must give one published change and one new stamp. More
    // would make listeners reload pictures that have not changed.
    EXPECT_EQ(published.size(), 1);
    EXPECT_EQ(UserAvatarBus::instance().last(), (UserAvatarChange{"fay", "/new.jpg"}));
    EXPECT_EQ(stamped.size(), 1);
    // The stamp is the fake clock's time, so it can be compared exactly.
    EXPECT_EQ(AvatarVersion::current(), clock.nowMs());
    const auto cached = valueOf(service.userOf(QStringLiteral("fay")));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->avatar, "/new.jpg");
    // Just the avatar is replaced: the nickname is still the stored one.
    EXPECT_EQ(cached->nickname, "Stored fay");
    const auto stored = runTask(UserDao::instance().getUser(QStringLiteral("fay")));
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->avatar, "/new.jpg");

    // A member known to be missing gets only the avatar.
    server.onServlet(QStringLiteral("user"), [](const StandinRequest&) { return StandinReply::withStatus(502); });
    // The failed look-up leaves gus marked as missing, which the next calls rely on.
    EXPECT_EQ(valueOf(service.userOf(QStringLiteral("gus"))), std::optional<User>());
    EXPECT_TRUE(valueOf(service.applyRemoteAvatar(QStringLiteral("gus"), QStringLiteral("/g.jpg"))));
    EXPECT_EQ(valueOf(service.userAvatarOf(QStringLiteral("gus"))), "/g.jpg");
    // Taking over an avatar does not clear the mark: userAvatarOf() has a picture for gus while
    // userOf() still has no member.
    EXPECT_EQ(valueOf(service.userOf(QStringLiteral("gus"))), std::optional<User>());
}

TEST_F(AvatarServiceTest, ResolveMakesImageUrlsWithTheStamp)
{
    // The expected addresses are built from the server's own address, because resolve() puts the
    // configured host in front of relative paths.
    const QString images = server.filesUrl(QStringLiteral("/images/"));
    struct Case {
        const char* path;
        std::optional<qint64> stamp;
        QString url;
    };
    // One leading slash is dropped, so "//a.jpg" keeps its second one. The stamp is added with "?"
    // or, when the path already has a query, with "&". A stamp of 0 or below adds nothing, a full
    // address keeps its own host, and an empty path stays empty whatever the stamp.
    const Case cases[] = {
        {"", 5, ""},
        {"/a/b.jpg", 5, images + "a/b.jpg?t=5"},
        {"a/b.jpg?s=1", 5, images + "a/b.jpg?s=1&t=5"},
        {"//a.jpg", 5, images + "/a.jpg?t=5"},
        {"/a/b.jpg", 0, images + "a/b.jpg"},
        {"https://cdn.example/x.png", 7, "https://cdn.example/x.png?t=7"},
        {"http://cdn.example/x.png", -1, "http://cdn.example/x.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AvatarService::resolve(c.path, c.stamp), c.url) << c.path;

    // Without a stamp argument resolve() uses the current one, so after a bump the same path gives
    // a new address.
    const qint64 stamp = AvatarVersion::bump();
    EXPECT_EQ(stamp, clock.nowMs());
    EXPECT_EQ(AvatarService::resolve("/a.jpg"), images + "a.jpg?t=" + QString::number(stamp));
}
