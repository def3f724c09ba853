#include "mpv_engine.h"

#include "mpv_frame_renderer.h"

#include "core/debug_log/log_file.h"
#include "core/debug_log/stack_trace.h"
#include "features/media/video_engines.h"

#include <QPointer>
#include <QUrl>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

std::atomic<int> g_engineNumbers{0};

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString optionalNumber(const std::optional<qint64>& value)
{
    return value ? QString::number(*value) : QStringLiteral("null");
}

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

bool isLocalSource(const QString& source) { return source.startsWith(QLatin1String("file:")); }

// The reply id of the open's commands.
constexpr quint64 kOpenStep = 1;

} // namespace

MpvEngine::MpvEngine(QString source, bool loop, double volume)
    : m_player(std::make_unique<MpvPlayer>())
    , m_source(std::move(source))
    , m_loop(loop)
    , m_volume(std::clamp(volume, 0.0, 1.0))
{
}

MpvEngine::~MpvEngine() { dispose(); }

MpvOptions MpvEngine::playerOptions(const QString& source, bool loop, double volume)
{
    // A network source may not reach local files, whatever the server answers or redirects to.
    const QByteArray protocols = isLocalSource(source) ? "udp,rtp,tcp,tls,data,file,http,https,crypto"
                                                       : "udp,rtp,tcp,tls,data,http,https,crypto";
    // The video output stays "null" until a surface draws the player: libmpv's own output needs a render context.
    // Looping and the volume are set with the options: written after the open they could still be on their way
    // when the engine reports itself initialised.
    MpvOptions options{
        {"title", "Marlowfen"},
        {"vo", "null"},
        {"demuxer-max-bytes", "33554432"},
        {"demuxer-max-back-bytes", "33554432"},
        {"demuxer-lavf-o", "protocol_whitelist=[" + protocols + "]"},
        {"ytdl", "no"},
        {"load-scripts", "no"},
        {"config", "no"},
        {"terminal", "no"},
        {"input-default-bindings", "no"},
        {"keep-open", "yes"},
        // libavcodec's own choice is a decoding thread per processor and one more, up to 16, each holding frames
        // of its own (about 40 MB a player on 15 processors); four decode a 1080p clip in real time many times
        // over, and a first frame waits for fewer of them.
        {"vd-lavc-threads", "4"},
        // libmpv's built-in statistics and console scripts answer keys this app never passes on; each is a Lua
        // state on a thread of its own.
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"volume", QByteArray::number(std::clamp(volume, 0.0, 1.0) * 100.0)},
    };
    if (loop)
        options << QPair<QByteArray, QByteArray>("loop-file", "inf")
                << QPair<QByteArray, QByteArray>("loop-playlist", "no");
    return options;
}

QString MpvEngine::shortSource(const QString& source)
{
    const QUrl url(source);
    const QString text = url.isValid() && !url.scheme().isEmpty() ? url.path() : source;
    if (text.size() > 48)
        return QStringLiteral("...") + text.right(48);
    return text;
}

void MpvEngine::log(const QString& message)
{
    if (m_number == 0)
        m_number = ++g_engineNumbers;
    logToFile(QStringLiteral("[VIDEO#%1] ").arg(m_number) + message);
}

QString MpvEngine::stateLine(const QString& tag) const
{
    const MpvPlayer::State& s = m_player->state();
    return tag + QStringLiteral(" pos=%1ms dur=%2ms playing=%3 paused=%4 completed=%5 buffering=%6 cache=%7ms "
                                "videoTrack=auto audioTrack=auto tracks(v/a=%8/%9) size=%10x%11")
                     .arg(s.positionMs)
                     .arg(s.durationMs)
                     .arg(flag(s.playing), flag(!s.playing), flag(s.completed), flag(s.buffering()))
                     .arg(s.cacheMs)
                     .arg(s.videoTracks)
                     .arg(s.audioTracks)
                     .arg(optionalNumber(s.width), optionalNumber(s.height));
}

void MpvEngine::subscribe()
{
    MpvPlayer* p = m_player.get();
    m_subscriptions = {
        connect(p, &MpvPlayer::playingChanged, this, &MpvEngine::onPlayingChanged),
        connect(p, &MpvPlayer::videoParamsChanged, this, &MpvEngine::onVideoParams),
        connect(p, &MpvPlayer::logMessage, this, &MpvEngine::onLogMessage),
        connect(p, &MpvPlayer::endFile, this, &MpvEngine::onEndFile),
        connect(p, &MpvPlayer::completedChanged, this,
                [this](bool completed) { log(QStringLiteral("stream.completed=") + flag(completed)); }),
        connect(p, &MpvPlayer::bufferingChanged, this,
                [this](bool buffering) { log(QStringLiteral("stream.buffering=") + flag(buffering)); }),
        connect(p, &MpvPlayer::durationChanged, this,
                [this](qint64 ms) { log(QStringLiteral("stream.duration=%1ms").arg(ms)); }),
        connect(p, &MpvPlayer::positionChanged, this, &MpvEngine::onPosition),
        connect(p, &MpvPlayer::reply, this,
                [this](quint64 id, const QString& error) {
                    if (id == kOpenStep && !error.isEmpty() && !m_openStepError)
                        m_openStepError = error;
                }),
    };
}

QCoro::Task<bool> MpvEngine::startPlayer()
{
    const QPointer<MpvEngine> alive(this);
    MpvCore::useCNumbers();
    // A core given up (dispose) is let go of on the worker; the UI thread never sees it.
    auto starting = WorkerHandoff<Started>::start(
        [options = playerOptions(m_source, m_loop, m_volume)] {
            Started started;
            started.core = MpvCore::start(options, &started.error);
            return started;
        },
        [](Started started) { started.core.reset(); });
    m_starting = starting;
    QFuture<void> ready = starting->ready();
    co_await ready;
    if (!alive)
        co_return false;
    m_starting.reset();
    std::optional<Started> started = starting->take();
    if (!started)
        co_return false;
    if (!started->core)
        throw std::runtime_error(("[VIDEO] player: " + started->error).toStdString());
    m_player->attach(std::move(started->core));
    m_player->requestLogMessages("warn");
    m_player->observeState();
    // A surface that asked for frames before the player existed asks again.
    tick();
    co_return true;
}

QCoro::Task<> MpvEngine::initialize()
{
    const QPointer<MpvEngine> alive(this);
    subscribe();
    log(QStringLiteral("open begin src=") + shortSource(m_source));
    const qint64 start = Clock::instance().nowMs();
    if (!m_disposed && !m_player->isValid()) {
        const bool started = co_await startPlayer();
        if (!alive)
            co_return;
        if (!started) {
            log(QStringLiteral("initialize aborted: already disposed"));
            co_return;
        }
    }

    QString directFailure;
    try {
        co_await directOpen(start);
    } catch (const MediaOpenException&) {
        throw;
    } catch (const std::exception& e) {
        directFailure = errorText(e);
    }
    if (!alive)
        co_return;
    if (!directFailure.isNull()) {
        log(QStringLiteral("direct mpv load failed, using the general open: ") + directFailure);
        if (m_disposed || !m_player->command({"loadfile", VideoEngines::libmpvSource(m_source).toUtf8(), "replace"})) {
            const QString error = m_disposed ? QStringLiteral("disposed") : m_player->lastError();
            log(QStringLiteral("open THREW +%1ms: ").arg(Clock::instance().nowMs() - start) + error);
            log(stackTrace());
            throw std::runtime_error(error.toStdString());
        }
        log(QStringLiteral("fallback open done +%1ms").arg(Clock::instance().nowMs() - start));
    }
    log(QStringLiteral("open done +%1ms").arg(Clock::instance().nowMs() - start));

    if (m_disposed) {
        log(QStringLiteral("initialize aborted: already disposed"));
        co_return;
    }
    log(stateLine(QStringLiteral("afterOpen")));
    m_initialized = true;
    tick();
}

QCoro::Task<> MpvEngine::directOpen(qint64 startMs)
{
    const QPointer<MpvEngine> alive(this);
    if (m_disposed)
        throw std::runtime_error("disposed");
    // libmpv runs the commands in order; their outcomes come back as replies while the wait below runs.
    if (!m_player->commandAsync({"stop"}, kOpenStep) || !m_player->commandAsync({"playlist-clear"}, kOpenStep) ||
        !m_player->commandAsync({"playlist-play-index", "none"}, kOpenStep))
        throw std::runtime_error(m_player->lastError().toStdString());
    m_player->setStringAsync("cache-on-disk", "no");
    if (!m_player->setFlagAsync("pause", true, kOpenStep) ||
        !m_player->commandAsync({"loadfile", VideoEngines::libmpvSource(m_source).toUtf8(), "replace"}, kOpenStep))
        throw std::runtime_error(m_player->lastError().toStdString());
    m_player->setReportsPlaying(true);
    log(QStringLiteral("open via mpv loadfile (temp-free)"));

    bool loaded = false;
    for (int poll = 0; poll < kLoadPolls; ++poll) {
        if (poll > 0) {
            co_await Clock::instance().sleep(kLoadPollMs);
            if (!alive)
                co_return;
        }
        // A failed load, a refused open command or a dispose ends the wait at once.
        if (m_openError || m_openStepError || m_disposed)
            break;
        const MpvPlayer::State& s = m_player->state();
        if (s.durationMs > 0 && s.width.value_or(0) > 0) {
            log(QStringLiteral("media loaded +%1ms").arg(Clock::instance().nowMs() - startMs));
            loaded = true;
            break;
        }
    }
    if (m_openError)
        throw MediaOpenException(*m_openError);
    if (m_openStepError)
        throw std::runtime_error(m_openStepError->toStdString());
    if (!loaded && !m_disposed)
        log(QStringLiteral("media load wait timed out (2500ms)"));
}

void MpvEngine::play()
{
    m_wantsPlay = true;
    log(QStringLiteral("play() called (playing=%1 pos=%2ms)")
            .arg(flag(m_player->state().playing))
            .arg(m_player->state().positionMs));
    for (const qint64 delay : kWatchdogMs) {
        Clock::instance().singleShot(delay, this, [this, delay] {
            if (m_initialized)
                log(stateLine(QStringLiteral("watchdog@%1ms").arg(delay)));
        });
    }
    if (m_disposed)
        return;
    if (!playNow()) {
        log(QStringLiteral("play() ERROR: ") + m_player->lastError());
        return;
    }
    log(stateLine(QStringLiteral("afterPlay")));
    requestHeal(QStringLiteral("afterPlay"));
}

bool MpvEngine::playNow()
{
    // Completed media keeps its last frame (keep-open); playing it again starts over, and the heal measures its
    // progress from the start again.
    if (m_player->state().completed) {
        if (!m_player->command({"seek", "0", "absolute"}))
            return false;
        m_furthestMs = 0;
        m_healCount = 0;
    }
    return m_player->setFlag("pause", false);
}

void MpvEngine::requestHeal(const QString& reason)
{
    if (m_disposed || m_healTimer.isActive() || !m_initialized || !m_wantsPlay || m_healCount >= kMaxHeals)
        return;
    const qint64 remembered = m_furthestMs;
    m_healTimer = Clock::instance().singleShot(kHealDelayMs, this, [this, reason, remembered] {
        m_healTimer = {};
        if (m_disposed || !m_initialized || !m_wantsPlay || m_player->state().completed || m_furthestMs > remembered)
            return;
        ++m_healCount;
        log(QStringLiteral("heal#%1(%2): pos 未推进(%3ms) -> force pause=no")
                .arg(m_healCount)
                .arg(reason)
                .arg(remembered));
        onHealTimer(reason);
    });
}

void MpvEngine::onHealTimer(const QString&)
{
    if (m_disposed)
        return;
    m_player->setReportsPlaying(true);
    if (!m_player->setFlag("pause", false) || !playNow()) {
        log(QStringLiteral("heal play ERROR: ") + m_player->lastError());
        return;
    }
    log(stateLine(QStringLiteral("afterHealPlay")));
    requestHeal(QStringLiteral("afterHealPlay"));
}

void MpvEngine::pause()
{
    m_wantsPlay = false;
    m_healTimer.cancel();
    m_healTimer = {};
    log(QStringLiteral("pause() called (pos=%1ms)").arg(m_player->state().positionMs));
    m_player->setFlagAsync("pause", true);
}

void MpvEngine::togglePlay()
{
    if (m_player->state().playing)
        pause();
    else
        play();
}

void MpvEngine::setVolume(double volume) { m_player->setDoubleAsync("volume", std::clamp(volume, 0.0, 1.0) * 100.0); }

void MpvEngine::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_starting)
        std::exchange(m_starting, nullptr)->abandon();
    m_healTimer.cancel();
    m_healTimer = {};
    for (const QMetaObject::Connection& c : m_subscriptions)
        disconnect(c);
    m_subscriptions.clear();
    m_player->release();
    emit released();
}

std::unique_ptr<VideoFrameRenderer> MpvEngine::createFrameRenderer(VideoFrameRenderer::Api api,
                                                                   std::function<void()> frameReady)
{
    if (m_disposed || !m_player->isValid())
        return nullptr;
    auto renderer = MpvFrameRenderer::create(m_player->core(), api, std::move(frameReady));
    const QString kind = api == VideoFrameRenderer::Api::OpenGL ? QStringLiteral("opengl") : QStringLiteral("software");
    // The render thread: the trail's line is written from the UI thread with the output switch below.
    if (!renderer) {
        QMetaObject::invokeMethod(
            this, [this, kind] { log(QStringLiteral("renderer failed api=") + kind); }, Qt::QueuedConnection);
        return nullptr;
    }
    // Called on the render thread: the switch to libmpv's own output is the UI thread's, once it runs again.
    QMetaObject::invokeMethod(
        this,
        [this, kind] {
            log(QStringLiteral("renderer created api=") + kind);
            if (m_disposed)
                return;
            // A render context freed before took libmpv's output down with it: through "null" it comes back.
            if (std::exchange(m_rendered, true))
                m_player->setStringAsync("vo", "null");
            m_player->setStringAsync("vo", "libmpv");
            // libmpv does not always decode a paused picture again for its new output; a seek where it stands
            // does (the commands run in order).
            m_player->commandAsync({"seek", "0", "relative+exact"});
        },
        Qt::QueuedConnection);
    return renderer;
}

void MpvEngine::onPlayingChanged(bool playing)
{
    log(QStringLiteral("stream.playing=") + flag(playing));
    if (!playing)
        requestHeal(QStringLiteral("stream.playing=false"));
    tick();
}

void MpvEngine::onVideoParams(const MpvPlayer::VideoParams& p)
{
    const std::optional<qint64> width = p.dw ? p.dw : p.w;
    const std::optional<qint64> height = p.dh ? p.dh : p.h;
    if (width && height && *height > 0)
        m_aspectRatio = static_cast<double>(*width) / static_cast<double>(*height);
    tick();
    log(QStringLiteral("stream.videoParams w=%1 h=%2 dw=%3 dh=%4 rotate=%5")
            .arg(optionalNumber(p.w), optionalNumber(p.h), optionalNumber(p.dw), optionalNumber(p.dh),
                 optionalNumber(p.rotate)));
}

void MpvEngine::onErrorText(const QString& text)
{
    log(QStringLiteral("stream.ERROR: ") + text);
    const QString lower = text.toLower();
    if (!m_openError &&
        (lower.contains(QLatin1String("cannot open file")) || lower.contains(QLatin1String("failed to open"))))
        m_openError = text;
}

void MpvEngine::onLogMessage(const QString& prefix, const QString& level, const QString& text)
{
    if (level == QLatin1String("error") || level == QLatin1String("warn"))
        log(QStringLiteral("mpv[%1/%2]: %3").arg(prefix, level, text));
    if (level == QLatin1String("error") || level == QLatin1String("fatal")) {
        if (m_firstErrorLine.isEmpty())
            m_firstErrorLine = text.trimmed();
        onErrorText(text.trimmed());
    }
}

void MpvEngine::onEndFile(bool failed, const QString& reason)
{
    if (!failed)
        return;
    const QString text = m_firstErrorLine.isEmpty() ? reason : reason + QStringLiteral(": ") + m_firstErrorLine;
    onErrorText(text);
    // libmpv gave up on the source: the load wait has nothing more to wait for.
    if (!m_openError)
        m_openError = text;
}

void MpvEngine::onPosition(qint64 ms)
{
    if (ms > m_furthestMs) {
        m_furthestMs = ms;
        m_healCount = 0;
    }
    if (ms > 0 && !m_positionStarted) {
        m_positionStarted = true;
        log(QStringLiteral("position 开始推进: %1ms").arg(ms));
    }
    const qint64 now = Clock::instance().nowMs();
    if (!m_lastTickLineMs || now - *m_lastTickLineMs >= kTickLineMs) {
        m_lastTickLineMs = now;
        log(stateLine(QStringLiteral("tick")));
    }
}
