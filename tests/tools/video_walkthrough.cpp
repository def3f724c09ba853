// A hand-run walk through the short-video feed and the lecture store with the member the walk-through client logged
// in as (scripts/walkthrough-video drives it), against chat_walkthrough's server, over the client's own preferences
// and databases.
//
//   video_walkthrough --dir D --prefs F --data F
//       Loads the feed's first page and pages on past the last one, prints every page; syncs the lecture library
//       twice (the server changes it between the syncs) and prints the store; prints a lecture body with its
//       validity text.

#include "core/storage/app_prefs.h"
#include "core/storage/database_factory.h"
#include "core/utils/clock.h"
#include "features/lecture/lecture_api.h"
#include "features/lecture/lecture_body.h"
#include "features/lecture/lecture_dao.h"
#include "features/lecture/lecture_validity.h"
#include "features/tiktok/tiktok_controller.h"

#include "support/chat_member.h"
#include "support/fake_plugins.h"
#include "support/run_task.h"
#include "support/walkthrough.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>

namespace {

void printFeed(const TikTokController& feed, const QString& step)
{
    QStringList videos;
    for (const TikTokVideo& v : feed.videos())
        videos << QStringLiteral("%1 by %2").arg(v.id).arg(v.username);
    say(QStringLiteral("%1: page %2 of %3, query id '%4', %5 videos: %6")
            .arg(step)
            .arg(feed.page())
            .arg(feed.totalPages())
            .arg(feed.queryId())
            .arg(videos.size())
            .arg(videos.join(QStringLiteral(", "))));
}

void printStore(const QString& step)
{
    const auto items = runTask(LectureDao::instance().getAll());
    say(QStringLiteral("--- lecture store %1: %2 entries ---").arg(step).arg(items ? items->size() : -1));
    for (const LectureItem& item : items.value_or(QList<LectureItem>()))
        say(QStringLiteral("  %1 | %2 | %3 | %4 | %5 | %6")
                .arg(item.videoId, item.videoName, item.imgPath, item.videoPath, item.duration)
                .arg(item.createTime));
}

void sync(const QString& step)
{
    try {
        const auto items = runTask(LectureApi::instance().syncFromWeb());
        say(QStringLiteral("sync %1: %2 entries returned").arg(step).arg(items ? items->size() : -1));
    } catch (const std::exception& e) {
        say(QStringLiteral("sync %1 failed: %2").arg(step, QString::fromUtf8(e.what())));
    }
    printStore(step);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    const QString host = parseWalkthroughClient(args, app);
    if (host.isEmpty())
        return 1;
    FakePlugins plugins;
    if (!signInChatMember(args.value(QStringLiteral("prefs")), args.value(QStringLiteral("data")), host,
                          kWalkthroughAlice))
        return 1;
    say(QStringLiteral("=== feed and lectures as %1 against %2, blocked: %3")
            .arg(AppPrefs::username(), host, AppPrefs::blockedUsers().join(QStringLiteral(","))));

    TikTokController feed;
    runVoidTask(feed.loadFirstPage());
    printFeed(feed, QStringLiteral("first page"));
    for (int i = 0; i < 3; ++i) {
        runVoidTask(feed.loadNextPage());
        printFeed(feed, QStringLiteral("next page"));
    }
    feed.setActiveIndex(2);
    runVoidTask(feed.loadFirstPage());
    printFeed(feed, QStringLiteral("first page again"));

    sync(QStringLiteral("one"));
    // The server's library changes between the syncs (see the server's log).
    sync(QStringLiteral("two"));

    const auto items = runTask(LectureDao::instance().getAll());
    if (items && !items->isEmpty()) {
        const qint64 limit = Clock::instance().nowMs() + ((2 * 24 + 3) * 60 + 30) * 60'000LL;
        const QString body = items->first().toMsgString(limit);
        say(QStringLiteral("lecture body: ") + body);
        say(QStringLiteral("limit time %1: %2").arg(lectureLimitTimeFromMsg(body)).arg(lectureValidityText(limit)));
        say(QStringLiteral("long term: ") +
            lectureValidityText(lectureLimitTimeFromMsg(items->first().toMsgString(0))));
        say(QStringLiteral("expired: ") + lectureValidityText(Clock::instance().nowMs() - 1));
    }
    runVoidTask(LectureDao::instance().close());
    shutdownDatabases();
    return 0;
}
