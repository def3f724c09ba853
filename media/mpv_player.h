#pragma once

#include "mpv_core.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

struct mpv_event;

// One libmpv player whose events arrive on the UI thread. It keeps the state snapshot the engines read and reports
// its changes as signals. Destroying it lets go of the core (see MpvCore). A player may start without a core and
// be given one made elsewhere (attach); until then every call is a quiet no-op.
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

    // A player without a core yet.
    explicit MpvPlayer(QObject* parent = nullptr);
    // A player whose core starts here, on the calling thread.
    explicit MpvPlayer(const MpvOptions& options, QObject* parent = nullptr);
    ~MpvPlayer() override;

    // Takes over a started core: its events reach this player from now on.
    void attach(std::shared_ptr<MpvCore> core);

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
    // Async calls say whether libmpv queued them; with a reply id other than 0 their outcome arrives as reply().
    bool setStringAsync(const char* name, const QByteArray& value, quint64 replyId = 0);
    bool setFlagAsync(const char* name, bool value, quint64 replyId = 0);
    void setDoubleAsync(const char* name, double value);
    bool commandAsync(const QList<QByteArray>& args, quint64 replyId = 0);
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
    // The outcome of an async call with that reply id; `error` empty when it succeeded.
    void reply(quint64 id, const QString& error);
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
    void drainEvents();
    void handle(const mpv_event& event);
    void onProperty(quint64 id, const void* property);
    bool setFailure(int rc);

    std::shared_ptr<MpvCore> m_core;
    QString m_lastError;
    State m_state;
    bool m_reportsPlaying = false;
};
