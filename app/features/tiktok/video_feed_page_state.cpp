/*
 * Runs the player of one feed page, from opening its engine to playing, pausing and setting the
 * sound. start() connects to the controller and spawns prepare(), which opens the cached file or
 * the address and makes the first decision to play. From then on setActive() and the controller's
 * changed signal lead to syncPlayback(), which does nothing until m_ready is set. m_lastDecision
 * links the two: it holds what was last decided, so that only a change sends play or pause.
 */
#include "features/tiktok/video_feed_page_state.h"

#include "core/debug_log/stack_trace.h"
#include "core/utils/async.h"
#include "features/main/app_wiring.h"
#include "features/media/cached_video_open.h"
#include "features/tiktok/tiktok_controller.h"

#include <QStringList>

namespace {

QString flagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString flagText(std::optional<bool> value) { return value ? flagText(*value) : QStringLiteral("null"); }

} // namespace

void VideoFeedPageState::DisposeLater::operator()(VideoEngine* engine) const
{
    // A view may still hold the engine during this event; it goes once the views have let go.
    engine->dispose();
    engine->deleteLater();
}

VideoFeedPageState::VideoFeedPageState(QObject* parent)
    : QObject(parent)
{
}

VideoFeedPageState::VideoFeedPageState(VideoPageServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

VideoFeedPageState::~VideoFeedPageState()
{
    // QObject's own destructor drops connections only after the members are destroyed; cutting
    // this one first keeps syncPlayback() from running on a page that is half gone.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = nullptr;
}

void VideoFeedPageState::classBegin() { m_services = AppWiring::of(qmlEngine(this)).video; }

void VideoFeedPageState::componentComplete() { start(); }

void VideoFeedPageState::setVideoUrl(const QString& url)
{
    if (m_videoUrl == url)
        return;
    m_videoUrl = url;
    emit videoChanged();
}

void VideoFeedPageState::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    syncPlayback();
}

void VideoFeedPageState::start()
{
    if (m_started)
        return;
    m_started = true;
    m_controller = m_services.controller ? m_services.controller() : nullptr;
    if (m_controller)
        connect(m_controller, &TikTokController::changed, this, &VideoFeedPageState::syncPlayback);
    spawn(prepare(), QStringLiteral("[VIDEO] prepare"));
}

// Without a controller the tab counts as visible, so the active flag decides alone, but the sound
// counts as muted.
bool VideoFeedPageState::shouldPlay() const { return m_active && (!m_controller || m_controller->tabVisible()); }

bool VideoFeedPageState::muted() const { return !m_controller || m_controller->muted(); }

void VideoFeedPageState::log(const QString& line) const
{
    if (m_services.logToFile)
        m_services.logToFile(line);
}

QCoro::Task<> VideoFeedPageState::prepare()
{
    const std::optional<QString> cached =
        m_services.prepareVideoPlayback ? m_services.prepareVideoPlayback(m_videoUrl) : std::nullopt;
    const std::function<QCoro::Task<>(QString)> opener = [this](QString file) -> QCoro::Task<> {
        co_await guarded(this, open(std::move(file)));
    };
    const std::function<void(const QString&)> cachedFailed = [this](const QString& failure) {
        log(QStringLiteral("[VIDEO] 本地缓存打开失败，丢弃缓存改走网络: ") + failure);
        // The engine is disposed before its cached file is discarded, and the member is empty
        // again for the next opening.
        dropEngine();
        if (m_services.discardCachedVideo)
            m_services.discardCachedVideo(m_videoUrl);
    };
    auto opening = openCachedElseAddress(cached, opener, cachedFailed);
    const QString failure = co_await guarded(this, std::move(opening));
    // A null string means the opening succeeded; a failure with an empty text is not null and
    // still stops here.
    if (!failure.isNull()) {
        log(QStringLiteral("[VIDEO] _initPlayer FAILED: ") + failure);
        log(stackTrace());
        co_return;
    }
    m_ready = true;
    emit readyChanged();
    // Decided afresh, because syncPlayback() returned early while the engine was opening: a page
    // left in the meantime gives false and is not started.
    m_lastDecision = shouldPlay();
    if (*m_lastDecision)
        m_engine->play();
}

// Creates the page's engine (the file when given, else the URL) and initialises it; throws its failure.
QCoro::Task<bool> VideoFeedPageState::open(QString file)
{
    if (!m_services.createEngine)
        throw std::runtime_error("no video engine");
    auto created = m_services.createEngine(file, m_videoUrl, true, muted() ? 0.0 : 1.0);
    std::unique_ptr<VideoEngine> engine = co_await guarded(this, std::move(created));
    // Moves the engine under DisposeLater, so its deletion waits for the event loop. Views are
    // told of it before initialize(), while ready is still false.
    m_engine = EnginePtr(engine.release());
    emit engineChanged();
    co_await guarded(this, m_engine->initialize());
    co_return true;
}

void VideoFeedPageState::dropEngine()
{
    // reset() empties the pointer before it runs the deleter, so engine() already reads null when
    // the signal goes out.
    m_engine.reset();
    emit engineChanged();
}

void VideoFeedPageState::syncPlayback()
{
    if (!m_engine || !m_ready)
        return;
    const bool play = shouldPlay();
    // An optional without a value differs from both true and false, so a first decision made here
    // is sent as well.
    if (m_lastDecision != play) {
        log(QStringLiteral("[VIDEO] _syncPlayback shouldPlay=%1 active=%2 tabVisible=%3 (was %4)")
                .arg(flagText(play), flagText(m_active),
                     m_controller ? flagText(m_controller->tabVisible()) : QStringLiteral("null"),
                     flagText(m_lastDecision)));
        m_lastDecision = play;
        // Sent whatever the engine reports: its playing flag lags a play or pause sent a moment ago, and a changed
        // decision skipped on it would leave the video playing on a hidden tab (or paused on screen).
        if (play)
            m_engine->play();
        else
            m_engine->pause();
    }
    // Outside the branch above, because muting changes the sound without changing the decision.
    m_engine->setVolume(muted() ? 0.0 : 1.0);
}

void VideoFeedPageState::tap()
{
    // m_lastDecision stays as it was, so a pause by tap lasts: muting afterwards leaves the
    // decision at true and sends only the volume. Play is sent again once the decision has gone to
    // false and back.
    if (m_ready && m_engine)
        m_engine->togglePlay();
}
