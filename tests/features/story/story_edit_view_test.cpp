/*
 * Drives the story editor as a user would, with clicks, key events and drags in a real QML window,
 * and checks the texts shown, the page state behind them, the queue's rows and the stories that
 * reach a test server. load() puts the queue into the engine's wiring, then loads a navigator that
 * opens the page and keeps the answer of its closed signal in the root's result property. Uploads
 * can be held at a gate, so a test can look at the queued row before it is sent. The window has to
 * go before the queue its page uses.
 */
#include "features/main/app_wiring.h"
#include "features/story/story_edit_page_state.h"
#include "features/story/story_time_picker_state.h"

#include "core/debug_log/log_file.h"
#include "core/l10n/app_strings.h"
#include "core/storage/app_prefs.h"
#include "core/utils/app_folders.h"
#include "core/widgets/app_toast.h"
#include "features/story/story_api.h"
#include "features/story/story_dao.h"
#include "features/story/story_upload_queue.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/pause_gate.h"
#include "support/qml_harness.h"
#include "support/standin_server.h"
#include "support/standin_story_model.h"
#include "support/kept_fake.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A flat colour with a big label, so that the pictures can be told apart in the screenshots.
QByteArray jpeg(QColor colour, const QString& label)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(80);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, label);
    // Painting has to end before the image is saved, as the painter still holds it until then.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// The editor inside a pane navigator of its own (as the story list opens it), over the real queue on the test's
// folders, uploading to a stand-in server with the story double.
struct StoryEditViewTest : ::testing::Test {
    AccountFixture account;
    FakeClock clock{QDateTime(QDate(2024, 3, 7), QTime(9, 15, 2)).toMSecsSinceEpoch()};
    // Declared before the model, which is built on it.
    StandinServer server;
    StandinStoryModel model{server};
    QTemporaryDir support;
    // Uploads wait here, so the story is seen queued first.
    PauseGate uploads;
    // Declared after the gate and the server, since its uploads use both.
    std::unique_ptr<StoryUploadQueue> queue;
    std::unique_ptr<QmlHarness> harness;

    // The server must be listening before its host is stored, and the host is stored before the
    // queue exists, so no upload can go to another address.
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(support.isValid());
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));
        ASSERT_TRUE(runVoidTask(AppPrefs::setServerHost(server.host())));
        account.setAccount("alice");
        AppFolders::setApplicationSupport(support.path());
        setLogDir(support.filePath("log"));
        StoryUploadQueueDeps deps;
        // The story is taken by value and so stays in the coroutine's frame during the wait. The
        // captured this does not: it belongs to the lambda object, which therefore has to outlive
        // the call. After the gate the real API call is made, so the request itself is tested too.
        deps.upload = keptFake([this](StoryUpload story) -> QCoro::Task<nlohmann::ordered_json> {
            co_await uploads.pass();
            co_return co_await StoryApi::instance().addStoryFromWeb(std::move(story));
        });
        queue = std::make_unique<StoryUploadQueue>(std::move(deps));
    }
    // The page goes before the queue it was wired to, and the queue before the database it reads.
    // Only then are the log and the folders let go.
    void TearDown() override
    {
        harness.reset();
        queue.reset();
        runVoidTask(StoryDao::instance().close());
        flushLog();
        setLogDir({});
        AppFolders::setApplicationSupport({});
    }

    FakeMediaPicker& picker() { return *account.plugins.mediaPicker; }

    // The properties are handed to StoryEditPage as they are, for instance item, insertAfterTime
    // or desktopTimeForm. Returns null when the QML does not load, which the tests check first.
    QQuickItem* load(const QVariantMap& properties = {}, QSize window = QSize(450, 845))
    {
        harness = std::make_unique<QmlHarness>(window);
        AppWiring wiring;
        wiring.storyEdit.queue = queue.get();
        // Has to come before loadQml(): the page is opened while the root is being completed and
        // needs the queue by then.
        AppWiring::install(harness->engine(), wiring);
        QQuickItem* root = harness->loadQml(R"(
import QtQuick
import Marlowfen
Item {
    id: root
    width: 450
    height: 845
    property var pageProperties: ({})
    property var result: "none"
    DesktopPaneNavigator {
        anchors.fill: parent
        child: Component { Item {} }
        Component.onCompleted: {
            const page = openPage("StoryEditPage", root.pageProperties)
            page.closed.connect(answer => root.result = answer)
        }
    }
})",
                                            {{"pageProperties", properties}});
        if (root)
            root->setSize(window);
        // Pages slide in; a tap during the slide goes nowhere.
        waitUntil([&] {
            // Two conditions, because the title can already be laid out while the navigator is
            // still busy with the slide.
            QQuickItem* stack = item("desktopPaneNavigator");
            return shown("storyEditTitle") && stack && !stack->property("busy").toBool();
        });
        return root;
    }
    // Looks the item up anew on each call, so that no pointer is kept to a tile the grid has since
    // replaced.
    QQuickItem* item(const QString& name) const { return harness->findInWindow(name); }
    bool shown(const QString& name) const { return QmlHarness::isLaidOut(item(name)); }
    QString textOf(const QString& name) const { return QmlHarness::textOf(item(name)); }
    bool click(const QString& name) { return harness->clickItem(item(name)); }
    void shoot(const QString& name)
    {
        harness->settle();
        EXPECT_FALSE(harness->grabTo(name).isEmpty());
    }
    // The C++ state behind the page, for values the screen shows in another form, such as the
    // compact time. Null when no page is open.
    StoryEditPageState* editor() const
    {
        QQuickItem* page = item("storyEditPage");
        return page ? qvariant_cast<StoryEditPageState*>(page->property("state")) : nullptr;
    }
    // Searches the objects below the root by name instead of the items in the window. Null while
    // the sheet does not exist.
    StoryTimePickerState* sheetState() const
    {
        QObject* sheet = harness->root()->findChild<QObject*>("storyTimeSheet");
        return sheet ? qvariant_cast<StoryTimePickerState*>(sheet->property("state")) : nullptr;
    }
    // Stays "none" until the page closes, then holds the answer: true after a save.
    QVariant result() const { return harness->root()->property("result"); }
    QString toastText() const
    {
        QQuickItem* toast = AppToast::instance().current();
        return toast ? toast->property("message").toString() : QString();
    }
    // Sends keys one by one instead of setting the text, so the field's own limits on input apply
    // and its change handlers run for each character. Text goes in at the cursor; with replace the
    // old text is selected first, and the first key overwrites it.
    void typeInto(const QString& name, const QString& text, bool replace = false)
    {
        QQuickItem* found = item(name);
        ASSERT_NE(found, nullptr) << name.toStdString();
        found->forceActiveFocus();
        if (replace)
            QMetaObject::invokeMethod(found, "selectAll");
        harness->settle();
        // A key code is given only for ASCII letters, digits and the line break: 'a' becomes 65,
        // which is Qt::Key_A. Others, such as '§' or '-', travel as unknown keys, and the field
        // takes them from the event's text.
        for (const QChar c : text) {
            const int key = c.isLetterOrNumber() && c.unicode() < 128 ? int(c.toUpper().unicode())
                            : c == u'\n'                              ? int(Qt::Key_Return)
                                                                      : int(Qt::Key_unknown);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(harness->window(), &press);
            QCoreApplication::sendEvent(harness->window(), &release);
        }
        harness->settle();
    }
    QString picture(const QString& name, QColor colour)
    {
        const QString path = account.dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            ADD_FAILURE() << "cannot write " << path.toStdString();
        // The label is the first letter of the name, so one.jpg shows an O.
        f.write(jpeg(colour, name.left(1).toUpper()));
        return path;
    }
    // Waits until the first count local pictures are decoded (status 1 is Image.Ready) and the
    // last tile has left the left edge. A single tile rightly stays at x 0, so for one picture the
    // position says nothing and is not looked at.
    bool tilesReady(int count)
    {
        return waitUntil([&] {
            for (int i = 0; i < count; ++i) {
                QQuickItem* image = item("storyEditPhotoLocal_" + QString::number(i));
                if (!image || image->property("status").toInt() != 1)
                    return false;
            }
            // The grid lays its tiles out on the next polish: until then they overlap.
            QQuickItem* last = item("storyEditPhoto_" + QString::number(count - 1));
            return count < 2 || (last && last->x() > 0);
        });
    }
    // Drags the item's middle by dy in small steps, as a finger would.
    void drag(QQuickItem* target, int dy)
    {
        // Taken once at the start: the wheel moves under the pointer, but the path must stay a
        // straight line.
        const QPoint from = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mousePress(harness->window(), Qt::LeftButton, Qt::NoModifier, from);
        const int steps = 12;
        // With dy -80 the pointer goes to -6, -13, -20 and so on; multiplying before dividing
        // makes the last step exactly -80. Events are handled after each step, so the wheel
        // follows the moves one at a time.
        for (int i = 1; i <= steps; ++i) {
            QTest::mouseMove(harness->window(), from + QPoint(0, dy * i / steps));
            QCoreApplication::processEvents();
        }
        QTest::mouseRelease(harness->window(), Qt::LeftButton, Qt::NoModifier, from + QPoint(0, dy));
    }
    // An entry is named after its dropdown and its label, as in storyTimeMonth_02, so months, days
    // and hours are given with two digits. A failed ASSERT here leaves only this helper, not the
    // test that called it.
    void chooseFromDropdown(const QString& dropdown, const QString& label)
    {
        ASSERT_TRUE(click(dropdown));
        const QString entry = dropdown + "_" + label;
        ASSERT_TRUE(waitUntil([&] { return shown(entry); })) << entry.toStdString();
        // The list may open scrolled: the entry is tapped where it is.
        ASSERT_TRUE(click(entry));
        harness->settle();
    }
};

} // namespace

TEST_F(StoryEditViewTest, ANewStoryWithTwoPickedPicturesIsQueuedAndThenUploaded)
{
    const QString first = picture("one.jpg", QColor(40, 120, 200));
    const QString second = picture("two.jpg", QColor(200, 120, 40));
    picker().images = {first, second};
    // Closed before the save, or the row could be uploaded and gone before it is read.
    uploads.close();
    ASSERT_NE(load(), nullptr);
    EXPECT_EQ(textOf("storyEditTitle"), "New Story");
    EXPECT_EQ(textOf("storyEditTime"), "2024-03-07 09:15:02");
    EXPECT_FALSE(shown("storyEditPhoto_0"));

    ASSERT_TRUE(click("storyEditAddPhoto"));
    ASSERT_TRUE(tilesReady(2));
    EXPECT_EQ(picker().lastMaxCount, 9);
    EXPECT_EQ(picker().lastQuality, 50);
    // Two of nine places are taken, so the add tile must still be there.
    EXPECT_TRUE(shown("storyEditAddPhoto"));
    typeInto("storyEditContent", "Morning walk\nby the river");
    EXPECT_EQ(editor()->content(), "Morning walk\nby the river");
    shoot("story-edit-new");

    ASSERT_TRUE(click("storyEditSave"));
    // The page answers true as soon as the story is queued; the upload is still held at this
    // point.
    ASSERT_TRUE(waitUntil([&] { return result() == QVariant(true); })) << result().toString().toStdString();
    EXPECT_EQ(toastText(), "Saved, uploading in background");
    const QList<StoryPendingItem> items = *runTask(queue->allPending());
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].content, "Morning walk\nby the river");
    EXPECT_EQ(items[0].storyTime, "20240307091502");
    EXPECT_EQ(items[0].images.size(), 2);
    EXPECT_TRUE(model.stories("alice").isEmpty()); // queued only

    uploads.open();
    ASSERT_TRUE(waitUntil([&] { return model.stories("alice").size() == 1; }));
    const StandinStoryModel::Story up = model.stories("alice")[0];
    EXPECT_EQ(up.content, "Morning walk\nby the river");
    EXPECT_EQ(up.storyTime, "20240307091502");
    EXPECT_EQ(up.photos.split(',').size(), 2);
    // The row leaves the queue only after the upload, so this also waits for the work to end
    // before the fixture is taken down.
    ASSERT_TRUE(waitUntil([&] { return runTask(queue->allPending())->isEmpty(); }));
}

TEST_F(StoryEditViewTest, AnEditShowsTheStoryAndKeepsItsIdAndTimes)
{
    // Only lake.jpg is put on the server. The story's second photo cannot be loaded and must show
    // the error tile.
    model.addPicture("story/photo/lake.jpg", jpeg(QColor(20, 160, 90), "L"));
    StoryItem story;
    story.storyId = 42;
    story.username = "alice";
    story.content = "At the lake";
    story.storyTime = "20230510173000";
    story.photos = "story/photo/lake.jpg,story/photo/missing.jpg";
    story.createTime = "20230510180000";
    story.editTime = "20230511090000";
    QVariantMap input = story.toMap();
    input.insert("isPending", false);
    input.insert("pendingId", "");
    uploads.close(); // the edit is read back queued, before its upload
    ASSERT_NE(load({{"item", input}}), nullptr);
    EXPECT_EQ(textOf("storyEditTitle"), "Edit Story");
    EXPECT_EQ(textOf("storyEditContent"), "At the lake");
    EXPECT_EQ(textOf("storyEditTime"), "2023-05-10 17:30:00");
    ASSERT_TRUE(waitUntil([&] { return shown("storyEditPhoto_1"); }));
    // The error view is searched inside the second tile, so an error in the first would not count.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* tile = item("storyEditPhoto_1");
        return tile && QmlHarness::findInTree(tile, "cachedNetImageError") &&
               QmlHarness::findInTree(tile, "cachedNetImageError")->property("active").toBool();
    }));
    shoot("story-edit-edit");

    // "At the lake" has 11 characters, so the typed words go on at its end.
    item("storyEditContent")->setProperty("cursorPosition", 11);
    typeInto("storyEditContent", ", at dusk");
    ASSERT_TRUE(click("storyEditSave"));
    ASSERT_TRUE(waitUntil([&] { return result() == QVariant(true); }));
    const QList<StoryPendingItem> items = *runTask(queue->allPending());
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].storyId, 42);
    EXPECT_EQ(items[0].createTime, "20230510180000");
    EXPECT_EQ(items[0].editTime, "20230511090000");
    EXPECT_EQ(items[0].storyTime, "20230510173000");
    EXPECT_EQ(items[0].content, "At the lake, at dusk");
    // A photo that could not be shown is still part of the story: its path is queued unchanged,
    // and saving does not drop it.
    EXPECT_EQ(items[0].images, QStringList({"story/photo/lake.jpg", "story/photo/missing.jpg"}));
    uploads.open();
    // Only gives the upload time to finish before the teardown; how it ends is not what this test
    // is about.
    waitUntil([&] { return runTask(queue->allPending())->isEmpty(); });
}

TEST_F(StoryEditViewTest, InsertAfterTheLastSecondOfFebruaryTwentyEighthGivesTheLeapDay)
{
    // No item is passed: the insert time alone makes the page an insert.
    ASSERT_NE(load({{"insertAfterTime", "20240228235959"}}), nullptr);
    EXPECT_EQ(textOf("storyEditTitle"), "Insert Story");
    EXPECT_EQ(textOf("storyEditTime"), "2024-02-29 00:00:00");
    EXPECT_EQ(editor()->storyTime(), "20240229000000");

    // Blank text is refused before the photos are looked at; nothing is queued and the page stays.
    typeInto("storyEditContent", "  \n ");
    ASSERT_TRUE(click("storyEditSave"));
    EXPECT_EQ(toastText(), "Story content is required!");
    // Typed behind the blanks already there, so the text is no longer empty and the separator is
    // what gets refused.
    typeInto("storyEditContent", "a § here");
    ASSERT_TRUE(click("storyEditSave"));
    EXPECT_EQ(toastText(), AppStrings::storyContentSeparator());
    shoot("story-edit-insert-refused");
    // Still the starting value, so the page has not closed.
    EXPECT_EQ(result().toString(), "none");
    EXPECT_TRUE(runTask(queue->allPending())->isEmpty());
}

TEST_F(StoryEditViewTest, ThePreviewsBinRemovesThePreviewedPhoto)
{
    picker().images = {picture("a.jpg", Qt::darkRed), picture("b.jpg", Qt::darkGreen), picture("c.jpg", Qt::darkBlue)};
    ASSERT_NE(load(), nullptr);
    ASSERT_TRUE(click("storyEditAddPhoto"));
    ASSERT_TRUE(tilesReady(3));

    ASSERT_TRUE(click("storyEditPhoto_1"));
    ASSERT_TRUE(waitUntil([&] { return shown("storyEditPreviewDelete"); }));
    ASSERT_TRUE(waitUntil([&] { return item("storyEditPreviewLocal")->property("status").toInt() == 1; }));
    // The middle picture is chosen on purpose: a bin that always took the first or the last photo
    // would fail the check below.
    EXPECT_TRUE(item("storyEditPreviewLocal")->property("source").toString().endsWith("b.jpg"));
    shoot("story-edit-preview");
    ASSERT_TRUE(click("storyEditPreviewDelete"));
    ASSERT_TRUE(waitUntil([&] { return !shown("storyEditPreviewDelete"); }));
    EXPECT_EQ(editor()->photos().join(','), picker().images[0] + ',' + picker().images[2]);

    // The remove badge takes its own tile (once the grid has laid the tiles out again); the cross only closes.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* second = item("storyEditPhoto_1");
        return second && second->x() > 0;
    }));
    // Tile 0 is now a.jpg and tile 1 is c.jpg; removing the first leaves c.jpg alone.
    ASSERT_TRUE(click("storyEditPhotoRemove_0"));
    EXPECT_EQ(editor()->photos().join(','), picker().images[2]);
    // The badge lies on the tile, and its click must not open the preview as well.
    EXPECT_FALSE(shown("storyEditPreviewClose"));
    ASSERT_TRUE(click("storyEditPhoto_0"));
    ASSERT_TRUE(waitUntil([&] { return shown("storyEditPreviewClose"); }));
    ASSERT_TRUE(click("storyEditPreviewClose"));
    ASSERT_TRUE(waitUntil([&] { return !shown("storyEditPreviewClose"); }));
    EXPECT_EQ(editor()->photos().size(), 1);
}

// Escape closes the photo preview and the time sheet (the year dialog over it first), and the story's text field
// has the keys again.
TEST_F(StoryEditViewTest, EscapeClosesThePreviewAndTheTimeSheetAndTheTextFieldTypesOn)
{
    picker().images = {picture("a.jpg", Qt::darkRed)};
    // Asks for the wheels, since the year dialog opens from the year wheel.
    ASSERT_NE(load({{"desktopTimeForm", false}}), nullptr);
    ASSERT_TRUE(click("storyEditAddPhoto"));
    ASSERT_TRUE(tilesReady(1));
    // The key goes to the window and not to a chosen item, so the focus decides what Escape
    // closes.
    const auto escape = [&] {
        QTest::keyClick(harness->window(), Qt::Key_Escape);
        harness->settle();
    };

    // The grid lays its tile out on the next frames.
    waitUntil([] { return false; }, 300);
    // The text field gets the focus first, so the test can see it come back when the preview
    // closes.
    item("storyEditContent")->forceActiveFocus();
    harness->settle();
    ASSERT_TRUE(click("storyEditPhoto_0"));
    ASSERT_TRUE(waitUntil([&] { return shown("storyEditPreviewClose"); }));
    escape();
    ASSERT_TRUE(waitUntil([&] { return !shown("storyEditPreviewClose"); }));
    EXPECT_EQ(editor()->photos().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return item("storyEditContent")->hasActiveFocus(); }));

    const QString time = textOf("storyEditTime");
    ASSERT_TRUE(click("storyEditTimeRow"));
    ASSERT_TRUE(waitUntil([&] { return shown("storyTimeYearWheel"); }));
    QQuickItem* years = item("storyTimeYearWheel");
    const QPoint centre = years->mapToScene(QPointF(years->width() / 2, years->height() / 2)).toPoint();
    QTest::mousePress(harness->window(), Qt::LeftButton, Qt::NoModifier, centre);
    // The button stays down until the dialog shows, which makes this a long press. The result is
    // kept and checked after the release, so a failure does not leave the button pressed.
    const bool dialog = waitUntil([&] { return shown("storyTimeYearInput"); }, 5000);
    QTest::mouseRelease(harness->window(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(dialog);
    // The first Escape may close only the dialog; the wheels under it must still be there for the
    // second.
    escape();
    ASSERT_TRUE(waitUntil([&] { return !shown("storyTimeYearInput"); }));
    EXPECT_TRUE(shown("storyTimeYearWheel"));
    escape();
    ASSERT_TRUE(waitUntil([&] { return !shown("storyTimeYearWheel"); }));
    // Leaving the sheet with Escape does not change the story's time.
    EXPECT_EQ(textOf("storyEditTime"), time);
    ASSERT_TRUE(waitUntil([&] { return item("storyEditContent")->hasActiveFocus(); }));
    typeInto("storyEditContent", "ok");
    // The field was empty until now, so exactly the two typed letters show that the keys reach it
    // again.
    EXPECT_EQ(editor()->content(), "ok");
}

TEST_F(StoryEditViewTest, TheDesktopFormChoosesATimeBeforeTheEraAndRefusesAYearItDoesNotShow)
{
    ASSERT_NE(load({{"desktopTimeForm", true}}), nullptr);
    ASSERT_TRUE(click("storyEditTimeRow"));
    ASSERT_TRUE(waitUntil([&] { return shown("storyTimeYearField"); }));
    EXPECT_EQ(textOf("storyTimeYearField"), "2024");
    EXPECT_FALSE(shown("storyTimeYearWheel"));

    // 6000 typed: the year stays 600 and OK is refused with the sheet still open.
    typeInto("storyTimeYearField", "6000", true);
    ASSERT_TRUE(click("storyTimeOk"));
    EXPECT_EQ(toastText(), "Invalid year format");
    // The toast keeps clear of the sheet's title.
    {
        QQuickItem* toast = AppToast::instance().current();
        QQuickItem* title = item("storyTimeTitle");
        ASSERT_TRUE(toast && title);
        // Both rectangles are mapped to the scene first, as the two items have different parents
        // and their own coordinates cannot be compared.
        EXPECT_FALSE(toast->mapRectToScene(QRectF(0, 0, toast->width(), toast->height()))
                         .intersects(title->mapRectToScene(QRectF(0, 0, title->width(), title->height()))));
        shoot("story-time-desktop-toast");
    }
    EXPECT_TRUE(shown("storyTimeYearField"));
    // The year follows each key: 6, 60, 600. 6000 lies past 5000, the last year the wheel form
    // offers, so the last key changes nothing and the field no longer matches the state.
    EXPECT_EQ(sheetState()->year(), 600);

    // Replaces the refused 6000 that is still in the field.
    typeInto("storyTimeYearField", "-45", true);
    chooseFromDropdown("storyTimeMonth", "01");
    chooseFromDropdown("storyTimeDay", "31");
    // The day was 31 and February of this year has 28 days, so changing the month has to pull the
    // day back.
    chooseFromDropdown("storyTimeMonth", "02");
    EXPECT_EQ(sheetState()->day(), 28); // -45 is no leap year
    chooseFromDropdown("storyTimeHour", "23");
    shoot("story-time-desktop");
    ASSERT_TRUE(click("storyTimeOk"));
    ASSERT_TRUE(waitUntil([&] { return !shown("storyTimeYearField"); }));
    // Only year, month, day and hour were chosen; 15:02 is still from the time the page opened
    // with.
    EXPECT_EQ(textOf("storyEditTime"), "-0045-02-28 23:15:02");
    EXPECT_EQ(editor()->storyTime(), "-00450228231502");

    // Cancel after changes leaves the time as it was.
    ASSERT_TRUE(click("storyEditTimeRow"));
    ASSERT_TRUE(waitUntil([&] { return shown("storyTimeYearField"); }));
    // The field opens with the year padded to four digits behind its sign, although -45 was typed.
    EXPECT_EQ(textOf("storyTimeYearField"), "-0045");
    typeInto("storyTimeYearField", "1999", true);
    ASSERT_TRUE(click("storyTimeCancel"));
    ASSERT_TRUE(waitUntil([&] { return !shown("storyTimeYearField"); }));
    EXPECT_EQ(editor()->storyTime(), "-00450228231502");
}

TEST_F(StoryEditViewTest, TheWheelFormTakesATypedYearBeforeTheEraAndTurnedWheels)
{
    ASSERT_NE(load({{"desktopTimeForm", false}}), nullptr);
    ASSERT_TRUE(click("storyEditTimeRow"));
    ASSERT_TRUE(waitUntil([&] { return shown("storyTimeYearWheel"); }));
    EXPECT_FALSE(shown("storyTimeYearField"));
    QQuickItem* years = item("storyTimeYearWheel");
    // The years -5000 to 5000, both included, so an entry's index is the year plus 5000.
    EXPECT_EQ(years->property("count").toInt(), 10001);
    // The wheel may need a moment to turn to its year: 2024 sits at index 7024.
    ASSERT_TRUE(waitUntil([&] { return years->property("currentIndex").toInt() == 2024 + 5000; }));

    // A long press on the year wheel opens the year dialog.
    const QPoint centre = years->mapToScene(QPointF(years->width() / 2, years->height() / 2)).toPoint();
    QTest::mousePress(harness->window(), Qt::LeftButton, Qt::NoModifier, centre);
    const bool dialog = waitUntil([&] { return shown("storyTimeYearInput"); }, 5000);
    QTest::mouseRelease(harness->window(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(dialog);
    // Each character is allowed by the field, but together they are no number, so OK refuses it
    // and the year stays 2024.
    typeInto("storyTimeYearInput", "12-3");
    ASSERT_TRUE(click("storyTimeYearOk"));
    EXPECT_EQ(toastText(), "Invalid year format");
    EXPECT_EQ(sheetState()->year(), 2024);

    QTest::mousePress(harness->window(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(waitUntil([&] { return shown("storyTimeYearInput"); }, 5000));
    QTest::mouseRelease(harness->window(), Qt::LeftButton, Qt::NoModifier, centre);
    typeInto("storyTimeYearInput", "-500x0");
    EXPECT_EQ(textOf("storyTimeYearInput"), "-5000"); // only "-" and digits, five at most
    // typeInto() would add to the -5000 already there, so the field is emptied first.
    QMetaObject::invokeMethod(item("storyTimeYearInput"), "clear");
    typeInto("storyTimeYearInput", "-500");
    shoot("story-time-year-dialog");
    ASSERT_TRUE(click("storyTimeYearOk"));
    // Index 4500. Checking the wheel as well as the state shows that a typed year also turns the
    // wheel.
    ASSERT_TRUE(waitUntil([&] { return years->property("currentIndex").toInt() == -500 + 5000; }));
    EXPECT_EQ(sheetState()->year(), -500);

    // The month wheel dragged up: wherever it comes to rest is the month.
    QQuickItem* months = item("storyTimeMonthWheel");
    // Dragging up brings later months to the middle, so the wheel must end beyond March, where it
    // began.
    drag(months, -80);
    // The wheel rolls on after the release, and its index counts only once it has come to rest.
    ASSERT_TRUE(waitUntil([&] { return !months->property("moving").toBool(); }));
    harness->settle();
    // The wheel counts from 0 and months from 1: index 3 is April.
    const int month = months->property("currentIndex").toInt() + 1;
    EXPECT_GT(month, 3);
    EXPECT_EQ(sheetState()->month(), month);
    shoot("story-time-wheels");
    ASSERT_TRUE(click("storyTimeOk"));
    ASSERT_TRUE(waitUntil([&] { return !shown("storyTimeYearWheel"); }));
    // Where the wheel stops is not fixed, so the expected text is built from the month found, with
    // two digits: 4 gives "04".
    const QString mm = QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
    // Day 7 exists in every month, so it stays whatever month came up, and the time of day is
    // untouched.
    EXPECT_EQ(editor()->storyTime(), "-0500" + mm + "07091502");
    EXPECT_EQ(textOf("storyEditTime"), "-0500-" + mm + "-07 09:15:02");
}
