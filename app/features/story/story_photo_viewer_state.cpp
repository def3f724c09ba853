/*
 * Holds which photo the viewer shows and one zoom transform, and tells QML about changes through
 * signals. Photos and the initial index may be set in either order, since each setter works out
 * the current page again. Taps either close the viewer after a delay or toggle the zoom. A pinch
 * must call gestureStarted first, because each later step is computed from the transform saved
 * there.
 */
#include "features/story/story_photo_viewer_state.h"

#include "core/network/body_address.h"
#include "core/storage/app_prefs.h"
#include "features/story/story_api.h"
#include "features/story/story_platform_io.h"

#include <algorithm>

StoryPhotoViewerState::StoryPhotoViewerState(QObject* parent)
    : QObject(parent)
{
}

void StoryPhotoViewerState::setPhotos(const QStringList& photos)
{
    if (photos == m_photos)
        return;
    m_photos = photos;
    // The wanted index is applied again for the new list. An initial index of 3 set while the list
    // is empty shows page 0; once five photos arrive, this line brings up page 3.
    m_current = m_initialIndex;
    clampCurrent();
    emit photosChanged();
    // Sent even when the index is the same, because counterText depends on the count too but
    // notifies only through this signal.
    emit currentChanged();
}

void StoryPhotoViewerState::setInitialIndex(int index)
{
    if (index == m_initialIndex)
        return;
    m_initialIndex = index;
    m_current = index;
    clampCurrent();
    emit photosChanged();
    emit currentChanged();
}

void StoryPhotoViewerState::setAllowLocalFiles(bool allow)
{
    if (allow == m_allowLocalFiles)
        return;
    m_allowLocalFiles = allow;
    emit photosChanged();
}

void StoryPhotoViewerState::setCurrent(int index)
{
    // The inner max keeps the upper bound at 0 for an empty list; std::clamp is undefined when the
    // upper bound is below the lower.
    const int clamped = std::clamp(index, 0, std::max(0, count() - 1));
    if (clamped == m_current)
        return;
    m_current = clamped;
    emit currentChanged();
}

void StoryPhotoViewerState::clampCurrent() { m_current = std::clamp(m_current, 0, std::max(0, count() - 1)); }

QString StoryPhotoViewerState::counterText() const
{
    return QStringLiteral("%1/%2").arg(count() == 0 ? 0 : m_current + 1).arg(count());
}

QVariantMap StoryPhotoViewerState::sourceOf(int index) const
{
    if (index < 0 || index >= count())
        return {{QStringLiteral("remote"), QString()}, {QStringLiteral("local"), QString()}};
    const QString& path = m_photos.at(index);
    // With local files off, a path that is not a server image still goes through the server
    // address below and is never opened from disk.
    if (m_allowLocalFiles && !StoryApi::isServerImagePath(path))
        return {{QStringLiteral("remote"), QString()}, {QStringLiteral("local"), localFileImage(path).toString()}};
    return {{QStringLiteral("remote"), BodyAddress::imageUrl(AppPrefs::serverHostOrDefault(), path).toString()},
            {QStringLiteral("local"), QString()}};
}

void StoryPhotoViewerState::setTransform(bool zoomed, qreal scale, qreal offsetX, qreal offsetY)
{
    if (zoomed == m_zoomed && scale == m_scale && offsetX == m_offsetX && offsetY == m_offsetY)
        return;
    m_zoomed = zoomed;
    m_scale = scale;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    emit zoomChanged();
}

void StoryPhotoViewerState::tap(int tapCount)
{
    // The second tap of a double tap arrives here while the first one's close is still waiting,
    // and must stop it.
    m_singleTap.cancel();
    if (tapCount >= 2) {
        toggleZoom();
        return;
    }
    m_singleTap = Clock::instance().singleShot(kDoubleTapMs, this, [this] { emit closeRequested(); });
}

void StoryPhotoViewerState::toggleZoom()
{
    if (m_zoomed)
        setTransform(false, 1, 0, 0);
    else
        setTransform(true, 2, 0, 0);
}

void StoryPhotoViewerState::gestureStarted()
{
    m_startScale = m_scale;
    m_startOffsetX = m_offsetX;
    m_startOffsetY = m_offsetY;
}

void StoryPhotoViewerState::gestureScaled(qreal gestureScale, qreal centreX, qreal centreY)
{
    if (!m_zoomed && gestureScale <= kZoomThreshold)
        return;
    // gestureScale counts from the start of the gesture, so it multiplies the saved scale; using
    // m_scale would compound it at each step.
    const qreal scale = std::clamp(m_startScale * gestureScale, 1.0, kMaxScale);
    // The point under the fingers stays where it is.
    const qreal factor = scale / m_startScale;
    // From scale 2, offset 0 and centre 100, a gesture of 1.5 gives scale 3, factor 1.5 and offset
    // 100 - 150 = -50. The photo point 50 was drawn at 100 and still is: 50 * 3 - 50. The factor
    // uses the clamped scale, so the offset also stops moving at the limits.
    const qreal offsetX = centreX - (centreX - m_startOffsetX) * factor;
    const qreal offsetY = centreY - (centreY - m_startOffsetY) * factor;
    setTransform(true, scale, offsetX, offsetY);
}

void StoryPhotoViewerState::panBy(qreal dx, qreal dy)
{
    if (!m_zoomed)
        return;
    setTransform(true, m_scale, m_offsetX + dx, m_offsetY + dy);
}

void StoryPhotoViewerState::gestureEnded()
{
    if (m_zoomed && m_scale <= kZoomThreshold)
        setTransform(false, 1, 0, 0);
}
