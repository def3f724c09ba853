#pragma once

#include "mpv_core.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

struct mpv_event;

// One libmpv player whose events arrive on the UI thread. It keeps the state snapshot the engines read and reports
// its changes as signals. Destroying it lets go of the core (see MpvCore).
class MpvPlayer : public QObject {
    Q_OBJECT

public:
    // What libmpv last reported.
    struct State {
        bool playing = false; // "pause" is no
        bool completed = false;
        qint64 positionMs = 0;
        qint64 durationMs = 0;
        bool pausedForCache = false;
        bool coreIdle = false;
        qint64 cacheMs = 0;
        int videoTracks = 0;
        int audioTracks = 0;
        std::optional<qint64> width;
        std::optional<qint64> height;

        bool buffering() const { return pausedForCache || coreIdle; }
    };

    struct VideoParams {
        std::optional<qint64> w, h, dw, dh, rotate;
    };

    // Options are set before the player initialises ("vo", "ao", "cache-on-disk", ...).
    explicit MpvPlayer(const QList<QPair<QByteArray, QByteArray>>& options, QObject* parent = nullptr);
    ~MpvPlayer() override;

    bool isValid() const { return m_core != nullptr; }
    // The reason the player could not be created or a call failed.
    QString lastError() const { return m_lastError; }
    std::shared_ptr<MpvCore> core() const { return m_core; }
    // Stops playback and lets go of libmpv without waiting for it; the last state stays readable.
    void release();

    // Runs a libmpv command and waits for libmpv to take it; false (with lastError) when libmpv refuses it.
    bool command(const QList<QByteArray>& args);
    // Property writes: the synchronous ones say whether libmpv took the value; the async ones do not wait.
    bool setString(const char* name, const QByteArray& value);
    bool setFlag(const char* name, bool value);
    void setStringAsync(const char* name, const QByteArray& value);
    void setFlagAsync(const char* name, bool value);
    void setDoubleAsync(const char* name, double value);
    void commandAsync(const QList<QByteArray>& args);
    // A property's value as text; empty when libmpv has none.
    QString getString(const QByteArray& name) const;
    bool observeDouble(const char* property, quint64 id);

    // Keeps the state snapshot from now on and reports its changes (stateChanged and the signals below).
    void observeState();
    const State& state() const { return m_state; }
    // Playing changes are reported only once asked for: loading toggles "pause" on its own.
    void setReportsPlaying(bool reports) { m_reportsPlaying = reports; }
    // Log messages of this level and above arrive as logMessage ("warn", "error", ...).
    void requestLogMessages(const char* minLevel);

    // The libmpv source of a local file: its file URI.
    static QByteArray sourceOfFile(const QString& path);

signals:
    void propertyDouble(quint64 id, double value);
    void fileLoaded();
    // A load that ended; `failed` with libmpv's error text when it ended in an error.
    void endFile(bool failed, const QString& reason);
    void logMessage(const QString& prefix, const QString& level, const QString& text);

    void playingChanged(bool playing);
    void completedChanged(bool completed);
    void bufferingChanged(bool buffering);
    void durationChanged(qint64 ms);
    void positionChanged(qint64 ms);
    void videoParamsChanged(const MpvPlayer::VideoParams& params);

private:
    static void wakeup(void* self);
    void drainEvents();
    void handle(const mpv_event& event);
    void onProperty(quint64 id, const void* property);
    void setFailure(int rc);

    std::shared_ptr<MpvCore> m_core;
    QString m_lastError;
    State m_state;
    bool m_reportsPlaying = false;
};
