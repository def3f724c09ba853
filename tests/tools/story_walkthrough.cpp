// A hand-run walk through the story data with the member the walk-through client logged in as
// (scripts/walkthrough-story drives it), against chat_walkthrough's server and its story double, over the client's
// own preferences and databases.
//
//   story_walkthrough --dir D --prefs F --data F
//       Fetches alice's profile and saves it with new sections, uploads a new avatar, uploads a story with one photo
//       already on the server and two local pictures (a large one turned by its EXIF block, a small one), stores
//       the server's list in story.db as the story pages do, deletes the server's seeded story and prints each
//       step, the list and the addresses of the uploaded pictures.

#include "core/config/app_config.h"
#include "core/network/api_exception.h"
#include "core/storage/app_prefs.h"
#include "core/storage/database_factory.h"
#include "features/story/story_api.h"
#include "features/story/story_dao.h"

#include "support/chat_member.h"
#include "support/fake_plugins.h"
#include "support/run_task.h"
#include "support/walkthrough.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <cstdio>

namespace {

// A picture whose pixels lie on their side and whose EXIF block says to turn it upright: a text reads the right
// way only when the block was applied.
QString makePicture(const QString& path, QSize size, const QString& label, bool turned)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(turned ? QColor(40, 120, 200) : QColor(200, 120, 40));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(size.height() / 6);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, label);
    painter.end();
    QImageWriter writer(path, "jpeg");
    writer.setQuality(92);
    if (turned) {
        image = image.transformed(QTransform().rotate(-90));
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
    }
    return writer.write(image) ? path : QString();
}

template <typename T>
std::optional<T> step(const QString& name, QCoro::Task<T> task)
{
    try {
        std::optional<T> value = runTask(std::move(task), 60'000);
        say(name + (value ? QStringLiteral(": done") : QStringLiteral(": did not end")));
        return value;
    } catch (const ApiException& e) {
        say(name + QStringLiteral(": FAILED ") + e.message());
    } catch (const std::exception& e) {
        say(name + QStringLiteral(": FAILED ") + QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

bool voidStep(const QString& name, QCoro::Task<> task)
{
    return step(name,
                [](QCoro::Task<> t) -> QCoro::Task<bool> {
                    co_await std::move(t);
                    co_return true;
                }(std::move(task)))
        .has_value();
}

QCoro::Task<> storeServerList(QString user, QList<StoryItem> items)
{
    co_await StoryDao::instance().reMoveAllStory(user);
    for (const StoryItem& item : items)
        co_await StoryDao::instance().saveStory(item);
}

void printStored(const QString& user)
{
    const auto stored = runTask(StoryDao::instance().getAllStory(user));
    if (!stored)
        return;
    say(QStringLiteral("--- story.db of %1: %2 stories ---").arg(user).arg(stored->size()));
    for (const StoryItem& s : *stored)
        say(QStringLiteral("  #%1 %2 \"%3\" photos=%4")
                .arg(s.storyId)
                .arg(changeStoryTime(s.storyTime), s.content, s.photos));
}

void walk(const QString& dir)
{
    const QString user = AppPrefs::username();
    StoryApi& api = StoryApi::instance();
    const QString host = AppPrefs::serverHostOrDefault();

    if (const auto profile = step(QStringLiteral("fetch profile"), api.getUserFromWeb(user))) {
        const UserInfo info = profile->info.copyWith(QStringLiteral("I walk by the river"),
                                                     QStringLiteral("Ten thousand steps"), QStringLiteral(""));
        voidStep(QStringLiteral("save profile"), api.saveUserToWeb(profile->user, info));
    }

    const QString head = makePicture(QDir(dir).filePath(QStringLiteral("head.jpg")), {300, 300}, "A", false);
    if (const auto avatar = step(QStringLiteral("upload avatar"), api.uploadAvatar(head)))
        say(QStringLiteral("  avatar ") + AppConfig::resourceUrl(host, *avatar));

    StoryUpload story;
    story.content = QStringLiteral("A walk-through day by the river");
    story.storyTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    story.username = user;
    story.pendingId = user + QLatin1Char('-') + QString::number(QDateTime::currentMSecsSinceEpoch());
    story.images = {
        QStringLiteral("story/photo/seed-river.jpg"),
        makePicture(QDir(dir).filePath(QStringLiteral("large-turned.jpg")), {4000, 3000}, QStringLiteral("UPRIGHT"),
                    true),
        makePicture(QDir(dir).filePath(QStringLiteral("small.jpg")), {640, 480}, QStringLiteral("small"), false)};
    if (const auto answer = step(QStringLiteral("upload story"), api.addStoryFromWeb(story))) {
        say(QStringLiteral("  story_id=%1").arg(QString::fromStdString(answer->value("story_id", ""))));
        for (const QString& path : QString::fromStdString(answer->value("photos", "")).split(u','))
            say(QStringLiteral("  photo ") + AppConfig::resourceUrl(host, path));
    }

    if (const auto list = step(QStringLiteral("list stories"), api.getStorysFromWeb(user))) {
        runVoidTask(storeServerList(user, list->items));
        printStored(user);
        for (const StoryItem& s : list->items) {
            if (s.content.startsWith(QLatin1String("Seeded"))) {
                if (voidStep(QStringLiteral("delete story %1").arg(s.storyId), api.delStoryFromWeb(s.storyId)))
                    runVoidTask(StoryDao::instance().delStoryForStoryId(s.storyId));
            }
        }
    }
    if (const auto after = step(QStringLiteral("list again"), api.getStorysFromWeb(user)))
        say(QStringLiteral("  the server lists %1 stories").arg(after->items.size()));
    printStored(user);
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
    const QString dir = args.value(QStringLiteral("dir"));
    FakePlugins plugins;
    if (!signInChatMember(args.value(QStringLiteral("prefs")), args.value(QStringLiteral("data")), host,
                          kWalkthroughAlice))
        return 1;
    say(QStringLiteral("=== stories of %1 against %2").arg(AppPrefs::username(), host));
    walk(dir);
    runVoidTask(StoryDao::instance().close());
    shutdownDatabases();
    return 0;
}
