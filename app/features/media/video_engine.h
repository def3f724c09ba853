#pragma once

#include <QImage>
#include <QObject>
#include <QSize>

#include <functional>
#include <memory>
#include <stdexcept>

#include <qcoro/qcorotask.h>

// Draws one engine's frames for a view; made, used and destroyed on the scene graph's render thread.
class VideoFrameRenderer {
public:
    enum class Api { OpenGL, Software };

    virtual ~VideoFrameRenderer() = default;

    // Whether a frame newer than the last one drawn is waiting.
    virtual bool hasNewFrame() = 0;
    // Draws the current frame, fitted and centred on black. OpenGL (the scene graph's context current): into a
    // texture of the renderer's own, whose id it gives (0 on failure). Software: into the image (RGBX8888).
    virtual unsigned int renderOpenGL(QSize pixels) = 0;
    virtual bool renderSoftware(QImage& target) = 0;
};

// The one playback facade: a page asks VideoEngines::create for an engine, initialises it, shows it through a
// VideoSurface and drives it. All calls on the UI thread.
class VideoEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool playing READ isPlaying NOTIFY changed)
    Q_PROPERTY(bool initialized READ initialized NOTIFY changed)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY changed)
    Q_PROPERTY(int changeTick READ changeTick NOTIFY changed)

public:
    using QObject::QObject;

    // Makes the player, opens the media and prepares playback (paused). Throws when the player cannot be made or
    // the media cannot be opened.
    virtual QCoro::Task<> initialize() = 0;
    Q_INVOKABLE virtual void play() = 0;
    Q_INVOKABLE virtual void pause() = 0;
    Q_INVOKABLE virtual void togglePlay() = 0;
    // 0 (silent) to 1 (full); values outside are clamped.
    Q_INVOKABLE virtual void setVolume(double volume) = 0;
    // Releases the player without blocking; the engine is not used afterwards. Twice is harmless.
    Q_INVOKABLE virtual void dispose() = 0;

    virtual bool isPlaying() const = 0;
    virtual bool initialized() const = 0;
    virtual double aspectRatio() const = 0;
    // libmpv's current value of a player property as text, empty when there is none (diagnostics, tests).
    virtual QString playerProperty(const QString& name) const = 0;
    // Counts every change a view redraws for.
    int changeTick() const { return m_changeTick; }

    // A renderer of this engine's frames; called on the render thread while the UI thread waits (scene graph
    // sync). `frameReady` is called from any thread when a new frame can be drawn. Null once disposed.
    virtual std::unique_ptr<VideoFrameRenderer> createFrameRenderer(VideoFrameRenderer::Api api,
                                                                    std::function<void()> frameReady) = 0;

signals:
    void changed();
    // dispose() ran: views let go of their renderers.
    void released();

protected:
    void tick()
    {
        ++m_changeTick;
        emit changed();
    }

private:
    int m_changeTick = 0;
};

// libmpv reported that the media cannot be opened.
struct MediaOpenException : std::runtime_error {
    explicit MediaOpenException(const QString& message)
        : std::runtime_error(("媒体打开失败: " + message).toStdString())
    {
    }
};
