#pragma once

#include "features/media/video_engine.h"

#include "mpv_core.h"

#include <functional>
#include <memory>

struct mpv_render_context;

// libmpv's render API over one core: OpenGL into a texture of its own, or the software renderer into an image.
// Made, used and freed on the render thread; the render context goes before the core it draws.
class MpvFrameRenderer final : public VideoFrameRenderer {
public:
    // Null when libmpv cannot render with that API (no current OpenGL context, ...).
    static std::unique_ptr<MpvFrameRenderer> create(std::shared_ptr<MpvCore> core, Api api,
                                                    std::function<void()> frameReady);
    ~MpvFrameRenderer() override;

    bool hasNewFrame() override;
    unsigned int renderOpenGL(QSize pixels) override;
    bool renderSoftware(QImage& target) override;

private:
    MpvFrameRenderer(std::shared_ptr<MpvCore> core, std::function<void()> frameReady);
    static void onUpdate(void* self);
    void releaseTexture();

    std::shared_ptr<MpvCore> m_core;
    std::function<void()> m_frameReady;
    mpv_render_context* m_context = nullptr;
    Api m_api = Api::Software;
    unsigned int m_framebuffer = 0;
    unsigned int m_texture = 0;
    QSize m_textureSize;
};
