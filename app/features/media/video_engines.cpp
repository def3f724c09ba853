#include "features/media/video_engines.h"

#include "features/media/mpv_player.h"
#include "features/media/player_wait.h"

#include <memory>
#include <stdexcept>

namespace {

constexpr quint64 kDurationId = 1;

} // namespace

QCoro::Task<qint64> VideoEngines::durationOf(QString path)
{
    auto player = std::make_unique<MpvPlayer>(QList<QPair<QByteArray, QByteArray>>{
        {"vo", "null"}, {"ao", "null"}, {"pause", "yes"}, {"cache-on-disk", "no"}, {"terminal", "no"}});
    if (!player->isValid())
        throw std::runtime_error(("[VideoEngine] player: " + player->lastError()).toStdString());

    PlayerWait wait;
    QObject::connect(player.get(), &MpvPlayer::propertyDouble, &wait, [&wait](quint64 id, double seconds) {
        if (id == kDurationId && seconds > 0)
            wait.finish({static_cast<qint64>(seconds * 1000.0), {}});
    });
    // A file libmpv cannot read never reports a duration: zero, without sitting out the whole wait.
    QObject::connect(player.get(), &MpvPlayer::endFile, &wait, [&wait](bool failed, const QString&) {
        if (failed)
            wait.finish({});
    });
    player->observeDouble("duration", kDurationId);
    if (!player->command({"loadfile", MpvPlayer::sourceOfFile(path), "replace"}))
        throw std::runtime_error(("[VideoEngine] loadfile: " + player->lastError()).toStdString());

    const PlayerWait::Outcome none;
    const PlayerWait::Outcome outcome = co_await wait.wait(kDurationWaitMs, none);
    co_return outcome.value;
}
