/*
 * Checks the photo viewer's state without any view: which photo is current, how taps and pinches
 * change scale and offset, and where each photo is loaded from. Taps and gestures are fed in as
 * plain calls, and the fake clock decides when a pending single tap turns into closeRequested.
 * Scale and offset belong together, since a view point is the photo point times the scale plus the
 * offset. Panning depends on the zoomed state, which a pinch enters and its end may leave.
 */
#include "features/story/story_photo_viewer_state.h"

#include "core/config/app_config.h"
#include "core/storage/app_prefs.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QStringList photos(int n)
{
    QStringList list;
    for (int i = 1; i <= n; ++i)
        list << QStringLiteral("s/p%1.jpg").arg(i);
    return list;
}

} // namespace

// The index is held between 0 and count - 1, so 12 of 9 photos becomes 8 and -1 becomes 0. The
// counter text is one higher than the index: 2 reads "3/9".
TEST(StoryPhotoViewerStateTest, TheStartIndexIsKeptWithinThePhotos)
{
    const struct {
        int count;
        int initial;
        int current;
        const char* counter;
    } cases[] = {{9, 2, 2, "3/9"}, {9, 12, 8, "9/9"}, {9, -1, 0, "1/9"}, {1, 0, 0, "1/1"}, {1, 3, 0, "1/1"}};
    for (const auto& c : cases) {
        StoryPhotoViewerState state;
        // With no photos yet there is nothing to clamp against, so the wanted index has to be
        // remembered until the list arrives. Clamping at once would turn 2 into 0.
        state.setInitialIndex(c.initial);
        state.setPhotos(photos(c.count));
        EXPECT_EQ(state.current(), c.current) << c.initial;
        EXPECT_EQ(state.counterText(), c.counter) << c.initial;
        // Either order of the two properties.
        StoryPhotoViewerState other;
        other.setPhotos(photos(c.count));
        other.setInitialIndex(c.initial);
        EXPECT_EQ(other.current(), c.current) << c.initial;
    }
    StoryPhotoViewerState single;
    single.setPhotos(photos(1));
    single.setCurrent(1); // no swipe away from a single photo
    EXPECT_EQ(single.current(), 0);
}

TEST(StoryPhotoViewerStateTest, DoubleTapZoomsByTwoFromTheCornerAndBack)
{
    FakeClock clock;
    StoryPhotoViewerState state;
    state.setPhotos(photos(3));
    QSignalSpy closes(&state, &StoryPhotoViewerState::closeRequested);
    // The argument is the tap's place in its series. The first tap starts the wait for closing and
    // the second must cancel it.
    state.tap(1);
    state.tap(2);
    EXPECT_TRUE(state.zoomed());
    EXPECT_DOUBLE_EQ(state.scale(), 2);
    EXPECT_DOUBLE_EQ(state.offsetX(), 0);
    EXPECT_DOUBLE_EQ(state.offsetY(), 0);
    clock.advance(1000);
    EXPECT_EQ(closes.count(), 0); // the first tap of a double tap does not close
    state.tap(1);
    state.tap(2);
    EXPECT_FALSE(state.zoomed());
    EXPECT_DOUBLE_EQ(state.scale(), 1);
    // A single tap closes once the double-tap time has passed.
    state.tap(1);
    // One millisecond short of the limit nothing may happen, and the next one closes, which pins
    // the exact boundary.
    clock.advance(StoryPhotoViewerState::kDoubleTapMs - 1);
    EXPECT_EQ(closes.count(), 0);
    clock.advance(1);
    EXPECT_EQ(closes.count(), 1);
}

TEST(StoryPhotoViewerStateTest, PinchZoomsPastTheThresholdWithinOneToFiveAndEndsBackAtOne)
{
    StoryPhotoViewerState state;
    state.setPhotos(photos(3));
    state.panBy(30, 0); // no move while not zoomed
    EXPECT_DOUBLE_EQ(state.offsetX(), 0);
    state.gestureStarted();
    // Half a percent is below the threshold, so a slight tremble of two fingers does not start a
    // zoom.
    state.gestureScaled(1.005, 100, 100);
    EXPECT_FALSE(state.zoomed());
    state.gestureScaled(1.5, 100, 100);
    EXPECT_TRUE(state.zoomed());
    EXPECT_DOUBLE_EQ(state.scale(), 1.5);
    // The point under the fingers stays.
    EXPECT_DOUBLE_EQ(100 * state.scale() + state.offsetX(), 100);
    // A factor of 9 is cut to 5. Keeping the point at 100 in place then needs an offset of 100 - 5
    // * 100 = -400, from which the pan below starts.
    state.gestureScaled(9, 100, 100);
    EXPECT_DOUBLE_EQ(state.scale(), StoryPhotoViewerState::kMaxScale);
    state.gestureEnded();
    EXPECT_TRUE(state.zoomed());
    state.panBy(-20, 5);
    EXPECT_DOUBLE_EQ(state.offsetY(), -400 + 5);
    // Pinched back to 1 and lifted: the zoom ends and swipes turn pages again.
    state.gestureStarted();
    // The scale stops at 1 instead of shrinking the photo, and lifting the fingers is what has to
    // clear the zoom and the offset.
    state.gestureScaled(0.1, 0, 0);
    EXPECT_DOUBLE_EQ(state.scale(), 1);
    state.gestureEnded();
    EXPECT_FALSE(state.zoomed());
    EXPECT_DOUBLE_EQ(state.offsetX(), 0);
}

TEST(StoryPhotoViewerStateTest, ServerPhotosComeFromTheServerAndLocalOnesOnlyWhenAllowed)
{
    AccountFixture account;
    // Relative photo paths are resolved against this stored host, so it is set before any source
    // is asked for.
    ASSERT_TRUE(runVoidTask(AppPrefs::setServerHost("srv.example")));
    const QString images = AppConfig::imagesUrl("srv.example");
    StoryPhotoViewerState state;
    state.setPhotos({"s/photo/a.jpg", "https://cdn.example/b.jpg", "/home/m/pending/c.jpg", "/images/d.jpg"});
    EXPECT_EQ(state.sourceOf(0)["remote"], images + "/s/photo/a.jpg");
    EXPECT_EQ(state.sourceOf(1)["remote"], "https://cdn.example/b.jpg");
    EXPECT_EQ(state.sourceOf(2)["local"], "file:///home/m/pending/c.jpg");
    EXPECT_EQ(state.sourceOf(2)["remote"], "");
    // Opened from a chat bubble: a body never names a file here.
    state.setAllowLocalFiles(false);
    // The switch applies to photos already set. The same path now counts as a server path below
    // the images address, while "/images/" paths hang from the server root. An index past the end
    // gives an empty source.
    EXPECT_EQ(state.sourceOf(2)["local"], "");
    EXPECT_EQ(state.sourceOf(2)["remote"], images + "/home/m/pending/c.jpg");
    EXPECT_EQ(state.sourceOf(3)["remote"], AppConfig::rootUrl("srv.example") + "/images/d.jpg");
    EXPECT_EQ(state.sourceOf(9)["remote"], "");
}
