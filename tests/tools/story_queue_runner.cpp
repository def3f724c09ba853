// Runs the story upload queue of one member over folders of its own, in a process that can be killed: the kill
// test (tests/features/story) and the story walk-through (scripts/walkthrough-story) drive it.
//
//   story_queue_runner --home D --host H [--enqueue N] [--queue-only] [--kill-at STAGE] [--fast]
//       D holds the member's preferences (D/prefs), databases (D/data), application-support folder (D/support, the
//       queue's folder in it) and log (D/log); --prefs, --data and --support name them one by one instead (the
//       walk-through points them at the real client's). Queues N stories of three new pictures each, prints
//       "queued N", then runs the queue until nothing is queued and prints "idle". --queue-only: queues and leaves
//       without uploading, with only the member's name stored (the client logs in itself). --kill-at kills the
//       process with SIGKILL through the queue's seams: "before-commit" once the server answered and before the
//       result is written, "after-commit" once written and before the folder goes (both armed once all stories
//       are queued), "enqueue" while the third
//       story's pictures are copied. --fast runs the project clock ten times faster (ticks every 0.5 s).

#include "core/debug_log/log_file.h"
#include "core/storage/app_prefs.h"
#include "core/storage/database_factory.h"
#include "core/utils/app_folders.h"
#include "core/utils/async.h"
#include "features/story/story_dao.h"
#include "features/story/story_upload_queue.h"

#include "support/chat_member.h"
#include "support/fake_plugins.h"
#include "support/run_task.h"
#include "support/walkthrough.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

void die(const char* stage)
{
    say(QStringLiteral("killed at ") + QLatin1String(stage));
    flushLog();
    std::raise(SIGKILL);
}

// The system clock, running `factor` times faster: every pause and limit of the queue shrinks alike.
class FastClock final : public Clock {
public:
    explicit FastClock(qint64 factor)
        : m_factor(factor)
        , m_base(QDateTime::currentMSecsSinceEpoch())
    {
        m_elapsed.start();
    }
    qint64 nowMs() const override { return m_base + m_elapsed.elapsed() * m_factor; }
    TimerHandle singleShot(qint64 ms, QObject* context, std::function<void()> fn) override
    {
        return m_system.singleShot(ms / m_factor, context, std::move(fn));
    }
    TimerHandle periodic(qint64 ms, QObject* context, std::function<void()> fn) override
    {
        return m_system.periodic(ms / m_factor, context, std::move(fn));
    }

private:
    qint64 m_factor;
    qint64 m_base;
    QElapsedTimer m_elapsed;
    SystemClock m_system;
};

class KillingStore final : public StoryQueueStore {
public:
    QString stage;
    QCoro::Task<> commitUpload(qint64 pendingRowId, StoryItem stored) override
    {
        if (stage == u"before-commit")
            die("before-commit");
        co_await StoryQueueStore::commitUpload(pendingRowId, std::move(stored));
        if (stage == u"after-commit")
            die("after-commit");
    }
};

class KillingFiles final : public StoryQueueFiles {
public:
    bool armed = false;
    std::atomic<int> copies{0};
    QString copyFileTo(const QString& source, const QString& target) override
    {
        const QString copied = StoryQueueFiles::copyFileTo(source, target);
        // The third story's second picture: its folder holds one copy, it has no row yet.
        if (armed && ++copies == 8)
            die("enqueue");
        return copied;
    }
};

QString picture(const QString& path, const QString& label, QColor colour)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(48);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, label);
    painter.end();
    return image.save(path, "JPEG", 90) ? path : QString();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addOptions({{QStringLiteral("home"), QStringLiteral("the member's folders"), QStringLiteral("dir")},
                     {QStringLiteral("prefs"), QStringLiteral("preferences folder"), QStringLiteral("dir")},
                     {QStringLiteral("data"), QStringLiteral("databases and log folder"), QStringLiteral("dir")},
                     {QStringLiteral("support"), QStringLiteral("application-support folder"), QStringLiteral("dir")},
                     {QStringLiteral("host"), QStringLiteral("the server"), QStringLiteral("host")},
                     {QStringLiteral("enqueue"), QStringLiteral("stories to queue"), QStringLiteral("n")},
                     {QStringLiteral("queue-only"), QStringLiteral("queue and leave")},
                     {QStringLiteral("kill-at"), QStringLiteral("where to die"), QStringLiteral("stage")},
                     {QStringLiteral("fast"), QStringLiteral("a ten times faster clock")}});
    args.process(app);
    const QDir home(args.value(QStringLiteral("home")));
    const auto folder = [&](const char* name) {
        const QString given = args.value(QLatin1String(name));
        return given.isEmpty() ? home.filePath(QLatin1String(name)) : given;
    };
    const QString prefs = folder("prefs");
    const QString data = folder("data");
    const QString support = folder("support");
    const QString host = args.value(QStringLiteral("host"));
    const QString killAt = args.value(QStringLiteral("kill-at"));
    const bool queueOnly = args.isSet(QStringLiteral("queue-only"));

    std::unique_ptr<FastClock> fast;
    if (args.isSet(QStringLiteral("fast"))) {
        fast = std::make_unique<FastClock>(10);
        Clock::setInstance(fast.get());
    }
    FakePlugins plugins;
    AppFolders::setApplicationSupport(support);
    setLogDir(args.isSet(QStringLiteral("data")) ? data : home.filePath(QStringLiteral("log")));
    if (queueOnly) {
        AppPrefs::setStoreFolder(prefs);
        QDir().mkpath(data);
        setDatabasesPath(data);
        if (!runVoidTask(AppPrefs::init()) ||
            !runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kUserName), QStringLiteral("alice"))) ||
            !runVoidTask(AppPrefs::setServerHost(host)))
            return 1;
    } else if (!signInChatMember(prefs, data, host, kWalkthroughAlice)) {
        return 1;
    }

    KillingStore store;
    KillingFiles files;
    files.armed = killAt == u"enqueue";
    StoryUploadQueueDeps deps;
    deps.store = &store;
    deps.files = &files;
    if (queueOnly) {
        // Nothing goes out: the stories wait for the client.
        deps.upload = [](StoryUpload) -> QCoro::Task<nlohmann::ordered_json> {
            co_await Clock::instance().sleep(24LL * 3600 * 1000);
            throw std::runtime_error("not sent");
        };
    }
    StoryUploadQueue queue(std::move(deps));

    const int count = args.value(QStringLiteral("enqueue")).toInt();
    const QDir pictures(home.filePath(QStringLiteral("pictures")));
    QDir().mkpath(pictures.path());
    const QColor colours[] = {QColor(200, 90, 40), QColor(40, 120, 200), QColor(60, 160, 80)};
    for (int i = 1; i <= count; ++i) {
        StoryDraft draft;
        draft.content = QStringLiteral("Queued story %1 of %2").arg(i).arg(count);
        draft.storyTime = QDateTime::currentDateTime().addDays(-i).toString(QStringLiteral("yyyyMMddHHmmss"));
        for (int k = 0; k < 3; ++k)
            draft.images << picture(pictures.filePath(QStringLiteral("%1-%2.jpg").arg(i).arg(k)),
                                    QStringLiteral("%1/%2").arg(i).arg(k + 1), colours[k]);
        try {
            const auto item = runTask(queue.enqueue(draft));
            if (!item) {
                say(QStringLiteral("enqueue %1 did not end").arg(i));
                return 1;
            }
            say(QStringLiteral("queued %1 %2").arg(i).arg(item->pendingId));
        } catch (const std::exception& e) {
            say(QStringLiteral("enqueue %1 FAILED %2").arg(i).arg(QString::fromUtf8(e.what())));
            return 1;
        }
    }
    say(QStringLiteral("queued %1").arg(count));
    // Armed once every story is queued, so all of them are there to come back after the kill.
    store.stage = killAt;
    if (queueOnly) {
        runVoidTask(StoryDao::instance().close());
        shutdownDatabases();
        flushLog();
        return 0;
    }

    queue.start();
    const bool idle = waitUntil(
        [&] {
            if (queue.isBusy() || queue.isScanning())
                return false;
            const auto left = runTask(queue.allPending());
            return left && left->isEmpty();
        },
        120'000);
    queue.stop();
    say(idle ? QStringLiteral("idle") : QStringLiteral("still queued"));
    runVoidTask(StoryDao::instance().close());
    shutdownDatabases();
    flushLog();
    return idle ? 0 : 2;
}
