/*
 * Exercises the log file from the caller's side: lines go in through logToFile and are read back
 * from app.log in a temporary folder. A fake clock supplies the time, so whole lines can be
 * compared byte for byte. The fixture points the process-wide log folder at its own directory
 * before each test and clears it afterwards. The tests cover the line format, the roll to
 * app.log.1, a folder that can't be made, several writing threads and errors that escape a spawned
 * coroutine.
 */
#include "core/debug_log/log_file.h"

#include "core/utils/async.h"

#include "support/fake_clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

constexpr qint64 kBound = 2'097'152;

// Flushes first, so that lines logged just before are in the file when it is opened. A file that
// can't be opened reads as empty.
QByteArray readAll(const QString& path)
{
    flushLog();
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct LogDirFixture : ::testing::Test {
    QTemporaryDir dir;
    FakeClock clock{1'700'000'000'123};
    QString log() const { return dir.path() + "/data/app.log"; }
    QString previous() const { return dir.path() + "/data/app.log.1"; }
    void SetUp() override { setLogDir(dir.path() + "/data"); }
    void TearDown() override { setLogDir({}); }
};

QByteArray expectedStamp(qint64 ms)
{
    // Formats in the machine's own time zone, so the expected text holds wherever the tests run.
    return QDateTime::fromMSecsSinceEpoch(ms).toString("yyyy-MM-ddTHH:mm:ss.zzz").toUtf8();
}

} // namespace

TEST_F(LogDirFixture, WritesLocalIsoTimeBlankMessageAndLineFeedCreatingTheFolder)
{
    logToFile("[Xmpp] first");
    clock.advance(5);
    logToFile("two\nlines é");
    const QByteArray expected =
        expectedStamp(1'700'000'000'123) + " [Xmpp] first\n" + expectedStamp(1'700'000'000'128) + " two\nlines é\n";
    EXPECT_EQ(readAll(log()), expected);
    EXPECT_EQ(expectedStamp(1'700'000'000'123).size(), 23) << "no zone and no microseconds";
}

TEST_F(LogDirFixture, RollsOnlyOnceTheFileIsAboveTwoMebibytes)
{
    struct Case {
        qint64 size;
        bool previousExists;
        bool rolls;
    };
    for (const Case c : {Case{kBound, false, false}, Case{kBound + 1, false, true}, Case{kBound + 1, true, true}}) {
        SCOPED_TRACE(c.size);
        // The cases share one folder, so both files go first; otherwise an app.log.1 from the case
        // before could pass for a roll in this one.
        QFile::remove(log());
        QFile::remove(previous());
        QDir().mkpath(dir.path() + "/data");
        const QByteArray old(c.size, 'x');
        writeFile(log(), old);
        if (c.previousExists)
            writeFile(previous(), "older generation");
        logToFile("next");
        if (c.rolls) {
            EXPECT_EQ(readAll(previous()), old);
            EXPECT_TRUE(readAll(log()).endsWith(" next\n"));
            EXPECT_LT(readAll(log()).size(), 100);
        } else {
            // A blank, the four letters of "next" and the line feed make the 6, so with the stamp
            // of 23 characters the file grows by 29 bytes.
            EXPECT_EQ(readAll(log()).size(), c.size + expectedStamp(0).size() + 6);
            EXPECT_FALSE(QFile::exists(previous()));
        }
    }
}

TEST_F(LogDirFixture, AnUnwritableFolderLosesTheLineSilently)
{
    // A plain file stands where the parent folder should be, so the data folder can't be created
    // whatever rights the test runs with.
    writeFile(dir.path() + "/blocker", "a file, not a folder");
    setLogDir(dir.path() + "/blocker/data");
    EXPECT_NO_THROW(logToFile("lost"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/blocker/data/app.log"));
}

TEST_F(LogDirFixture, LinesFromSeveralThreadsNeverInterleave)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    QList<QThread*> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads << QThread::create([t] {
            for (int i = 0; i < kLines; ++i)
                logToFile(QStringLiteral("[T%1] line %2 ").arg(t).arg(i) + QString(40, QChar('a' + t)));
        });
        threads.last()->start();
    }
    for (QThread* thread : threads) {
        thread->wait();
        delete thread;
    }
    const QList<QByteArray> lines = readAll(log()).split('\n');
    // The last line feed leaves an empty piece behind it, hence 4 × 200 + 1 = 801.
    ASSERT_EQ(lines.size(), kThreads * kLines + 1);
    for (int i = 0; i < kThreads * kLines; ++i) {
        const QByteArray& line = lines[i];
        // Each thread pads with a letter of its own, so text from another thread inside a line
        // would break the run of 40 equal letters.
        const char fill = line.at(line.size() - 1);
        EXPECT_TRUE(line.endsWith(QByteArray(40, fill)) && line.contains("[T")) << line.constData();
    }
}

TEST_F(LogDirFixture, ErrorsEscapingSpawnedStepsReachTheLogFile)
{
    installLogFileErrorSink();
    spawn(
        []() -> QCoro::Task<> {
            // Suspends before throwing, so the error comes up during clock.advance(1), when spawn
            // has long returned.
            co_await Clock::instance().sleep(1);
            throw std::runtime_error("disk full");
        }(),
        "[Story] upload");
    clock.advance(1);
    // Taken out before the check, so the sink doesn't stay in place for later tests.
    setEscapedErrorSink(nullptr);
    EXPECT_TRUE(readAll(log()).endsWith(" [Story] upload disk full\n")) << readAll(log()).constData();
}
