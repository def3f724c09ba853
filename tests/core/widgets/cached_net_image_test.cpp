#include "core/utils/app_folders.h"

#include "support/qml_harness.h"
#include "support/standin_server.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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

// Spins the event loop until the condition holds (downloads and decoding run on real time).
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

class CachedImageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppFolders::setApplicationSupport(folder.path());
        server.onStatic(QStringLiteral("red.png"), pngOf(Qt::red), "image/png");
    }
    void TearDown() override { AppFolders::setApplicationSupport(QString()); }

    QString urlOf(const QString& name) const { return QStringLiteral("http://%1/images/%2").arg(server.host(), name); }
    QQuickItem* load(const QByteArray& item)
    {
        return harness.loadQml("import QtQuick\nimport Marlowfen\nRectangle { color: 'white'\n" + item + "\n}\n");
    }
    QQuickItem* find(const char* name) { return harness.find(QString::fromLatin1(name)); }

    QTemporaryDir folder;
    StandinServer server;
    QmlHarness harness{QSize(240, 120)};
};

} // namespace

TEST_F(CachedImageFixture, LoadsThroughTheDiskCache)
{
    ASSERT_NE(load("CachedNetImage { width: 100; height: 100; url: '" + urlOf(QStringLiteral("red.png")).toUtf8() + "' }"), nullptr);
    QQuickItem* view = find("cachedNetImage");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([view] { return view->property("status").toInt() == 1; })); // Image.Ready
    harness.settle();
    EXPECT_EQ(harness.grab().pixelColor(50, 50), QColor(Qt::red));
}
