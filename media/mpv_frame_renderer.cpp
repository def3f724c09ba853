/*
 * Draws the video of a shared libmpv core with libmpv's render API, either into an OpenGL texture
 * it keeps or into an image the caller passes. The API chosen at creation decides which of the two
 * render methods works; the other refuses. libmpv's update callback reaches the owner through
 * frameReady, after which hasNewFrame tells whether there is a picture to draw. The OpenGL path
 * needs a current context for creating, drawing and releasing.
 */
#include "mpv_frame_renderer.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <mpv/render.h>
#include <mpv/render_gl.h>

namespace {

void* procAddress(void*, const char* name)
{
    QOpenGLContext* gl = QOpenGLContext::currentContext();
    // The lookup works on the context current at the time of the call, so without one each
    // function counts as missing.
    return gl ? reinterpret_cast<void*>(gl->getProcAddress(name)) : nullptr;
}

} // namespace

MpvFrameRenderer::MpvFrameRenderer(std::shared_ptr<MpvCore> core, std::function<void()> frameReady)
    : m_core(std::move(core))
    , m_frameReady(std::move(frameReady))
{
}

std::unique_ptr<MpvFrameRenderer> MpvFrameRenderer::create(std::shared_ptr<MpvCore> core, Api api,
                                                           std::function<void()> frameReady)
{
    if (!core)
        return nullptr;
    // Owned from here on, so each early return below also lets go of the core reference.
    std::unique_ptr<MpvFrameRenderer> renderer(new MpvFrameRenderer(std::move(core), std::move(frameReady)));
    renderer->m_api = api;
    int advanced = 0;
    if (api == Api::OpenGL) {
        if (!QOpenGLContext::currentContext())
            return nullptr;
        mpv_opengl_init_params gl{&procAddress, nullptr};
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
                                     {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                     {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_create(&renderer->m_context, renderer->m_core->handle(), params) < 0)
            return nullptr;
    } else {
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                     {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_create(&renderer->m_context, renderer->m_core->handle(), params) < 0)
            return nullptr;
    }
    // The callback gets a raw pointer: it stays right when the unique_ptr is moved, since the
    // object itself keeps its address.
    mpv_render_context_set_update_callback(renderer->m_context, &MpvFrameRenderer::onUpdate, renderer.get());
    return renderer;
}

MpvFrameRenderer::~MpvFrameRenderer()
{
    if (m_context) {
        // The callback goes first, so libmpv no longer holds this object's address while the
        // context is freed. m_core is a member and is let go only after this body, so the core
        // outlives its render context.
        mpv_render_context_set_update_callback(m_context, nullptr, nullptr);
        mpv_render_context_free(m_context);
    }
    releaseTexture();
}

void MpvFrameRenderer::onUpdate(void* self)
{
    // A libmpv thread: the callback only passes the news on.
    auto* renderer = static_cast<MpvFrameRenderer*>(self);
    if (renderer->m_frameReady)
        renderer->m_frameReady();
}

bool MpvFrameRenderer::hasNewFrame()
{
    // The update call returns a set of flags; only the frame bit means a picture to draw.
    return m_context && (mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME) != 0;
}

void MpvFrameRenderer::releaseTexture()
{
    QOpenGLContext* gl = QOpenGLContext::currentContext();
    // One name may be 0 here, as OpenGL ignores a 0 in its delete calls.
    if (!gl || (m_framebuffer == 0 && m_texture == 0))
        return;
    QOpenGLFunctions* f = gl->functions();
    f->glDeleteFramebuffers(1, &m_framebuffer);
    f->glDeleteTextures(1, &m_texture);
    m_framebuffer = 0;
    m_texture = 0;
    m_textureSize = {};
}

unsigned int MpvFrameRenderer::renderOpenGL(QSize pixels)
{
    QOpenGLContext* gl = QOpenGLContext::currentContext();
    if (!m_context || m_api != Api::OpenGL || !gl || pixels.isEmpty())
        return 0;
    QOpenGLFunctions* f = gl->functions();
    // Texture and framebuffer are reused while the size stays: two calls at 1280x720 allocate
    // once, a third at 1920x1080 deletes both and makes new ones.
    if (pixels != m_textureSize) {
        releaseTexture();
        f->glGenTextures(1, &m_texture);
        f->glBindTexture(GL_TEXTURE_2D, m_texture);
        f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pixels.width(), pixels.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                        nullptr);
        // OpenGL's default minifying filter expects mipmaps; with level 0 alone the texture would
        // be incomplete and could not be sampled.
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        f->glGenFramebuffers(1, &m_framebuffer);
        f->glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
        m_textureSize = pixels;
    }
    mpv_opengl_fbo fbo{static_cast<int>(m_framebuffer), pixels.width(), pixels.height(), 0};
    int flipY = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo}, {MPV_RENDER_PARAM_FLIP_Y, &flipY}, {MPV_RENDER_PARAM_INVALID, nullptr}};
    const int rc = mpv_render_context_render(m_context, params);
    // Done before the result is checked, so a failed render leaves the same binding. The context's
    // own default is asked for because it is not framebuffer 0 on every platform.
    f->glBindFramebuffer(GL_FRAMEBUFFER, gl->defaultFramebufferObject());
    // The texture still belongs to the renderer: the name holds until a call with another size or
    // the renderer's end.
    return rc < 0 ? 0 : m_texture;
}

bool MpvFrameRenderer::renderSoftware(QImage& target)
{
    if (!m_context || m_api != Api::Software || target.isNull())
        return false;
    // The caller's image itself is replaced, so its format may differ afterwards. RGBX8888 has the
    // byte order of "rgb0" below: red, green, blue, then one unused byte.
    if (target.format() != QImage::Format_RGBX8888)
        target = target.convertToFormat(QImage::Format_RGBX8888);
    int size[2] = {target.width(), target.height()};
    // The stride is in bytes, not pixels: 1280 pixels of 4 bytes give 5120.
    size_t stride = static_cast<size_t>(target.bytesPerLine());
    char format[] = "rgb0";
    // bits() detaches an image that shares its data, so other copies of the target keep their old
    // picture.
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                 {MPV_RENDER_PARAM_SW_FORMAT, format},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, target.bits()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    return mpv_render_context_render(m_context, params) >= 0;
}
