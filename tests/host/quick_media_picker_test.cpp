/*
 * Opens the picker's file dialog inside a harness window and checks that the highlighted row can
 * be read, by computing the contrast between its text and its background. The fixture points
 * XDG_CONFIG_HOME at a temporary folder before the picker exists, so the dialog has known files to
 * list. The pick runs as a coroutine beside the test, which inspects the open dialog and then
 * cancels it with Escape.
 */
#include "plugins/quick_media_picker.h"

#include "support/qml_harness.h"
#include "support/wait_until.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted. Black
// gives 0 and white gives 1.
double luminance(const QColor& c)
{
    const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The lighter colour goes on top, so the order of the arguments does not matter. The result runs
// from 1 for equal luminance to 21 for black on white: 1.05 / 0.05.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The first file row the dialog marks as chosen, anywhere below item.
QQuickItem* chosenRow(QQuickItem* item)
{
    if (item->inherits("QQuickFileDialogDelegate") && item->property("highlighted").toBool())
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = chosenRow(child))
            return found;
    }
    return nullptr;
}

// A Pictures folder of its own with three files, named by the member's user-dirs file.
class QuickMediaPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("config")));
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("pics")));
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
            QFile file(home.filePath(QStringLiteral("pics/") + QLatin1String(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        QFile dirs(home.filePath(QStringLiteral("config/user-dirs.dirs")));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_PICTURES_DIR=\"" + home.filePath(QStringLiteral("pics")).toUtf8() + "\"\n");
        dirs.close();
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", savedConfig); }

    QTemporaryDir home;
    QByteArray savedConfig;
};

TEST_F(QuickMediaPickerTest, TheChosenRowReadsWell)
{
    QmlHarness harness(QSize(800, 600));
    ASSERT_NE(harness.loadQml("import QtQuick\nRectangle { color: 'white' }\n"), nullptr);
    QuickMediaPicker picker(harness.engine(), harness.window());

    // Stays without a value until the pick ends, which tells a dialog still open from one that
    // returned an empty list.
    std::optional<QStringList> picked;
    // The coroutine reaches picked and picker through this closure, so the closure has to stay a
    // named local that outlives the task.
    auto run = [&]() -> QCoro::Task<> { picked = co_await picker.pickImages(1, 90); };
    QCoro::Task<> task = run();

    QQuickItem* row = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (row = chosenRow(harness.window()->contentItem())) != nullptr; }));
    harness.settle();
    auto* palette = row->property("palette").value<QObject*>();
    auto* background = row->property("background").value<QQuickItem*>();
    ASSERT_TRUE(palette && background);
    const QColor text = palette->property("highlightedText").value<QColor>();
    const QColor shade = background->property("color").value<QColor>();
    // Readable (the contrast asked of body text), and still marked apart from the other rows.
    EXPECT_GE(contrast(text, shade), 4.5) << text.name().toStdString() << " on " << shade.name().toStdString();
    EXPECT_NE(shade, palette->property("base").value<QColor>());
    harness.grabTo(QStringLiteral("host-file-dialog"));

    // Ends the pick before the test returns; otherwise the suspended task would outlast the locals
    // it refers to.
    QTest::keyClick(harness.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return picked.has_value(); }));
    EXPECT_TRUE(picked->isEmpty());
}

} // namespace
