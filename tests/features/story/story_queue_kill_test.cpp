// The upload queue killed with SIGKILL at its four dangerous moments, in a process of its own (the queue runner),
// then started again until nothing is queued: every story reaches the stand-in once, with its pictures, and the
// member's story.db and queue folder end clean.

#include "core/storage/database.h"

#include "support/run_task.h"
#include "support/standin_server.h"
#include "support/standin_story_model.h"
#include "support/wait_until.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct StoryQueueKillTest : ::testing::Test {
    StandinServer server;
    StandinStoryModel model{server};
    QTemporaryDir home;

    std::unique_ptr<QProcess> start(const QStringList& extra)
    {
        auto runner = std::make_unique<QProcess>();
        runner->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        runner->start(QStringLiteral(STORY_QUEUE_RUNNER),
                      QStringList{"--home", home.path(), "--host", server.host(), "--fast"} + extra);
        EXPECT_TRUE(runner->waitForStarted(10'000));
        return runner;
    }
    // Runs the runner to its end; gives its exit code, or -1 when it was killed.
    int run(const QStringList& extra)
    {
        auto runner = start(extra);
        const bool ended = waitUntil([&] { return runner->state() == QProcess::NotRunning; }, 120'000);
        EXPECT_TRUE(ended);
        return runner->exitStatus() == QProcess::CrashExit ? -1 : runner->exitCode();
    }
    void restartUntilIdle()
    {
        for (int restart = 0; restart < 3; ++restart) {
            if (run({}) == 0)
                return;
        }
        ADD_FAILURE() << "still queued after three restarts";
    }

    QList<QVariantMap> dbRows(const QString& sql)
    {
        const QStringList files = QDir(home.filePath("data")).entryList({"*_alice_story.db"}, QDir::Files);
        EXPECT_EQ(files.size(), 1);
        if (files.size() != 1)
            return {};
        auto db = runTask(Database::open(QDir(home.filePath("data")).filePath(files.first())));
        if (!db)
            return {};
        const auto rows = runTask(db->query(sql));
        runVoidTask(db->close());
        return rows.value_or(QList<QVariantMap>{});
    }

    // One story per pending id with its three pictures, one stored row per story, nothing queued, no folder,
    // and no pending id sent again once its result was written (resent: at most the one killed before that).
    void expectClean(int stories, int resent)
    {
        const QList<StandinStoryModel::Story> onServer = model.stories("alice");
        EXPECT_EQ(onServer.size(), stories);
        QSet<QString> ids;
        for (const StandinStoryModel::Story& s : onServer) {
            ids.insert(s.pendingId);
            const QStringList photos = s.photos.split(',');
            EXPECT_EQ(photos.size(), 3) << s.pendingId.toStdString();
            for (const QString& photo : photos)
                EXPECT_FALSE(model.picture(photo).isEmpty()) << photo.toStdString();
        }
        EXPECT_EQ(ids.size(), stories);
        EXPECT_GE(model.uploadedPendingIds().size(), stories);
        EXPECT_LE(model.uploadedPendingIds().size(), stories + resent);
        for (const QString& id : ids)
            EXPECT_LE(model.uploadedPendingIds().count(id), 1 + resent) << id.toStdString();

        const QList<QVariantMap> stored = dbRows("SELECT story_id FROM story");
        EXPECT_EQ(stored.size(), stories);
        QSet<qint64> storyIds;
        for (const QVariantMap& row : stored)
            storyIds.insert(row.value("story_id").toLongLong());
        EXPECT_EQ(storyIds.size(), stories);
        EXPECT_TRUE(dbRows("SELECT id FROM story_pending").isEmpty());
        EXPECT_TRUE(
            QDir(home.filePath("support/story_pending")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
};

} // namespace

TEST_F(StoryQueueKillTest, KilledWhileTheServerHoldsAnUpload)
{
    model.holdAnswers = true;
    auto runner = start({"--enqueue", "5"});
    QByteArray out;
    ASSERT_TRUE(waitUntil(
        [&] {
            out += runner->readAllStandardOutput();
            return out.contains("queued 5\n") && !model.uploadedPendingIds().isEmpty();
        },
        60'000));
    runner->kill();
    ASSERT_TRUE(waitUntil([&] { return runner->state() == QProcess::NotRunning; }));
    model.holdAnswers = false;
    server.closeConnections();

    restartUntilIdle();
    expectClean(5, 1);
}

struct KillStage {
    const char* stage;
    int stories;
    int resent;
};

struct StoryQueueSelfKillTest : StoryQueueKillTest, ::testing::WithParamInterface<KillStage> {};

TEST_P(StoryQueueSelfKillTest, EveryStoryArrivesOnceAfterRestarts)
{
    const KillStage c = GetParam();
    EXPECT_EQ(run({"--enqueue", "5", "--kill-at", c.stage}), -1);
    restartUntilIdle();
    expectClean(c.stories, c.resent);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, StoryQueueSelfKillTest,
    ::testing::Values(
        // The server has it, the client does not know: the same pending id goes again.
        KillStage{"before-commit", 5, 1},
        // Written: never sent again; the folder is left to the restart scan.
        KillStage{"after-commit", 5, 0},
        // The third story never was: its half-made folder goes. The first may have been on its way.
        KillStage{"enqueue", 2, 1}),
    [](const ::testing::TestParamInfo<KillStage>& info) {
        return std::string(info.param.stage) == "before-commit"  ? std::string("BeforeCommit")
               : std::string(info.param.stage) == "after-commit" ? std::string("AfterCommit")
                                                                 : std::string("DuringEnqueue");
    });
