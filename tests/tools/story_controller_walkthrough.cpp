// A hand-run walk through the story controller with the member the walk-through client logged in as
// (scripts/walkthrough-story-controller drives it), against chat_walkthrough's server and its story double, over the
// client's own preferences and databases.
//
//   story_controller_walkthrough --dir D --prefs F --data F --phase online|offline|again
//       online:  loads alice's own stories and prints the list, the record and the preferences.
//       offline: (the server stopped) loads alice (stored stories, offline), then bob, saves a section while bob is
//                shown and prints the preferences: only alice's own data changed, the section waits as pending.
//       again:   (the server back) loads alice, which sends the pending section, and prints the preferences.

#include "core/storage/app_prefs.h"
#include "core/storage/database_factory.h"
#include "core/utils/lenient.h"
#include "features/story/story_controller.h"
#include "features/story/story_dao.h"
#include "features/story/story_image_prefetcher.h"
#include "features/story/story_upload_queue.h"

#include "support/fake_plugins.h"
#include "support/run_task.h"
#include "support/walkthrough.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>

namespace {

QString stateName(StoryController::StoryPageState state)
{
    switch (state) {
    case StoryController::StoryPageState::loading:
        return QStringLiteral("loading");
    case StoryController::StoryPageState::ready:
        return QStringLiteral("ready");
    case StoryController::StoryPageState::error:
        return QStringLiteral("error");
    }
    return {};
}

void show(const StoryController& c)
{
    say(QStringLiteral("  member=%1 state=%2 isOffline=%3 isMine=%4 error=\"%5\"")
            .arg(c.username(), stateName(c.state()))
            .arg(c.isOffline())
            .arg(c.isMine())
            .arg(c.error()));
    say(QStringLiteral("  user=%1 info.intro=\"%2\" info.my_goal=\"%3\"")
            .arg(c.user() ? c.user()->username + QLatin1Char('/') + c.user()->nickname : QStringLiteral("(none)"),
                 c.info().intro, c.info().myGoal));
    for (const StoryItem& s : c.stories())
        say(QStringLiteral("  %1 %2 \"%3\"%4")
                .arg(StoryListModel::itemKey(s), changeStoryTime(s.storyTime), s.content,
                     s.isPending ? QStringLiteral(" (queued)") : QString()));
}

void prefs()
{
    say(QStringLiteral("  USER_JSON=") + AppPrefs::userJson());
    say(QStringLiteral("  USER_INFO_JSON=") + AppPrefs::userInfoJson());
    say(QStringLiteral("  pending_story_section=") +
        AppPrefs::getCachedJson(QString::fromLatin1(StoryController::kPendingSection))
            .value_or(QStringLiteral("(none)")));
}

void loadAndShow(StoryController& c, const QString& member)
{
    say(QStringLiteral("== load ") + member);
    if (!runVoidTask(c.load(member), 60'000))
        say(QStringLiteral("  load did not end"));
    show(c);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    if (parseWalkthroughClient(
            args, app, {{QStringLiteral("phase"), QStringLiteral("online, offline or again"), QStringLiteral("phase")}})
            .isEmpty())
        return 1;
    FakePlugins plugins;
    // The client's own folders as its run left them: its sign-in, its story.db.
    AppPrefs::setStoreFolder(args.value(QStringLiteral("prefs")));
    if (!runVoidTask(AppPrefs::init()) || AppPrefs::username().isEmpty()) {
        say(QStringLiteral("no signed-in member in ") + args.value(QStringLiteral("prefs")));
        return 1;
    }
    setDatabasesPath(args.value(QStringLiteral("data")));
    say(QStringLiteral("=== signed in: %1 against %2").arg(AppPrefs::username(), AppPrefs::serverHostOrDefault()));

    StoryImagePrefetcher prefetcher({.fetch = [](QString url) -> QCoro::Task<> {
                                         say(QStringLiteral("  prefetch ") + url);
                                         co_return;
                                     },
                                     .online = [] { return true; }});
    StoryController controller({&StoryUploadQueue::instance(), &prefetcher});
    const QString phase = args.value(QStringLiteral("phase"));
    const QString own = AppPrefs::username();
    if (phase == u"online") {
        loadAndShow(controller, own);
        prefs();
    } else if (phase == u"offline") {
        loadAndShow(controller, own);
        loadAndShow(controller, QStringLiteral("bob"));
        say(QStringLiteral("== save a section while bob is shown"));
        try {
            runVoidTask(controller.saveSection(QStringLiteral("Offline intro of alice"), QStringLiteral("Walk daily"),
                                               QString()));
            say(QStringLiteral("  saved; isOffline=%1").arg(controller.isOffline()));
        } catch (const std::exception& e) {
            say(QStringLiteral("  save FAILED ") + QString::fromUtf8(e.what()));
        }
        show(controller);
        prefs();
    } else {
        loadAndShow(controller, own);
        // The pending section goes out beside the load.
        waitUntil([] { return !AppPrefs::getCachedJson(QString::fromLatin1(StoryController::kPendingSection)); },
                  20'000);
        prefs();
    }
    runVoidTask(AppPrefs::flush());
    runVoidTask(StoryDao::instance().close());
    shutdownDatabases();
    return 0;
}
