#pragma once

#include "features/media/video_engine.h"

#include <QPointer>
#include <QQuickItem>

#include <atomic>
#include <memory>
#include <mutex>

// Shows an engine's frames, fitted inside the item and centred on black. The frames come through libmpv's render
// API: OpenGL when the scene graph runs OpenGL, the software renderer under the software backend.
class VideoSurface : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VideoEngine* engine READ engine WRITE setEngine NOTIFY engineChanged)

public:
    explicit VideoSurface(QQuickItem* parent = nullptr);
    ~VideoSurface() override;

    VideoEngine* engine() const { return m_engine; }
    void setEngine(VideoEngine* engine);

signals:
    void engineChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void releaseResources() override;

private:
    // Lets libmpv's threads ask for a redraw of an item that may be gone by then. An announced frame stays
    // pending until a paint draws: libmpv hands an undrawn frame over as its current one after about 200 ms, and
    // then no longer reports it as new.
    struct Redraw {
        std::mutex lock;
        QQuickItem* item = nullptr;
        std::atomic<bool> pending{false};
        void request();
    };

    void dropNode();

    QPointer<VideoEngine> m_engine;
    std::shared_ptr<Redraw> m_redraw;
    bool m_dropNode = false;
    // Written while the scene graph syncs (the UI thread waits), read on the UI thread.
    std::atomic<bool> m_lacksRenderer{false};
};
