#pragma once

#include "core/utils/clock.h"

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantMap>

// The state of the full-screen story photo viewer: the photo shown, its counter, where each photo comes from and
// the zoom shared by all pages (a scale and an offset; identity when not zoomed).
class StoryPhotoViewerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList photos READ photos WRITE setPhotos NOTIFY photosChanged)
    Q_PROPERTY(int initialIndex READ initialIndex WRITE setInitialIndex NOTIFY photosChanged)
    // Off when a chat bubble opens the viewer: a body never names a file on this machine.
    Q_PROPERTY(bool allowLocalFiles READ allowLocalFiles WRITE setAllowLocalFiles NOTIFY photosChanged)
    Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(int count READ count NOTIFY photosChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY currentChanged)
    Q_PROPERTY(bool zoomed READ zoomed NOTIFY zoomChanged)
    Q_PROPERTY(qreal scale READ scale NOTIFY zoomChanged)
    Q_PROPERTY(qreal offsetX READ offsetX NOTIFY zoomChanged)
    Q_PROPERTY(qreal offsetY READ offsetY NOTIFY zoomChanged)

public:
    static constexpr qreal kMaxScale = 5.0;
    static constexpr qreal kZoomThreshold = 1.01;

    explicit StoryPhotoViewerState(QObject* parent = nullptr);

    QStringList photos() const { return m_photos; }
    void setPhotos(const QStringList& photos);
    int initialIndex() const { return m_initialIndex; }
    void setInitialIndex(int index);
    bool allowLocalFiles() const { return m_allowLocalFiles; }
    void setAllowLocalFiles(bool allow);
    int current() const { return m_current; }
    void setCurrent(int index);
    int count() const { return static_cast<int>(m_photos.size()); }
    QString counterText() const;
    bool zoomed() const { return m_zoomed; }
    qreal scale() const { return m_scale; }
    qreal offsetX() const { return m_offsetX; }
    qreal offsetY() const { return m_offsetY; }

    // {"remote": address for the image cache} or {"local": file URL}; both empty when the photo names nothing.
    Q_INVOKABLE QVariantMap sourceOf(int index) const;

    // A tap on a photo (tapCount from the tap handler): a single tap closes the viewer once no second tap
    // follows within the double-tap time; a double tap toggles the zoom.
    Q_INVOKABLE void tap(int tapCount);
    static constexpr qint64 kDoubleTapMs = 300;

    // Double tap: back to the identity when zoomed, else a plain scale by 2 anchored at the top-left corner.
    Q_INVOKABLE void toggleZoom();
    // A two-finger gesture's scale since it began (and the point it scales about, in view coordinates). Before
    // the zoom is on, only a scale above 1.01 turns it on; from then on the gesture scales within 1..5.
    Q_INVOKABLE void gestureStarted();
    Q_INVOKABLE void gestureScaled(qreal gestureScale, qreal centreX, qreal centreY);
    // A drag while zoomed moves the photo.
    Q_INVOKABLE void panBy(qreal dx, qreal dy);
    // A gesture that ends at 1.01 or less leaves the zoom.
    Q_INVOKABLE void gestureEnded();

signals:
    void photosChanged();
    void currentChanged();
    void zoomChanged();
    void closeRequested();

private:
    void clampCurrent();
    void setTransform(bool zoomed, qreal scale, qreal offsetX, qreal offsetY);

    QStringList m_photos;
    int m_initialIndex = 0;
    bool m_allowLocalFiles = true;
    int m_current = 0;
    bool m_zoomed = false;
    qreal m_scale = 1;
    qreal m_offsetX = 0;
    qreal m_offsetY = 0;
    // The transform when the gesture began.
    qreal m_startScale = 1;
    qreal m_startOffsetX = 0;
    qreal m_startOffsetY = 0;
    TimerHandle m_singleTap;
};
