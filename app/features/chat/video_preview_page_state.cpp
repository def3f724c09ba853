/*
 * Opens one video and hands its engine to the view, started by componentComplete() in QML or by a
 * direct call of start(). prepare() looks for a cached copy, open() creates and initializes an
 * engine, and dropEngine() clears a failed one before the next try. The engine is shown to the
 * view before it is initialized; ready turns true only afterwards, and until then a tap does
 * nothing.
 */
#include "features/chat/video_preview_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "features/main/app_wiring.h"
#include "features/media/cached_video_open.h"

#include <QDebug>

void VideoPreviewPageState::DisposeLater::operator()(VideoEngine* engine) const
{
    // The view may still hold the engine during this event; it goes once the view let go.
    engine->dispose();
    engine->deleteLater();
}

VideoPreviewPageState::VideoPreviewPageState(QObject* parent)
    : QObject(parent)
{
}

VideoPreviewPageState::VideoPreviewPageState(VideoPageServices services, QString url, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_url(std::move(url))
{
}

VideoPreviewPageState::~VideoPreviewPageState() = default;

// QML calls this before it sets the properties and componentComplete() after them, so the services
// are in place and the bound url is known when start() runs.
void VideoPreviewPageState::classBegin() { m_services = AppWiring::of(qmlEngine(this)).video; }

void VideoPreviewPageState::componentComplete()
{
    m_complete = true;
    start();
}

void VideoPreviewPageState::setUrl(const QString& url)
{
    if (url == m_url)
        return;
    m_url = url;
    emit urlChanged();
}

void VideoPreviewPageState::start()
{
    // One opening per object: a later setUrl() changes the property but does not open the new
    // address.
    if (m_started)
        return;
    m_started = true;
    spawn(prepare(), QStringLiteral("[VideoPreview] prepare"));
}

QCoro::Task<> VideoPreviewPageState::prepare()
{
    // Only server addresses are cached; a local file plays as it is.
    const bool remote = m_url.startsWith(QLatin1String("http"));
    std::optional<QString> cached;
    if (remote && m_services.prepareVideoPlayback)
        cached = m_services.prepareVideoPlayback(m_url);
    const std::function<QCoro::Task<>(QString)> opener = [this](QString file) -> QCoro::Task<> {
        co_await guarded(this, open(std::move(file)));
    };
    const std::function<void(const QString&)> cachedFailed = [this](const QString& failure) {
        qDebug().noquote() << "[VideoPreview] cached copy failed, the address is tried: " + failure;
        // Engine first, copy second: the engine was created on the very copy that is discarded
        // next.
        dropEngine();
        if (m_services.discardCachedVideo)
            m_services.discardCachedVideo(m_url);
    };
    auto opening = openCachedElseAddress(cached, opener, cachedFailed);
    const QString failure = co_await guarded(this, std::move(opening));
    // A null string means success. The test is isNull() and not isEmpty(), so a failure with an
    // empty text still counts as one.
    if (!failure.isNull()) {
        qDebug().noquote() << "[VideoPreview] failed: " + failure;
        emit toast(AppStrings::videoLoadFail());
        co_return;
    }
    // Set before the signal, because ready has engineChanged as its notify signal and bindings
    // read it at once.
    m_ready = true;
    emit engineChanged();
    m_engine->play();
}

QCoro::Task<> VideoPreviewPageState::open(QString file)
{
    if (!m_services.createEngine)
        throw std::runtime_error("no video engine");
    auto created = m_services.createEngine(file, m_url, false, 1.0);
    std::unique_ptr<VideoEngine> engine = co_await guarded(this, std::move(created));
    // Moves the engine to the owner whose deleter is DisposeLater, since the view gets hold of it
    // with the next signal.
    m_engine = EnginePtr(engine.release());
    emit engineChanged();
    co_await guarded(this, m_engine->initialize());
}

void VideoPreviewPageState::dropEngine()
{
    // The getter already returns null when the signal goes out, so the view can let go before the
    // deferred delete runs.
    m_engine.reset();
    emit engineChanged();
}

void VideoPreviewPageState::togglePlay()
{
    if (m_engine && m_ready)
        m_engine->togglePlay();
}
