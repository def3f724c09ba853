/*
 * Runs the story editor's page state without QML and checks its properties, its toast and close
 * signals, and the rows left in the upload queue. A page gets its item and insert time before
 * start(), is fed by a fake picker and saves into a real queue that is told there is no network,
 * so an accepted story stays there to be read. Tests await runPickImages() and runSave() for a
 * finished result, or call pickImages(), save() and leave() with a gate closed to catch the page
 * in the middle of its work. The time helpers are static and tested without a page.
 */
#include "features/story/story_edit_page_state.h"

#include "core/debug_log/log_file.h"
#include "core/l10n/app_strings.h"
#include "core/storage/app_prefs.h"
#include "core/utils/app_folders.h"
#include "features/story/story_dao.h"
#include "features/story/story_upload_queue.h"

#include "../../core/network/image_fixtures.h"
#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/pause_gate.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The real store, whose inserts can be held so the page goes while the queue still works.
class HeldStore final : public StoryQueueStore {
public:
    PauseGate gate;
    // The item is taken by value, so it lives in the coroutine's frame while the insert waits at
    // the gate, even when the page that sent it is gone.
    QCoro::Task<qint64> insert(StoryPendingItem item) override
    {
        co_await gate.pass();
        co_return co_await StoryQueueStore::insert(std::move(item));
    }
};

// The real queue over story.db and a temporary folder, never online, so what is queued stays queued.
struct StoryEditPageStateTest : ::testing::Test {
    AccountFixture account;
    // Local time, which a new page must show as 20240307091502 until a test advances the clock.
    FakeClock clock{QDateTime(QDate(2024, 3, 7), QTime(9, 15, 2)).toMSecsSinceEpoch()};
    QTemporaryDir support;
    // Declared before the queue, which keeps a plain pointer to it and so has to be destroyed
    // first.
    HeldStore store;
    std::unique_ptr<StoryUploadQueue> queue;

    // The support folder is set before the queue is built, so that story.db and the log land in
    // this test's temporary folder.
    void SetUp() override
    {
        ASSERT_TRUE(support.isValid());
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));
        account.setAccount("alice");
        AppFolders::setApplicationSupport(support.path());
        setLogDir(support.filePath("log"));
        StoryUploadQueueDeps deps;
        deps.store = &store;
        // A coroutine lambda without captures: nothing in it depends on how long the lambda object
        // itself lives.
        deps.hasNetwork = [](QString) -> QCoro::Task<bool> { co_return false; };
        queue = std::make_unique<StoryUploadQueue>(std::move(deps));
    }
    // The queue goes first because it works on the database that is closed next. The log is
    // flushed while its folder is still set, and the temporary folder itself is only removed
    // later, with the fixture's members.
    void TearDown() override
    {
        queue.reset();
        runVoidTask(StoryDao::instance().close());
        flushLog();
        setLogDir({});
        AppFolders::setApplicationSupport({});
    }

    FakeMediaPicker& picker() { return *account.plugins.mediaPicker; }

    // Follows the order the page needs: item and insert time first, then start(), which settles
    // the mode from both. An invalid item is not passed on at all, and an empty insertAfter means
    // the page is no insert.
    std::unique_ptr<StoryEditPageState> page(const QVariant& item = {}, const QString& insertAfter = {})
    {
        auto state = std::make_unique<StoryEditPageState>(StoryEditServices{queue.get()});
        if (item.isValid())
            state->setItem(item);
        state->setInsertAfterTime(insertAfter);
        state->start();
        return state;
    }

    // ADD_FAILURE is used because the ASSERT macros cannot stand in a function that returns a
    // value. The file is closed when f goes out of scope, so its bytes are written out before a
    // caller uses the path.
    QString picture(const QString& name, const QByteArray& bytes = jpegBytes(64, 48))
    {
        const QString path = account.dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            ADD_FAILURE() << "cannot write " << path.toStdString();
        f.write(bytes);
        return path;
    }

    QList<StoryPendingItem> queued() { return runTask(queue->allPending()).value_or(QList<StoryPendingItem>()); }

    QString logText()
    {
        // Lines still waiting to be written would be missed without the flush.
        flushLog();
        QFile f(support.filePath("log/app.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // A story with traps in it: id and storyId differ, so mixing them up shows, the time has a
    // sign and 14 digits, and the photo list has an empty entry between its commas.
    static StoryItem uploaded()
    {
        StoryItem item;
        item.id = 3;
        item.storyId = 42;
        item.username = "alice";
        item.content = "at the lake";
        item.storyTime = "-00440315120000";
        item.photos = "story/photo/a.jpg,,story/photo/b.jpg";
        item.createTime = "20240101080000";
        item.editTime = "20240102080000";
        return item;
    }
};

QStringList toasts(const QSignalSpy& spy)
{
    QStringList texts;
    for (const QList<QVariant>& call : spy)
        texts << call.at(0).toString();
    return texts;
}

} // namespace

TEST(StoryEditTimesTest, OneSecondLaterCarriesOnTheDigitsAfterTheSign)
{
    // The answer for input that cannot be read. Length alone is no test of that: "-2024022823595"
    // has 14 characters but only 13 digits after the sign.
    const QString now = StoryEditPageState::today();
    // The sign is set aside, the digits are counted on as a plain date, and the sign is put back.
    // So -0500-12-31 23:59:59 becomes -0501-01-01, not -0499, and -0004 has a February 29 just as
    // 0004 has. Year 0000 is a leap year too, and 9999 rolls over into a year of five digits.
    const struct {
        const char* after;
        const char* result;
    } cases[] = {
        {"20240307091502", "20240307091503"},   {"20231231235959", "20240101000000"},
        {"20240228235959", "20240229000000"},   {"20230228235959", "20230301000000"},
        {"20240430235959", "20240501000000"},   {"20240229235959", "20240301000000"},
        {"00000228235959", "00000229000000"},   {"-05001231235959", "-05010101000000"},
        {"-00040228235959", "-00040229000000"}, {"-00010101000059", "-00010101000100"},
        {"00501231235959", "00510101000000"},   {"99991231235959", "100000101000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoryEditPageState::insertTimePlus1(c.after), QString::fromUtf8(c.result)) << c.after;
    // Not a sign and 14 digits: now.
    for (const char* bad : {"202402282359590", "2024022823595", "2024022823595a", "", "-2024022823595"})
        EXPECT_EQ(StoryEditPageState::insertTimePlus1(bad), now) << bad;
}

TEST(StoryEditTimesTest, CompactTimesAndToday)
{
    // Only the dash in front is a sign and stays; the other dashes, the colons and the space go.
    // "-0500-03-04 05:06:07" thus gives a sign and 14 digits.
    const struct {
        const char* shown;
        const char* compact;
    } cases[] = {
        {"2024-01-02 03:04:05", "20240102030405"},
        {"-0500-03-04 05:06:07", "-05000304050607"},
        {"-0001-12-31 23:59:59", "-00011231235959"},
        {"0000-02-29 12:00:00", "00000229120000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoryEditPageState::compactStoryTime(c.shown), QString::fromUtf8(c.compact)) << c.shown;

    EXPECT_EQ(StoryEditPageState::today(QDateTime(QDate(2024, 3, 7), QTime(9, 15, 2))), "20240307091502");
    // The year is not padded: 800, 0102 and 000000 make 13 digits.
    EXPECT_EQ(StoryEditPageState::today(QDateTime(QDate(800, 1, 2), QTime(0, 0, 0))), "8000102000000");
}

TEST_F(StoryEditPageStateTest, StartsByModeWithInsertFirst)
{
    auto fresh = page();
    EXPECT_EQ(fresh->mode(), StoryEditPageState::Mode::New);
    EXPECT_EQ(fresh->title(), AppStrings::newStory());
    EXPECT_EQ(fresh->storyTime(), "20240307091502");
    EXPECT_EQ(fresh->storyTimeText(), "2024-03-07 09:15:02");
    EXPECT_TRUE(fresh->content().isEmpty());
    EXPECT_TRUE(fresh->photos().isEmpty());

    auto edit = page(uploaded().toMap());
    EXPECT_EQ(edit->mode(), StoryEditPageState::Mode::Edit);
    EXPECT_EQ(edit->title(), AppStrings::editStoryTitle());
    EXPECT_EQ(edit->content(), "at the lake");
    // The empty entry between the two commas is dropped, so two photos remain.
    EXPECT_EQ(edit->photos(), QStringList({"story/photo/a.jpg", "story/photo/b.jpg"}));
    EXPECT_EQ(edit->storyTime(), "-00440315120000");
    const QVariantMap tile = edit->photoTiles().at(0).toMap();
    EXPECT_TRUE(tile.value("remote").toBool());
    EXPECT_TRUE(tile.value("url").toString().startsWith("http")) << tile.value("url").toString().toStdString();

    // An edit whose story has no time falls back to the clock, as a new story does.
    StoryItem timeless = uploaded();
    timeless.storyTime.clear();
    EXPECT_EQ(page(timeless.toMap())->storyTime(), "20240307091502");

    // Both an item and an insert time are given: the insert time decides the mode, and nothing of
    // the item's text or photos is taken over.
    auto insert = page(uploaded().toMap(), "20240228235959");
    EXPECT_EQ(insert->mode(), StoryEditPageState::Mode::Insert);
    EXPECT_EQ(insert->title(), AppStrings::insertStoryTitle());
    EXPECT_EQ(insert->storyTime(), "20240229000000");
    EXPECT_TRUE(insert->content().isEmpty());
    EXPECT_TRUE(insert->photos().isEmpty());
    // An insert time with letters in it gives the present moment instead of a second later.
    EXPECT_EQ(page({}, "2024xx28235959")->storyTime(), "20240307091502");
}

// No photo is picked in this test, so each text refused for its own sake also proves that the
// photo check comes after it. Each refusal has to end the saving state again, or the next
// runSave() would give no toast.
TEST_F(StoryEditPageStateTest, SaveChecksTextSeparatorsAndPhotosInThatOrderAndQueuesNothing)
{
    auto state = page();
    QSignalSpy toast(state.get(), &StoryEditPageState::toastRequested);
    QSignalSpy closes(state.get(), &StoryEditPageState::closeRequested);

    state->setContent(" \n\n  \n");
    runVoidTask(state->runSave());
    state->setContent("a § b");
    runVoidTask(state->runSave());
    state->setContent("so 卐 it");
    runVoidTask(state->runSave());
    state->setContent("§§");
    runVoidTask(state->runSave());
    // The first text that passes both text checks, so only now is the missing photo reported.
    state->setContent("  by the river \n");
    runVoidTask(state->runSave());
    EXPECT_EQ(toasts(toast), QStringList({AppStrings::storyContentNotEmpty(), AppStrings::storyContentSeparator(),
                                          AppStrings::storyContentSeparator(), AppStrings::storyContentSeparator(),
                                          AppStrings::storyPhotoNotEmpty()}));
    EXPECT_FALSE(state->saving());
    EXPECT_TRUE(closes.isEmpty());
    EXPECT_TRUE(queued().isEmpty());
    EXPECT_EQ(state->content(), "  by the river \n"); // the input stays
}

TEST_F(StoryEditPageStateTest, ANewStoryQueuesTheTrimmedTextThePhotosAndTheTimeOfOpening)
{
    const QString first = picture("one.jpg");
    const QString second = picture("two.jpg");
    picker().images = {first, second};
    auto state = page();
    QSignalSpy toast(state.get(), &StoryEditPageState::toastRequested);
    QSignalSpy closes(state.get(), &StoryEditPageState::closeRequested);

    runVoidTask(state->runPickImages());
    // Nothing is on the page yet, so the full nine are asked for.
    EXPECT_EQ(picker().lastMaxCount, 9);
    EXPECT_EQ(picker().lastQuality, 50);
    EXPECT_EQ(state->photos(), QStringList({first, second}));
    EXPECT_EQ(state->photoTiles().at(1).toMap().value("url").toString(), QUrl::fromLocalFile(second).toString());

    state->setContent("  by the river\n");
    // Moves the clock to 09:16:07. The queued time must still be 09:15:02, because it is taken
    // when the page starts and not when it is saved.
    clock.advance(65'000);
    runVoidTask(state->runSave());

    const QList<StoryPendingItem> items = queued();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].content, "by the river");
    EXPECT_EQ(items[0].storyTime, "20240307091502");
    // Zero, with empty create and edit times, is how a story without an id on the server is
    // queued.
    EXPECT_EQ(items[0].storyId, 0);
    EXPECT_TRUE(items[0].createTime.isEmpty());
    EXPECT_TRUE(items[0].editTime.isEmpty());
    EXPECT_EQ(items[0].images.size(), 2);
    EXPECT_EQ(toasts(toast), QStringList{AppStrings::storyUploadInBackground()});
    ASSERT_EQ(closes.size(), 1);
    EXPECT_EQ(closes.at(0).at(0), QVariant(true));
    EXPECT_TRUE(state->saving()); // until the page is gone
    // saving() stays true after a success, so a second save before the page closes is ignored and
    // the story is not queued twice.
    runVoidTask(state->runSave());
    EXPECT_EQ(queued().size(), 1);
}

TEST_F(StoryEditPageStateTest, AnEditKeepsItsIdAndTimesAndInsertGivesANewStory)
{
    const QString added = picture("added.jpg");
    picker().images = {added};
    auto edit = page(uploaded().toMap());
    runVoidTask(edit->runPickImages());
    // Nine less the two photos the story already has.
    EXPECT_EQ(picker().lastMaxCount, 7);
    // Takes out a.jpg, leaving b.jpg in front of the picked file.
    edit->removePhoto(0);
    edit->setContent("at the lake, later");
    // The answer comes in the form shown to the user and is kept in the compact form.
    edit->answerTime(QStringLiteral("-0001-12-31 23:59:59"));
    EXPECT_EQ(edit->storyTime(), "-00011231235959");
    runVoidTask(edit->runSave());

    auto insert = page(uploaded().toMap(), "20240228235959");
    picker().images = {picture("inserted.jpg")};
    runVoidTask(insert->runPickImages());
    insert->setContent("the day after");
    runVoidTask(insert->runSave());

    const QList<StoryPendingItem> items = queued();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].storyId, 42);
    EXPECT_EQ(items[0].createTime, "20240101080000");
    EXPECT_EQ(items[0].editTime, "20240102080000");
    EXPECT_EQ(items[0].content, "at the lake, later");
    EXPECT_EQ(items[0].storyTime, "-00011231235959");
    ASSERT_EQ(items[0].images.size(), 2);
    EXPECT_EQ(items[0].images[0], "story/photo/b.jpg"); // server paths as they are, in the page's order
    // The picked file was added.jpg: it is queued under another name, while the server path before
    // it is unchanged.
    EXPECT_TRUE(items[0].images[1].endsWith("/1.jpg"));
    // Although the page was given story 42, an insert must not carry its id, or it would pass for
    // an edit of that story.
    EXPECT_EQ(items[1].storyId, 0);
    EXPECT_TRUE(items[1].createTime.isEmpty());
    EXPECT_EQ(items[1].storyTime, "20240229000000");
}

TEST_F(StoryEditPageStateTest, ThePickerIsAskedForWhatIsLeftOfNineOnceAtATime)
{
    StoryItem seven = uploaded();
    seven.photos = "p/photo/1,p/photo/2,p/photo/3,p/photo/4,p/photo/5,p/photo/6,p/photo/7";
    auto state = page(seven.toMap());

    // An empty answer stands for a cancelled pick. It still counts as the first of the two picks
    // checked below.
    picker().images = {};
    runVoidTask(state->runPickImages()); // cancelled
    EXPECT_EQ(state->photos().size(), 7);
    EXPECT_EQ(picker().lastMaxCount, 2);

    // One more than the two places left: x3.jpg must be cut off, since the page stops at nine.
    picker().images = {"/tmp/x1.jpg", "/tmp/x2.jpg", "/tmp/x3.jpg"};
    picker().gate.close();
    state->pickImages();
    state->pickImages(); // a second tap while the first pick waits
    // One cancelled pick and one waiting at the gate; the second tap never reached the picker.
    EXPECT_EQ(picker().picks, 2);
    picker().gate.open();
    ASSERT_TRUE(waitUntil([&] { return state->photos().size() == 9; }));
    EXPECT_FALSE(state->canAddPhoto());
    // With nine photos the picker is not opened at all.
    runVoidTask(state->runPickImages());
    EXPECT_EQ(picker().picks, 2);

    state->removePhoto(8);
    // An index out of range is ignored: only x2.jpg, at index 8, is gone.
    state->removePhoto(42);
    EXPECT_TRUE(state->canAddPhoto());
    EXPECT_EQ(state->photos().last(), "/tmp/x1.jpg");
}

TEST_F(StoryEditPageStateTest, AFailedEnqueueIsLoggedAndToastedAndKeepsTheInput)
{
    const QString kept = picture("kept.jpg");
    // Only the path is made, not the file, so the queue fails when it comes to this picture.
    const QString gone = account.dir.filePath("gone.jpg");
    picker().images = {kept, gone};
    auto state = page();
    runVoidTask(state->runPickImages());
    state->setContent("lost photo");
    QSignalSpy toast(state.get(), &StoryEditPageState::toastRequested);
    QSignalSpy closes(state.get(), &StoryEditPageState::closeRequested);

    runVoidTask(state->runSave());
    EXPECT_EQ(toasts(toast), QStringList{AppStrings::uploadFailedRetry()});
    EXPECT_TRUE(closes.isEmpty());
    // Unlike after a success, saving ends here, which is what lets the retry below through.
    EXPECT_FALSE(state->saving());
    EXPECT_EQ(state->photos(), QStringList({kept, gone}));
    EXPECT_EQ(state->content(), "lost photo");
    EXPECT_TRUE(queued().isEmpty());
    EXPECT_TRUE(logText().contains("故事保存失败: ")) << logText().toStdString();

    // Once the file is there the same input saves.
    picture("gone.jpg");
    runVoidTask(state->runSave());
    EXPECT_EQ(closes.size(), 1);
    EXPECT_EQ(queued().size(), 1);
}

TEST_F(StoryEditPageStateTest, APageLeftWhileTheQueueOrThePickerWorksIsNotTouched)
{
    picker().images = {picture("one.jpg")};
    auto state = page();
    runVoidTask(state->runPickImages());
    state->setContent("going away");
    QSignalSpy toast(state.get(), &StoryEditPageState::toastRequested);
    QSignalSpy closes(state.get(), &StoryEditPageState::closeRequested);

    store.gate.close();
    state->save();
    // Waits until the insert is really held, so that leave() falls between the start of the save
    // and its end.
    ASSERT_TRUE(waitUntil([&] { return store.gate.held() == 1; }));
    EXPECT_TRUE(state->saving());
    state->leave();
    store.gate.open();
    ASSERT_TRUE(waitUntil([&] { return queued().size() == 1; }));
    // The condition never holds, so this spends the full 100 ms, giving a late toast or close the
    // time to show up.
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(toast.isEmpty());
    EXPECT_TRUE(closes.isEmpty());

    // Destroyed while the queue still works: the queue finishes, nothing reaches the gone page.
    auto second = page();
    runVoidTask(second->runPickImages());
    second->setContent("destroyed");
    store.gate.close();
    second->save();
    ASSERT_TRUE(waitUntil([&] { return store.gate.held() == 1; }));
    // Destroys the page while its save is suspended; the row must still arrive once the gate
    // opens.
    second.reset();
    store.gate.open();
    ASSERT_TRUE(waitUntil([&] { return queued().size() == 2; }));

    // A pick answered after the page was left adds nothing.
    auto third = page();
    // Here the picker is held, not the store: its answer comes only after leave().
    picker().gate.close();
    third->pickImages();
    third->leave();
    picker().gate.open();
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(third->photos().isEmpty());
}
