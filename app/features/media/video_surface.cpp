#include "features/media/video_surface.h"

#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGRendererInterface>
#include <QSGTexture>

namespace {

// Black over the whole item with the frame on top; owns the engine's renderer (none: only black).
class FrameNode : public QSGNode {
public:
    FrameNode(QQuickWindow* window, std::unique_ptr<VideoFrameRenderer> renderer, VideoFrameRenderer::Api api,
              const QObject* engine, std::shared_ptr<std::atomic<bool>> pending)
        : m_renderer(std::move(renderer))
        , m_pending(std::move(pending))
        , m_api(api)
        , m_engine(engine)
        , m_background(window->createRectangleNode())
        , m_frame(window->createImageNode())
    {
        m_background->setColor(Qt::black);
        appendChildNode(m_background);
        // The frame joins the tree with its first texture: an image node without one cannot be drawn.
        m_frame->setOwnsTexture(true);
    }

    ~FrameNode() override
    {
        // The texture and the render context go while the scene graph's context is still current.
        removeAllChildNodes();
        delete m_frame;
        delete m_background;
        m_renderer.reset();
    }

    const QObject* engine() const { return m_engine; }
    bool hasRenderer() const { return m_renderer != nullptr; }

    void update(QQuickWindow* window, const QRectF& rect)
    {
        m_background->setRect(rect);
        const QSize pixels = (rect.size() * window->effectiveDevicePixelRatio()).toSize();
        if (pixels.isEmpty() || !m_renderer)
            return;
        const bool resized = pixels != m_pixels;
        // Taken before drawing: a frame announced while this one draws asks for the next paint.
        const bool announced = m_pending && m_pending->exchange(false);
        const bool fresh = m_renderer->hasNewFrame();
        if (!announced && !fresh && !resized && m_frame->texture())
            return;
        m_pixels = pixels;
        QSGTexture* texture = nullptr;
        if (m_api == VideoFrameRenderer::Api::OpenGL) {
            // libmpv draws with the OpenGL state it finds and expects the defaults. The scene graph leaves its
            // last draw's behind: a grey text's blending by a constant colour dimmed the frame to that grey. And
            // libmpv leaves its own behind, where the scene graph expects its own.
            QQuickOpenGLUtils::resetOpenGLState();
            const unsigned int id = m_renderer->renderOpenGL(pixels);
            QQuickOpenGLUtils::resetOpenGLState();
            if (id != 0)
                texture = QNativeInterface::QSGOpenGLTexture::fromNative(id, window, pixels);
        } else {
            if (m_image.size() != pixels)
                m_image = QImage(pixels, QImage::Format_RGBX8888);
            if (m_renderer->renderSoftware(m_image))
                texture = window->createTextureFromImage(m_image);
        }
        if (!texture)
            return;
        m_frame->setTexture(texture);
        if (!m_frame->parent())
            appendChildNode(m_frame);
        m_frame->setRect(rect);
        m_frame->setSourceRect(QRectF(QPointF(0, 0), texture->textureSize()));
        m_frame->markDirty(QSGNode::DirtyMaterial);
    }

private:
    std::unique_ptr<VideoFrameRenderer> m_renderer;
    std::shared_ptr<std::atomic<bool>> m_pending;
    VideoFrameRenderer::Api m_api;
    const QObject* m_engine;
    QSGRectangleNode* m_background;
    QSGImageNode* m_frame;
    QImage m_image;
    QSize m_pixels;
};

} // namespace

void VideoSurface::Redraw::request()
{
    pending = true;
    std::lock_guard<std::mutex> hold(lock);
    if (item)
        QMetaObject::invokeMethod(item, &QQuickItem::update, Qt::QueuedConnection);
}

VideoSurface::VideoSurface(QQuickItem* parent)
    : QQuickItem(parent)
    , m_redraw(std::make_shared<Redraw>())
{
    m_redraw->item = this;
    setFlag(ItemHasContents, true);
}

VideoSurface::~VideoSurface()
{
    std::lock_guard<std::mutex> hold(m_redraw->lock);
    m_redraw->item = nullptr;
}

void VideoSurface::setEngine(VideoEngine* engine)
{
    if (engine == m_engine)
        return;
    if (m_engine)
        disconnect(m_engine, nullptr, this, nullptr);
    m_engine = engine;
    if (engine) {
        connect(engine, &VideoEngine::released, this, &VideoSurface::dropNode);
        connect(engine, &QObject::destroyed, this, &VideoSurface::dropNode);
        // An engine whose player is still being made has no frames to give yet: ask again when it changes.
        connect(engine, &VideoEngine::changed, this, [this] {
            if (m_lacksRenderer)
                dropNode();
        });
    }
    m_dropNode = true;
    update();
    emit engineChanged();
}

void VideoSurface::dropNode()
{
    m_dropNode = true;
    update();
}

void VideoSurface::releaseResources() { m_dropNode = true; }

QSGNode* VideoSurface::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<FrameNode*>(old);
    const bool drop = std::exchange(m_dropNode, false);
    if (node && (drop || node->engine() != m_engine.data())) {
        delete node;
        node = nullptr;
    }
    if (!node && m_engine) {
        const auto api = window()->rendererInterface()->graphicsApi();
        const bool gl = api == QSGRendererInterface::OpenGL;
        const auto kind = gl ? VideoFrameRenderer::Api::OpenGL : VideoFrameRenderer::Api::Software;
        std::unique_ptr<VideoFrameRenderer> renderer;
        if (gl || api == QSGRendererInterface::Software)
            renderer = m_engine->createFrameRenderer(kind, [redraw = m_redraw] { redraw->request(); });
        node = new FrameNode(window(), std::move(renderer), kind, m_engine.data(),
                             std::shared_ptr<std::atomic<bool>>(m_redraw, &m_redraw->pending));
        m_lacksRenderer = !node->hasRenderer();
    }
    if (!node)
        node = new FrameNode(window(), nullptr, VideoFrameRenderer::Api::Software, nullptr, nullptr);
    node->update(window(), boundingRect());
    return node;
}
