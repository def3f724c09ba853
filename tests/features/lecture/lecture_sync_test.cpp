#include "features/lecture/lecture_api.h"
#include "features/lecture/lecture_dao.h"

#include "core/network/api_exception.h"
#include "core/storage/app_prefs.h"
#include "core/storage/db_error.h"

#include "support/account_fixture.h"
#include "support/standin_server.h"
#include "support/standin_video_library.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using Lecture = StandinVideoLibrary::Lecture;

struct LectureSyncTest : ::testing::Test {
    AccountFixture account;
    StandinServer server;
    // Built from server, so it has to be declared after it.
    StandinVideoLibrary library{server};
    LectureDao& dao = LectureDao::instance();

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        account.setAccount(QStringLiteral("me"));
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
    }
    void TearDown() override { runVoidTask(dao.close()); }

    // The handler runs long after this call returns, so it keeps its own copies of the body and
    // type.
    void answer(const QByteArray& body, const QByteArray& type = "application/json")
    {
        server.onServlet("lecture", [body, type](const StandinRequest&) { return StandinReply::bytes(body, type); });
    }
    void store(const QStringList& ids)
    {
        for (const QString& id : ids) {
            LectureItem item;
            item.videoId = id;
            item.videoName = "name " + id;
            item.createTime = 100;
            ASSERT_TRUE(runVoidTask(dao.upsert(item)));
        }
    }
    // Sorted, so comparisons do not depend on the order in which the database returns the ids.
    QStringList storedIds()
    {
        QStringList ids = *runTask(dao.getAllIds());
        ids.sort();
        return ids;
    }
    QList<LectureItem> sync() { return *runTask(LectureApi::instance().syncFromWeb()); }
    QString lastTimeAsked() const { return server.lastRequest().queryValue("lastTime"); }
};

QStringList idsOf(const QList<LectureItem>& items)
{
    QStringList ids;
    for (const LectureItem& item : items)
        ids << item.videoId;
    return ids;
}

// The list behind the pointer must outlive the task, since it is written only when the sync has
// finished.
QCoro::Task<> syncInto(QList<LectureItem>* out) { *out = co_await LectureApi::instance().syncFromWeb(); }

} // namespace

TEST_F(LectureSyncTest, StoreKeepsOneRowPerVideoIdNewestFirst)
{
    LectureItem a{"a", "A", "a.jpg", "a.mp4", "01:00", 5};
    LectureItem b{"b", "B", "b.jpg", "b.mp4", "02:00", 9};
    ASSERT_TRUE(runVoidTask(dao.upsert(a)));
    ASSERT_TRUE(runVoidTask(dao.upsert(b)));
    // A second upsert with the same id replaces the row, so the list below still has two entries.
    // b comes first because its creation time 9 is newer than 5.
    a.videoName = "A2";
    ASSERT_TRUE(runVoidTask(dao.upsert(a)));
    EXPECT_EQ(*runTask(dao.getAll()), (QList<LectureItem>{b, a}));
    EXPECT_EQ(*runTask(dao.getLastTime()), 9);
    ASSERT_TRUE(runVoidTask(dao.deleteById("b")));
    EXPECT_EQ(storedIds(), QStringList{"a"});
    ASSERT_TRUE(runVoidTask(dao.removeAll()));
    // An empty store reports 0, which is what makes a first sync ask for everything.
    EXPECT_EQ(*runTask(dao.getLastTime()), 0);
    EXPECT_TRUE(QFileInfo::exists(account.dbFile("tavenor_me_lecture.db")));
}

TEST_F(LectureSyncTest, FirstSyncAsksFromZeroThenFromTheNewest)
{
    account.setAccount(QStringLiteral("李 a&b"));
    library.lectures = {{"L1", "One", "/images/1.jpg", "/images/1.mp4", "01:00", 1000},
                        {"L2", "Two", "http://x/2.jpg", "/images/2.mp4", "02:00", 2000}};
    const QList<LectureItem> first = sync();
    EXPECT_EQ(lastTimeAsked(), "0");
    EXPECT_EQ(server.lastRequest().queryValue("type"), "getLectures");
    // The name is form-encoded: a space becomes + and the ampersand %26, which would otherwise end
    // the parameter.
    EXPECT_TRUE(server.lastRequest().target.contains("username=%E6%9D%8E+a%26b"))
        << server.lastRequest().target.toStdString();
    EXPECT_EQ(idsOf(first), (QStringList{"L2", "L1"}));
    EXPECT_EQ(first[0], (LectureItem{"L2", "Two", "http://x/2.jpg", "/images/2.mp4", "02:00", 2000}));

    library.lectures.append({"L3", "Three", "", "/images/3.mp4", "", 3000});
    // The list holds all three lectures, not just the new one. The request asked from 2000, the
    // newest creation time stored by the first sync.
    EXPECT_EQ(idsOf(sync()), (QStringList{"L3", "L2", "L1"}));
    EXPECT_EQ(lastTimeAsked(), "2000");
}

TEST_F(LectureSyncTest, ResultNoEmptiesTheStore)
{
    store({"a", "b"});
    answer(R"({"result":"no"})");
    EXPECT_TRUE(sync().isEmpty());
    EXPECT_TRUE(storedIds().isEmpty());
}

TEST_F(LectureSyncTest, AnswersWithoutAUsableResultChangeNothing)
{
    store({"a", "b"});
    // Covers a negative result as text and as a boolean, a missing result, an array, a web page
    // and JSON cut off before its closing brace. None of them counts as "no", so nothing is
    // deleted and the stored rows are returned.
    const std::vector<QByteArray> bodies{R"({"result":"false","ids":"z","video_names":"Z"})",
                                         R"({"ids":"z","video_names":"Z"})",
                                         R"({"result":false,"all_ids":""})",
                                         R"(["result","true"])",
                                         "<html>result true</html>",
                                         R"({"result":"true","ids":"z","video_names":"Z")"};
    for (const QByteArray& body : bodies) {
        answer(body);
        EXPECT_EQ(idsOf(sync()), (QStringList{"a", "b"})) << body.toStdString();
        EXPECT_EQ(storedIds(), (QStringList{"a", "b"})) << body.toStdString();
    }
}

TEST_F(LectureSyncTest, AllIdsDeleteWhatTheServerNoLongerHas)
{
    store({"a", "b", "x"});
    // The list is split at § and trimmed, giving a, b and c. x is missing from it and is deleted,
    // while c is not created, because all_ids only decides what stays. A boolean true works like
    // the text "true".
    answer(QStringLiteral(R"({"result":true,"all_ids":" a § b §c"})").toUtf8());
    sync();
    EXPECT_EQ(storedIds(), (QStringList{"a", "b"}));

    // An empty all_ids deletes nothing; only the result "no" empties the store.
    answer(R"({"result":"true","all_ids":""})");
    sync();
    EXPECT_EQ(storedIds(), (QStringList{"a", "b"}));
}

TEST_F(LectureSyncTest, ParallelListsOfUnequalLength)
{
    // There are three ids but two names, so only two rows arise and r is dropped. Shorter optional
    // lists are filled with empty text, as for q's picture, and the unreadable time "soon" becomes
    // 0.
    answer(QStringLiteral(R"({"result":"true","ids":"p§q§r","video_names":"P§Q","img_paths":"p.jpg",)"
                          R"("create_times":"7§soon§9","durations":"1:00§2:00§3:00"})")
               .toUtf8());
    const QList<LectureItem> items = sync();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0], (LectureItem{"p", "P", "p.jpg", "", "1:00", 7}));
    EXPECT_EQ(items[1], (LectureItem{"q", "Q", "", "", "2:00", 0}));
}

TEST_F(LectureSyncTest, EmptyPiecesStoreNoNamelessRow)
{
    store({"a"});
    // The ids split into an empty piece, b and another empty piece, lined up with x, B and y. Only
    // the middle position has an id, so no row is stored for x or y.
    answer(QStringLiteral(R"({"result":"true","all_ids":"§a§§b§","ids":"§b§","video_names":"x§B§y",)"
                          R"("create_times":"1§2§3"})")
               .toUtf8());
    sync();
    EXPECT_EQ(storedIds(), (QStringList{"a", "b"}));
}

TEST_F(LectureSyncTest, TvJsonAnswerIsRead)
{
    // The mark 卐 is read as an empty text, so the row has no duration, and the creation time
    // arrives as text and becomes 5.
    answer(QStringLiteral("{result§:true§§ids§:t1§§video_names§:Tv§§create_times§:5§§durations§:卐}").toUtf8(),
           "text/plain");
    EXPECT_EQ(sync(), (QList<LectureItem>{{"t1", "Tv", "", "", "", 5}}));
}

TEST_F(LectureSyncTest, BadListsAndFailedRequestsChangeNothing)
{
    store({"a", "x"});
    // The first body's all_ids would delete x, yet x must remain. The field types therefore have
    // to be checked before anything is deleted or written.
    const std::vector<QByteArray> bodies{R"({"result":"true","all_ids":"a","ids":5,"video_names":"N"})",
                                         R"({"result":"true","all_ids":["a"],"ids":"n","video_names":"N"})",
                                         R"({"result":"true","ids":"n","video_names":"N","create_times":{"a":1}})"};
    for (const QByteArray& body : bodies) {
        answer(body);
        EXPECT_THROW(sync(), LectureFieldError) << body.toStdString();
        EXPECT_EQ(storedIds(), (QStringList{"a", "x"})) << body.toStdString();
    }
    server.onServlet("lecture", [](const StandinRequest&) { return StandinReply::withStatus(500); });
    EXPECT_THROW(sync(), ApiException);
    EXPECT_EQ(storedIds(), (QStringList{"a", "x"}));
}

TEST_F(LectureSyncTest, AFileThatCannotBeOpenedReachesTheCaller)
{
    // A directory in place of the database file makes opening it fail. The sync needs the newest
    // stored time before it can ask, so it fails without sending a request.
    ASSERT_TRUE(QDir().mkpath(account.dbFile("tavenor_me_lecture.db")));
    EXPECT_THROW(runTask(dao.getAll()), DbError);
    EXPECT_THROW(sync(), DbError);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(LectureSyncTest, SecondSyncJoinsTheRunningOne)
{
    library.lectures = {{"L1", "One", "", "", "", 10}};
    std::shared_ptr<StartedTask> second;
    QList<LectureItem> secondResult;
    // Starts the second sync from inside the server's handler, when the first is certain to be
    // waiting for its answer. One request in total shows that the second shared it.
    library.whileAnswering = [&](const StandinRequest&) {
        if (!second)
            second = startTask(syncInto(&secondResult));
    };
    EXPECT_EQ(idsOf(sync()), QStringList{"L1"});
    ASSERT_TRUE(second);
    ASSERT_TRUE(waitUntil([&] { return second->done; }));
    EXPECT_FALSE(second->error);
    EXPECT_EQ(idsOf(secondResult), QStringList{"L1"});
    EXPECT_EQ(server.requestsTo("/plugins/SkelbyPlugin/lecture").size(), 1);
}

TEST_F(LectureSyncTest, AccountSwitchDuringTheAnswerWritesNowhere)
{
    library.lectures = {{"L1", "One", "", "", "", 10}};
    // The account changes after the request was sent but before its answer is processed. The sync
    // must then throw and write to neither account's file, which is why both are checked below.
    library.whileAnswering = [&](const StandinRequest&) { account.setAccount(QStringLiteral("other")); };
    EXPECT_THROW(sync(), LectureAccountChanged);
    library.whileAnswering = nullptr;
    EXPECT_TRUE(storedIds().isEmpty()) << "the other account's file";
    account.setAccount(QStringLiteral("me"));
    EXPECT_TRUE(storedIds().isEmpty()) << "the first account's file";
}
