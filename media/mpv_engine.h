#pragma once

#include "features/media/video_engine.h"

#include "core/utils/clock.h"
#include "core/utils/worker_handoff.h"
#include "mpv_player.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The libmpv engine: opens its source paused, logs a "[VIDEO#n]" trail of what libmpv reports, and repairs
// playback that was asked for but does not advance (heal) while a watchdog logs the state after a play request.
// initialize() makes the player's core on a worker and opens with asynchronous commands, so the UI thread never
// waits for libmpv.
class MpvEngine final : public VideoEngine {
    Q_OBJECT

public:
    static constexpr int kLoadPolls = 50;
    static constexpr qint64 kLoadPollMs = 50;
    static constexpr qint64 kHealDelayMs = 700;
    static constexpr int kMaxHeals = 3;
    static constexpr qint64 kTickLineMs = 5000;
    static constexpr qint64 kWatchdogMs[] = {2000, 5000, 9000};

    // `source` is a file URI or a network URL; volume 0..1. The player starts with initialize().
    MpvEngine(QString source, bool loop, double volume);
    ~MpvEngine() override;

    // The options of an engine's player for this source (local file or network).
    static MpvOptions playerOptions(const QString& source, bool loop, double volume);
    // The source as the trail shows it: the URI's path, at most 48 characters after "...".
    static QString shortSource(const QString& source);

    QCoro::Task<> initialize() override;
    void play() override;
    void pause() override;
    void togglePlay() override;
    void setVolume(double volume) override;
    void dispose() override;

    bool isPlaying() const override { return m_player->state().playing; }
    bool initialized() const override { return m_initialized; }
    double aspectRatio() const override { return m_aspectRatio; }
    QString playerProperty(const QString& name) const override { return m_player->getString(name.toUtf8()); }

    std::unique_ptr<VideoFrameRenderer> createFrameRenderer(VideoFrameRenderer::Api api,
                                                            std::function<void()> frameReady) override;

private:
    void log(const QString& message);
    QString stateLine(const QString& tag) const;
    void subscribe();
    // Makes the player's core on a worker; false when the engine was disposed meanwhile.
    QCoro::Task<bool> startPlayer();
    QCoro::Task<> directOpen(qint64 startMs);
    bool playNow();
    void requestHeal(const QString& reason);
    void onHealTimer(const QString& reason);

    void onPlayingChanged(bool playing);
    void onVideoParams(const MpvPlayer::VideoParams& params);
    void onErrorText(const QString& text);
    void onLogMessage(const QString& prefix, const QString& level, const QString& text);
    void onEndFile(bool failed, const QString& reason);
    void onPosition(qint64 ms);

    struct Started {
        std::shared_ptr<MpvCore> core;
        QString error;
    };

    std::unique_ptr<MpvPlayer> m_player;
    std::shared_ptr<WorkerHandoff<Started>> m_starting;
    QString m_source;
    bool m_loop;
    double m_volume;
    bool m_initialized = false;
    double m_aspectRatio = 1.0;
    bool m_positionStarted = false;
    bool m_wantsPlay = false;
    qint64 m_furthestMs = 0;
    int m_healCount = 0;
    bool m_disposed = false;
    bool m_rendered = false; // a renderer was made before
    int m_number = 0;
    TimerHandle m_healTimer;
    std::optional<QString> m_openError;
    std::optional<QString> m_openStepError; // an open command libmpv refused
    QString m_firstErrorLine;
    std::optional<qint64> m_lastTickLineMs;
    std::vector<QMetaObject::Connection> m_subscriptions;
};
