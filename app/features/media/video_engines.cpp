#include "features/media/video_engines.h"

#include "core/utils/clock.h"
#include "features/media/mpv_player.h"

#include <QPointer>

#include <memory>
#include <stdexcept>

#include <qcoro/qcorosignal.h>

namespace {

constexpr quint64 kDurationId = 1;

// Ends once with the first of: a non-zero duration, a failed load, the deadline.
class DurationWait : public QObject {
    Q_OBJECT

public:
    qint64 durationMs = 0;

    void finish(qint64 ms)
    {
        if (m_done)
            return;
        m_done = true;
        durationMs = ms;
        emit done();
    }
    bool isDone() const { return m_done; }

signals:
    void done();

private:
    bool m_done = false;
};

} // namespace

QCoro::Task<qint64> VideoEngines::durationOf(QString path)
{
    auto player = std::make_unique<MpvPlayer>(QList<QPair<QByteArray, QByteArray>>{
        {"vo", "null"}, {"ao", "null"}, {"pause", "yes"}, {"cache-on-disk", "no"}, {"terminal", "no"}});
    if (!player->isValid())
        throw std::runtime_error(("[VideoEngine] player: " + player->lastError()).toStdString());

    DurationWait wait;
    QObject::connect(player.get(), &MpvPlayer::propertyDouble, &wait, [&wait](quint64 id, double seconds) {
        if (id == kDurationId && seconds > 0)
            wait.finish(static_cast<qint64>(seconds * 1000.0));
    });
    // A file libmpv cannot read never reports a duration: zero, without sitting out the whole wait.
    QObject::connect(player.get(), &MpvPlayer::endFile, &wait, [&wait](bool failed, const QString&) {
        if (failed)
            wait.finish(0);
    });
    player->observeDouble("duration", kDurationId);
    if (!player->command({"loadfile", MpvPlayer::sourceOfFile(path), "replace"}))
        throw std::runtime_error(("[VideoEngine] loadfile: " + player->lastError()).toStdString());

    TimerHandle deadline = Clock::instance().singleShot(kDurationWaitMs, &wait, [&wait] { wait.finish(0); });
    if (!wait.isDone())
        co_await qCoro(&wait, &DurationWait::done);
    deadline.cancel();
    co_return wait.durationMs;
}

#include "video_engines.moc"
