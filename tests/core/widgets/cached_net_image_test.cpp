/*
 * Loads net images and avatars into a small QML window and judges them by their status, by pixels
 * of the grabbed window and by how many requests the test server got. The fixture gives each test
 * a support folder and a server of its own. A picture not yet registered there makes the load
 * fail, and registering it later lets a retry succeed. Loading is asynchronous, so tests wait for
 * a status or a picture before they settle and grab.
 */
#include "core/utils/app_folders.h"

#include "support/qml_harness.h"
#include "support/standin_server.h"
#include "support/wait_until.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One flat colour, so a pixel check holds however the picture is scaled.
QByteArray pngOf(QColor colour)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// GoogleTest builds a new object of this class for each test, so what one test writes to the
// folder is not found by the next.
class CachedImageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppFolders::setApplicationSupport(folder.path());
        server.onStatic(QStringLiteral("red.png"), pngOf(Qt::red), "image/png");
    }
    // Runs before the members are destroyed, so the setting is cleared while the folder still
    // exists.
    void TearDown() override { AppFolders::setApplicationSupport(QString()); }

    QString urlOf(const QString& name) const { return server.filesUrl(QStringLiteral("/images/") + name); }
    QQuickItem* load(const QByteArray& item)
    {
        return harness.loadQml("import QtQuick\nimport Marlowfen\nRectangle { color: 'white'\n" + item + "\n}\n");
    }
    QQuickItem* find(const char* name) { return harness.find(QString::fromLatin1(name)); }

    // Members are destroyed in reverse order: the window with its images first, then the server it
    // loads from, then the folder.
    QTemporaryDir folder;
    StandinServer server;
    QmlHarness harness{QSize(240, 120)};
};

} // namespace

TEST_F(CachedImageFixture, LoadsThroughTheDiskCache)
{
    ASSERT_NE(
        load("CachedNetImage { width: 100; height: 100; url: '" + urlOf(QStringLiteral("red.png")).toUtf8() + "' }"),
        nullptr);
    QQuickItem* view = find("cachedNetImage");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([view] { return view->property("status").toInt() == 1; })); // Image.Ready
    harness.settle();
    EXPECT_EQ(harness.grab().pixelColor(50, 50), QColor(Qt::red));
}

TEST_F(CachedImageFixture, AFailedImageShowsTapToReloadAndATapLoadsAgain)
{
    const QByteArray url = urlOf(QStringLiteral("late.png")).toUtf8();
    ASSERT_NE(load("CachedNetImage { width: 200; height: 100; url: '" + url + "' }"), nullptr);
    QQuickItem* view = find("cachedNetImage");
    ASSERT_TRUE(waitUntil([view] { return view->property("status").toInt() == 3; })); // Image.Error
    harness.settle();
    EXPECT_FALSE(harness.grabTo(QStringLiteral("cached_net_image_error")).isEmpty());
    EXPECT_EQ(harness.grab().pixelColor(5, 5), QColor(0x9E, 0x9E, 0x9E));
    // Counted after the failure, so growth beyond this number comes from the tap.
    const qsizetype asked = server.requests().size();

    server.onStatic(QStringLiteral("late.png"), pngOf(Qt::red), "image/png");
    ASSERT_TRUE(harness.click(QStringLiteral("cachedNetImageError")));
    ASSERT_TRUE(waitUntil([view] { return view->property("status").toInt() == 1; }));
    EXPECT_GT(server.requests().size(), asked);
    harness.settle();
    EXPECT_EQ(harness.grab().pixelColor(100, 50), QColor(Qt::red));
}

TEST_F(CachedImageFixture, WithoutTapToRetryATapChangesNothing)
{
    const QByteArray url = urlOf(QStringLiteral("gone.png")).toUtf8();
    ASSERT_NE(load("CachedNetImage { width: 200; height: 100; tapToRetry: false; url: '" + url + "' }"), nullptr);
    QQuickItem* view = find("cachedNetImage");
    ASSERT_TRUE(waitUntil([view] { return view->property("status").toInt() == 3; }));
    const qsizetype asked = server.requests().size();
    // The picture could load from here on, so a status still at 3 means that the tap started no
    // new try, and the unchanged request count confirms it.
    server.onStatic(QStringLiteral("gone.png"), pngOf(Qt::red), "image/png");
    ASSERT_TRUE(harness.click(QStringLiteral("cachedNetImageError")));
    harness.settle();
    EXPECT_EQ(view->property("status").toInt(), 3);
    EXPECT_EQ(server.requests().size(), asked);
}

TEST_F(CachedImageFixture, AnAvatarIsARoundPictureOnItsBackground)
{
    const QByteArray url = urlOf(QStringLiteral("red.png")).toUtf8();
    ASSERT_NE(load("CachedAvatar { x: 20; y: 20; radius: 40; backgroundColor: 'blue'; url: '" + url + "' }"), nullptr);
    QQuickItem* view = find("cachedNetImage");
    ASSERT_NE(view, nullptr);
    QQuickItem* circle = find("cachedAvatarCircle");
    ASSERT_TRUE(waitUntil([circle] { return circle->property("hasPicture").toBool(); }));
    harness.settle();
    EXPECT_FALSE(harness.grabTo(QStringLiteral("cached_avatar_picture")).isEmpty());
    const QImage shot = harness.grab();
    // The circle's centre is at 20 + 40 = 60 on both axes. (60, 22) lies 38 from it, within the
    // radius of 40, while (23, 23) and (97, 97) are 37 off on both axes, about 52 in a straight
    // line.
    EXPECT_EQ(shot.pixelColor(60, 60), QColor(Qt::red));   // centre
    EXPECT_EQ(shot.pixelColor(60, 22), QColor(Qt::red));   // just inside the top of the circle
    EXPECT_EQ(shot.pixelColor(23, 23), QColor(Qt::white)); // the square's corner lies outside the circle
    EXPECT_EQ(shot.pixelColor(97, 97), QColor(Qt::white));
}

TEST_F(CachedImageFixture, AnAvatarWithoutPictureShowsThePersonOnItsBackgroundAndATapLoadsAgain)
{
    // An empty url leaves no picture to wait for, so settling is enough before the grab.
    ASSERT_NE(load("CachedAvatar { x: 20; y: 20; radius: 40; backgroundColor: 'blue'; url: '' }"), nullptr);
    harness.settle();
    EXPECT_FALSE(harness.grabTo(QStringLiteral("cached_avatar_empty")).isEmpty());
    QImage shot = harness.grab();
    // This point is 30 left of the centre, so within the radius of 40 yet beside the person.
    EXPECT_EQ(shot.pixelColor(30, 60), QColor(Qt::blue));  // background inside the circle
    EXPECT_EQ(shot.pixelColor(23, 23), QColor(Qt::white)); // outside the circle
    EXPECT_EQ(shot.pixelColor(60, 50), QColor(Qt::white)); // the person's head

    const QByteArray url = urlOf(QStringLiteral("later.png")).toUtf8();
    // The object name lets the later tap be aimed at the avatar as a whole.
    ASSERT_NE(load("CachedAvatar { objectName: 'failing'; x: 20; y: 20; radius: 40; backgroundColor: 'blue'; url: '" +
                   url + "' }"),
              nullptr);
    QQuickItem* view = find("cachedNetImage");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([view] { return view->property("status").toInt() == 3; }));
    harness.settle();
    EXPECT_FALSE(harness.grabTo(QStringLiteral("cached_avatar_failed")).isEmpty());
    shot = harness.grab();
    EXPECT_EQ(shot.pixelColor(30, 60), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(60, 50), QColor(Qt::white));

    server.onStatic(QStringLiteral("later.png"), pngOf(Qt::red), "image/png");
    // Now that the picture is registered, the tap has to bring hasPicture to true and cover the
    // person with red.
    ASSERT_TRUE(harness.click(QStringLiteral("failing")));
    QQuickItem* circle = find("cachedAvatarCircle");
    ASSERT_TRUE(waitUntil([circle] { return circle->property("hasPicture").toBool(); }));
    harness.settle();
    EXPECT_FALSE(harness.grabTo(QStringLiteral("cached_avatar_retried")).isEmpty());
    EXPECT_EQ(harness.grab().pixelColor(60, 60), QColor(Qt::red));
}
