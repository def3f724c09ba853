#pragma once

#include "features/media/video_engine.h"
#include "features/tiktok/video_page_services.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class TikTokController;

// One page of the feed or the works player: one engine for its video, opened from the video cache when it can
// (a damaged copy is dropped and the network tried once), played only while the page is active and the short-video
// tab is on screen, at the feed's sound. The engine is prepared once and disposed with the page.
class VideoFeedPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString videoUrl READ videoUrl WRITE setVideoUrl NOTIFY videoChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(VideoEngine* engine READ engine NOTIFY engineChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    // From QML: services from the app's wiring of the engine; prepares once the properties are set.
    explicit VideoFeedPageState(QObject* parent = nullptr);
    // Tests: services of their own; call start() after setting the properties.
    VideoFeedPageState(VideoPageServices services, QObject* parent = nullptr);
    ~VideoFeedPageState() override;

    QString videoUrl() const { return m_videoUrl; }
    void setVideoUrl(const QString& url);
    bool active() const { return m_active; }
    void setActive(bool active);
    VideoEngine* engine() const { return m_engine.get(); }
    bool ready() const { return m_ready; }
    // The last decision to play, none before the first.
    std::optional<bool> lastDecision() const { return m_lastDecision; }

    void start();
    // A tap on the page: play or pause once ready, nothing before.
    Q_INVOKABLE void tap();

    void classBegin() override;
    void componentComplete() override;

signals:
    void videoChanged();
    void activeChanged();
    void engineChanged();
    void readyChanged();

private:
    struct DisposeLater {
        void operator()(VideoEngine* engine) const;
    };
    using EnginePtr = std::unique_ptr<VideoEngine, DisposeLater>;

    QCoro::Task<> prepare();
    QCoro::Task<bool> open(QString file);
    bool shouldPlay() const;
    bool muted() const;
    void syncPlayback();
    void log(const QString& line) const;
    void dropEngine();

    VideoPageServices m_services;
    QPointer<TikTokController> m_controller;
    QString m_videoUrl;
    bool m_active = false;
    bool m_started = false;
    bool m_ready = false;
    std::optional<bool> m_lastDecision;
    EnginePtr m_engine;
};
