/*
 * Runs the publish page's state with fake services and a fake media picker, and checks its
 * messages, what it hands to publishVideo, and how it behaves when work ends late. A pick goes
 * from the picker through the duration check to the cover; an upload then takes the picked video,
 * the title, the visibility and the category. The fixture's fields decide what each service
 * answers or how it fails, so tests set them before the step that reads them. The two gates stop a
 * cover or an upload in the middle.
 */
#include "features/tiktok/tiktok_publish_page_state.h"

#include "core/l10n/app_strings.h"

#include "support/fake_plugins.h"
#include "support/pause_gate.h"
#include "support/run_task.h"
#include "support/kept_fake.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

struct TikTokPublishPageStateTest : ::testing::Test {
    FakePlugins plugins;
    QList<VideoType> types{{"7", "生活", "Life"}, {"8", "学习", "Study"}};
    QString typesFailure;
    // In milliseconds: 12 s, well inside the 300 s limit that the tests probe.
    qint64 duration = 12'000;
    QString coverFailure;
    int covers = 0;
    PauseGate coverGate;
    PauseGate uploadGate;
    // Stays empty until publishVideo is really called, which is how a test sees that an upload was
    // stopped earlier.
    std::optional<VideoPublication> sent;
    QMap<QString, QString> answer{{"result", "true"}, {"publish", "1"}};
    QString uploadFailure;

    VideoPageServices services()
    {
        VideoPageServices s;
        s.videoTypes = keptFake([this]() -> QCoro::Task<QList<VideoType>> {
            if (!typesFailure.isEmpty())
                throw std::runtime_error(typesFailure.toStdString());
            // A copy: GCC 12 moves a member named in a lambda coroutine's co_return.
            co_return QList<VideoType>(types);
        });
        s.durationOf = keptFake([this](QString) -> QCoro::Task<qint64> { co_return duration; });
        s.makeCover = keptFake([this](QString video) -> QCoro::Task<QString> {
            // The number is taken before the wait, so the file name tells which pick a cover
            // belongs to, even when covers finish late.
            const int n = ++covers;
            co_await coverGate.pass();
            if (!coverFailure.isEmpty())
                throw std::runtime_error(coverFailure.toStdString());
            co_return QStringLiteral("/tmp/cover%1-of-%2.jpg").arg(n).arg(TikTokPublishPageState::nameOf(video));
        });
        s.publishVideo = keptFake(
            [this](VideoPublication p, std::function<void(double)> progress) -> QCoro::Task<QMap<QString, QString>> {
                sent = p;
                // Reported before the gate, so a test that holds the upload can read 40% on the
                // page.
                progress(0.4);
                co_await uploadGate.pass();
                progress(1.0);
                // The failure comes after progress has reached 1.0, so full progress alone must
                // not count as success.
                if (!uploadFailure.isEmpty())
                    throw std::runtime_error(uploadFailure.toStdString());
                co_return QMap<QString, QString>(answer);
            });
        return s;
    }

    std::unique_ptr<TikTokPublishPageState> page()
    {
        auto state = std::make_unique<TikTokPublishPageState>(services());
        state->start();
        return state;
    }

    // Runs the pick to its end, cover included, so coverGate has to be open when this is used.
    void pickVideo(TikTokPublishPageState& state, const QString& path)
    {
        plugins.mediaPicker->video = path;
        ASSERT_TRUE(runVoidTask(state.pick()));
    }
};

QStringList texts(const QSignalSpy& spy)
{
    QStringList out;
    for (const auto& args : spy)
        out << args[0].toString();
    return out;
}

} // namespace

TEST_F(TikTokPublishPageStateTest, MessagesOfEveryWayPublishingEnds)
{
    struct Case {
        const char* name;
        bool pick;
        int category;
        QString publish;
        QString failure;
        QStringList toasts;
        bool closes;
    };
    // The first case lacks both choices and expects one message, so the video is checked before
    // the category. A publish answer of "0" is still a success: it has its own message and closes
    // the page, while a failure leaves the page open.
    const std::vector<Case> cases{
        {"no video, no category", false, -1, "1", {}, {AppStrings::selectVideoFirst()}, false},
        {"no category", true, -1, "1", {}, {AppStrings::selectCategoryFirst()}, false},
        {"published", true, 0, "1", {}, {AppStrings::publishSuccess()}, true},
        {"pending review", true, 1, "0", {}, {AppStrings::noPublishRight()}, true},
        {"failed",
         true,
         0,
         "1",
         "badResponse: status 500",
         {AppStrings::publishFailWith("badResponse: status 500")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the answer, the failure and sent are set anew for each,
        // and each gets a fresh page.
        answer["publish"] = c.publish;
        uploadFailure = c.failure;
        sent.reset();
        auto state = page();
        if (c.pick)
            pickVideo(*state, QStringLiteral("/home/m/Videos/walk.mp4"));
        state->setCategoryIndex(c.category);
        QSignalSpy toasts(state.get(), &TikTokPublishPageState::toast);
        QSignalSpy closed(state.get(), &TikTokPublishPageState::closed);
        ASSERT_TRUE(runVoidTask(state->upload()));
        EXPECT_EQ(texts(toasts), c.toasts);
        EXPECT_EQ(closed.size(), c.closes ? 1 : 0);
        EXPECT_FALSE(state->publishing());
        // A failed publication keeps every choice.
        EXPECT_EQ(state->videoPath().isEmpty(), !c.pick);
        EXPECT_EQ(state->categoryIndex(), c.category);
    }
}

TEST_F(TikTokPublishPageStateTest, WhatIsSentAndTheProgressShown)
{
    auto state = page();
    EXPECT_FALSE(state->loadingCategories());
    EXPECT_EQ(state->categories().size(), 2);
    EXPECT_EQ(state->categories()[1].toMap()["label"], "学习（Study）");
    EXPECT_EQ(state->hint(), AppStrings::pickVideoHint());
    // A path with backslashes must be cut to its name on any platform, because the name goes into
    // the cover's path and the upload.
    pickVideo(*state, QStringLiteral("C:\\Users\\m\\clip one.mp4"));
    EXPECT_EQ(state->videoName(), "clip one.mp4");
    EXPECT_EQ(state->pickedText(), "clip one.mp4");
    EXPECT_EQ(state->hint(), AppStrings::retapReselect());
    EXPECT_EQ(state->coverPath(), "/tmp/cover1-of-clip one.mp4.jpg");
    // A title of blanks only is sent as an empty one, as checked below.
    state->setTitle(QStringLiteral("   "));
    state->setVisibility(1);
    state->setCategoryIndex(1);

    uploadGate.close();
    // The task runs up to the closed gate before startTask returns, so the page is already
    // publishing at 40% without a wait.
    const auto running = startTask(state->upload());
    EXPECT_TRUE(state->publishing());
    EXPECT_EQ(state->percentText(), "40%");
    state->publish(); // a second tap while one runs
    // One upload at the gate means the second tap never reached publishVideo.
    EXPECT_EQ(uploadGate.held(), 1);
    uploadGate.open();
    ASSERT_TRUE(waitUntil([&] { return running->done; }, 2000));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->coverPath, std::optional<QString>("/tmp/cover1-of-clip one.mp4.jpg"));
    EXPECT_EQ(sent->fileName, "clip one.mp4");
    EXPECT_EQ(sent->filePath, "C:\\Users\\m\\clip one.mp4");
    EXPECT_EQ(sent->title, "");
    EXPECT_EQ(sent->visibility, 1);
    EXPECT_EQ(sent->categoryCode, "8");
    EXPECT_EQ(state->percentText(), "100%");

    // The value is clamped to 0..1 and rounded to a whole percent: 0.004 is 0.4 and gives 0%,
    // 0.005 is 0.5 and gives 1%, 0.999 is 99.9 and gives 100%.
    for (const auto& [value, text] : std::vector<std::pair<double, QString>>{
             {-0.2, "0%"}, {0.004, "0%"}, {0.005, "1%"}, {0.999, "100%"}, {1.03, "100%"}})
        EXPECT_EQ(TikTokPublishPageState::percentOf(value), text) << value;
    // The name starts after the last separator of either kind; here the backslash comes after the
    // last slash.
    EXPECT_EQ(TikTokPublishPageState::nameOf("/home/m/a\\b.mp4"), "b.mp4");
    EXPECT_EQ(TikTokPublishPageState::nameOf("/home/m/Videos/b.mp4"), "b.mp4");
}

TEST_F(TikTokPublishPageStateTest, BadPicksToastAndKeepTheChoices)
{
    auto state = page();
    pickVideo(*state, QStringLiteral("/v/first.mp4"));
    QSignalSpy toasts(state.get(), &TikTokPublishPageState::toast);

    plugins.mediaPicker->video.reset(); // cancelled
    ASSERT_TRUE(runVoidTask(state->pick()));
    plugins.mediaPicker->failure = QStringLiteral("no portal");
    ASSERT_TRUE(runVoidTask(state->pick()));
    plugins.mediaPicker->failure.clear();
    // One millisecond over the limit is already refused.
    duration = 300'001;
    pickVideo(*state, QStringLiteral("/v/long.mp4"));
    duration = 0;
    pickVideo(*state, QStringLiteral("/v/empty.mp4"));
    // Four picks went wrong but three messages came: cancelling is not an error and stays silent.
    EXPECT_EQ(texts(toasts), (QStringList{AppStrings::pickVideoFailWith("no portal"),
                                          AppStrings::pickVideoFailWith("longer than 300 s"),
                                          AppStrings::pickVideoFailWith("not a video that can be played")}));
    EXPECT_EQ(state->videoPath(), "/v/first.mp4");
    EXPECT_EQ(state->coverPath(), "/tmp/cover1-of-first.mp4.jpg");

    // Exactly 300 s is allowed; a cover that cannot be made leaves none, never the earlier pick's.
    duration = 300'000;
    // The video passes and the cover does not, so the pick still counts, but the cover of
    // first.mp4 must be cleared.
    coverFailure = QStringLiteral("no frame");
    pickVideo(*state, QStringLiteral("/v/limit.mp4"));
    EXPECT_EQ(state->videoPath(), "/v/limit.mp4");
    EXPECT_EQ(state->coverPath(), "");
}

TEST_F(TikTokPublishPageStateTest, ALateCoverOfAnEarlierPickIsDropped)
{
    auto state = page();
    coverGate.close();
    plugins.mediaPicker->video = QStringLiteral("/v/one.mp4");
    const auto first = startTask(state->pick());
    plugins.mediaPicker->video = QStringLiteral("/v/two.mp4");
    const auto second = startTask(state->pick());
    // Both covers wait together, so a second pick does not have to wait for the first to end.
    ASSERT_EQ(coverGate.held(), 2);
    coverGate.releaseOne(); // the first pick's cover arrives after the second pick
    EXPECT_EQ(state->coverPath(), "");
    coverGate.open();
    // The second pick's cover, as its number shows; the first one finished earlier and was ignored
    // because its video was no longer the chosen one.
    EXPECT_EQ(state->coverPath(), "/tmp/cover2-of-two.mp4.jpg");
    EXPECT_TRUE(first->done && second->done);
}

TEST_F(TikTokPublishPageStateTest, NoCategoriesStopsAtTheCategoryMessage)
{
    typesFailure = QStringLiteral("offline");
    // Built by hand instead of with page(): the failure message is sent during start(), so the spy
    // has to be listening before that.
    auto state = std::make_unique<TikTokPublishPageState>(services());
    QSignalSpy toasts(state.get(), &TikTokPublishPageState::toast);
    state->start();
    EXPECT_FALSE(state->loadingCategories());
    EXPECT_TRUE(state->categories().isEmpty());
    pickVideo(*state, QStringLiteral("/v/one.mp4"));
    // Index 0 points at nothing while the list is empty, so upload() must treat it as no category
    // and not read the list.
    state->setCategoryIndex(0);
    ASSERT_TRUE(runVoidTask(state->upload()));
    EXPECT_EQ(texts(toasts),
              (QStringList{AppStrings::categoryLoadFailWith("offline"), AppStrings::selectCategoryFirst()}));
    EXPECT_FALSE(sent);
}

TEST_F(TikTokPublishPageStateTest, APageThatGoesDuringTheUploadIsLeftAlone)
{
    auto state = page();
    pickVideo(*state, QStringLiteral("/v/one.mp4"));
    state->setCategoryIndex(0);
    uploadGate.close();
    const auto running = startTask(state->upload());
    state.reset();
    // The fake now reports progress 1.0 and returns to a page that no longer exists, so neither
    // the progress callback nor the code after the upload may touch it.
    uploadGate.open();
    ASSERT_TRUE(waitUntil([&] { return running->done; }, 2000));
}
