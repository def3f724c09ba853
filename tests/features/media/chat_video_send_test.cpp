// The chat video send with the app's own media wiring: thumbnail and duration come from the media module, loaded on
// demand, or fail clearly when the module cannot be loaded.

#include "features/media/video_engines.h"
#include "features/media/video_thumbnailer.h"

#include "core/network/console_capture.h"
#include "features/chat/chat_controller_fixture.h"
#include "support/media_fixtures.h"

#include <QFile>
#include <QImage>

namespace {

class ChatVideoSendTest : public ChatControllerTest {
protected:
    void wireMedia(ChatControllerDeps& deps) override
    {
        const ChatControllerDeps app = ChatControllerDeps::forApp(&service);
        deps.makeThumbnail = app.makeThumbnail;
        deps.videoDurationMs = app.videoDurationMs;
    }
};

// The media module file is not where the loader looks.
class ChatVideoSendWithoutModuleTest : public ChatControllerTest {
protected:
    QTemporaryDir emptyFolder;
    MediaModuleLoader loader{emptyFolder.path()};

    void wireMedia(ChatControllerDeps& deps) override
    {
        deps.makeThumbnail = [this](QString path) {
            return VideoThumbnailer::make(std::move(path), dir.filePath(QStringLiteral("thumbs")), loader);
        };
        deps.videoDurationMs = [this](QString path) { return VideoEngines::durationOf(std::move(path), loader); };
    }
};

QString bodyValue(const QString& body, const QString& key)
{
    for (const QString& pair : body.split(QStringLiteral("∯"))) {
        if (pair.startsWith(key + QStringLiteral("≫")))
            return pair.mid(key.size() + 1);
    }
    return {};
}

} // namespace

TEST_F(ChatVideoSendTest, ThumbnailAndDurationComeFromTheMediaModule)
{
    const QString clip = MediaFixtures::makeClip(dir.path(), QStringLiteral("clip.mp4"), 2.0, 640, 360);
    ASSERT_FALSE(clip.isEmpty());
    openStore();
    service.current = XmppConnectionState::connected;
    ASSERT_TRUE(runVoidTask(controller->sendVideo(QStringLiteral("bob"), clip), 30000));

    const ChatMessage sent = *row(QString::number(kStart));
    EXPECT_EQ(bodyValue(sent.msg, QStringLiteral("video_path")), clip);
    EXPECT_EQ(bodyValue(sent.msg, QStringLiteral("duration")), QStringLiteral("00:02"));
    const QString thumb = bodyValue(sent.msg, QStringLiteral("img_path"));
    const QImage picture(thumb, "JPEG");
    ASSERT_FALSE(picture.isNull()) << sent.msg.toStdString();
    EXPECT_EQ(picture.width(), VideoThumbnailer::kMaxEdge);

    // The upload carries the module's thumbnail and duration; the message then goes out with the server's paths.
    ASSERT_TRUE(waitUntil([&] { return !service.sent.isEmpty(); }, 30000));
    ASSERT_EQ(uploader.calls.size(), 1);
    EXPECT_EQ(uploader.calls[0].thumbPath, thumb);
    EXPECT_EQ(uploader.calls[0].duration, QStringLiteral("00:02"));
    EXPECT_TRUE(service.sent[0].body.startsWith(QStringLiteral("video_path≫/srv/")))
        << service.sent[0].body.toStdString();
    QFile::remove(thumb);
}

TEST_F(ChatVideoSendWithoutModuleTest, TheSendFailsClearlyAndTheControllerRunsOn)
{
    const QString clip = MediaFixtures::makeClip(dir.path(), QStringLiteral("clip.mp4"), 1.0, 160, 120);
    ASSERT_FALSE(clip.isEmpty());
    openStore();
    service.current = XmppConnectionState::connected;
    ConsoleCapture console;
    ASSERT_TRUE(runVoidTask(controller->sendVideo(QStringLiteral("bob"), clip), 30000));

    // The message is kept without a thumbnail; the upload, which needs one, fails its attempt and nothing is sent.
    const ChatMessage stored = *row(QString::number(kStart));
    EXPECT_EQ(stored.msg, QStringLiteral("video_path≫") + clip + QStringLiteral("∯img_path≫∯duration≫00:00"));
    const QString failedAttempt = QStringLiteral("[MediaQueue] failed %1: thumb unavailable").arg(kStart);
    ASSERT_TRUE(waitUntil([&] { return !console.startingWith(failedAttempt).isEmpty(); }, 30000))
        << console.all().join('\n').toStdString();
    EXPECT_TRUE(uploader.calls.isEmpty());
    EXPECT_TRUE(service.sent.isEmpty());
    const QStringList unavailable = console.startingWith(QStringLiteral("[Media] module unavailable: no file "));
    ASSERT_EQ(unavailable.size(), 1) << console.all().join('\n').toStdString();
    EXPECT_TRUE(unavailable.first().contains(loader.path()));
    const QString thumbFailed = QStringLiteral("[Chat] thumb generate failed: [Media] module unavailable: no file ");
    // Asked at the send and again by the upload attempt; the module's own failure is logged once.
    EXPECT_EQ(console.startingWith(thumbFailed).size(), 2) << console.all().join('\n').toStdString();

    // Everything else still works.
    clock.advance(1000);
    ASSERT_TRUE(runVoidTask(controller->sendText(QStringLiteral("bob"), QStringLiteral("hello"))));
    ASSERT_EQ(service.sent.size(), 1);
    EXPECT_EQ(service.sent[0].body, QStringLiteral("hello"));
}
