/*
 * Puts one libmpv handle behind a Qt object: commands and property writes go out through the core,
 * and what libmpv reports comes back as signals. A wakeup queues drainEvents on the object's
 * thread, which empties the event queue into handle; property changes with ids from kPause up go
 * on to onProperty, which updates m_state before it emits. Calls into libmpv depend on m_core and
 * are skipped while it is null. The snapshot starts to change only after observeState has been
 * called on an attached core.
 */
#include "mpv_player.h"

#include <QUrl>

#include <cstring>
#include <vector>

#include <mpv/client.h>

namespace {

// Ids of the state snapshot's properties, apart from the ids callers of observeDouble choose.
enum StateProperty : quint64 {
    // handle sends ids from this one up to onProperty, so a new state property has to be numbered
    // after it, and observeDouble callers have to stay below 1000.
    kPause = 1000,
    kEofReached,
    kTimePos,
    kDuration,
    kPausedForCache,
    kCoreIdle,
    kDemuxerCacheTime,
    kTrackList,
    kVideoParams,
};

struct Observed {
    const char* name;
    quint64 id;
    mpv_format format;
};

// onProperty checks the arriving format against the one it expects, so a format changed here must
// change there too; otherwise the value reads as false or 0.
constexpr Observed kStateProperties[] = {
    {"pause", kPause, MPV_FORMAT_FLAG},
    {"eof-reached", kEofReached, MPV_FORMAT_FLAG},
    {"time-pos", kTimePos, MPV_FORMAT_DOUBLE},
    {"duration", kDuration, MPV_FORMAT_DOUBLE},
    {"paused-for-cache", kPausedForCache, MPV_FORMAT_FLAG},
    {"core-idle", kCoreIdle, MPV_FORMAT_FLAG},
    {"demuxer-cache-time", kDemuxerCacheTime, MPV_FORMAT_DOUBLE},
    {"track-list", kTrackList, MPV_FORMAT_NODE},
    {"video-params", kVideoParams, MPV_FORMAT_NODE},
};

// Cuts toward zero: 1.2345 seconds becomes 1234 ms.
qint64 toMs(double seconds) { return static_cast<qint64>(seconds * 1000.0); }

// Searches the map's parallel keys and values arrays; null when the node is no map or lacks the
// key. The result points into the event's data, which libmpv keeps only until the next
// mpv_wait_event.
const mpv_node* member(const mpv_node& map, const char* key)
{
    if (map.format != MPV_FORMAT_NODE_MAP || !map.u.list)
        return nullptr;
    for (int i = 0; i < map.u.list->num; ++i) {
        if (std::strcmp(map.u.list->keys[i], key) == 0)
            return &map.u.list->values[i];
    }
    return nullptr;
}

// Only an INT64 node counts: a value of another format gives nullopt, just like a missing key.
std::optional<qint64> intMember(const mpv_node& map, const char* key)
{
    const mpv_node* value = member(map, key);
    if (value && value->format == MPV_FORMAT_INT64)
        return value->u.int64;
    return std::nullopt;
}

// The pointers borrow from the byte arrays in args, so the list must not outlive them.
std::vector<const char*> argv(const QList<QByteArray>& args)
{
    std::vector<const char*> out;
    for (const QByteArray& a : args)
        out.push_back(a.constData());
    // libmpv takes no count; the null pointer marks the end of the arguments.
    out.push_back(nullptr);
    return out;
}

} // namespace

MpvPlayer::MpvPlayer(QObject* parent)
    : QObject(parent)
{
}

MpvPlayer::MpvPlayer(const MpvOptions& options, QObject* parent)
    : QObject(parent)
{
    // libmpv needs the "C" numeric locale when a handle is created, so this comes before start.
    MpvCore::useCNumbers();
    std::shared_ptr<MpvCore> core = MpvCore::start(options, &m_lastError);
    if (core)
        attach(std::move(core));
}

MpvPlayer::~MpvPlayer()
{
    // The wakeup captures this, and others may still hold the core through core(), so it must be
    // cleared before the object goes.
    if (m_core)
        m_core->setWakeup({});
}

void MpvPlayer::attach(std::shared_ptr<MpvCore> core)
{
    m_core = std::move(core);
    // Called on a libmpv thread: hop to the player's thread before touching anything. Events that waited before
    // the player took over are fetched at once.
    m_core->setWakeup([this] { QMetaObject::invokeMethod(this, &MpvPlayer::drainEvents, Qt::QueuedConnection); });
    QMetaObject::invokeMethod(this, &MpvPlayer::drainEvents, Qt::QueuedConnection);
}

void MpvPlayer::release()
{
    if (!m_core)
        return;
    // Cleared first, so the stop below queues no further drain; a drain already queued finds
    // m_core null and ends.
    m_core->setWakeup({});
    // Has to come before the reset, since commandAsync does nothing without a core.
    commandAsync({"stop"});
    m_core.reset();
}

// Returns false so that callers can write "rc >= 0 || setFailure(rc)".
bool MpvPlayer::setFailure(int rc)
{
    m_lastError = QString::fromUtf8(mpv_error_string(rc));
    return false;
}

bool MpvPlayer::command(const QList<QByteArray>& args)
{
    if (!m_core)
        return false;
    std::vector<const char*> list = argv(args);
    const int rc = mpv_command(m_core->handle(), list.data());
    if (rc < 0) {
        setFailure(rc);
        return false;
    }
    return true;
}

bool MpvPlayer::commandAsync(const QList<QByteArray>& args, quint64 replyId)
{
    if (!m_core)
        return false;
    std::vector<const char*> list = argv(args);
    const int rc = mpv_command_async(m_core->handle(), replyId, list.data());
    return rc >= 0 || setFailure(rc);
}

bool MpvPlayer::setString(const char* name, const QByteArray& value)
{
    if (!m_core)
        return false;
    const int rc = mpv_set_property_string(m_core->handle(), name, value.constData());
    if (rc < 0) {
        setFailure(rc);
        return false;
    }
    return true;
}

// libmpv parses "yes" and "no" as flag values, so a flag can travel as a string.
bool MpvPlayer::setFlag(const char* name, bool value) { return setString(name, value ? "yes" : "no"); }

bool MpvPlayer::setStringAsync(const char* name, const QByteArray& value, quint64 replyId)
{
    if (!m_core)
        return false;
    const char* text = value.constData();
    // For a string, libmpv expects the address of the char pointer. It copies the value during the
    // call, so the local may go afterwards.
    const int rc = mpv_set_property_async(m_core->handle(), replyId, name, MPV_FORMAT_STRING, &text);
    return rc >= 0 || setFailure(rc);
}

bool MpvPlayer::setFlagAsync(const char* name, bool value, quint64 replyId)
{
    return setStringAsync(name, value ? "yes" : "no", replyId);
}

void MpvPlayer::setDoubleAsync(const char* name, double value)
{
    // With reply id 0, handle drops the answer, so the outcome of this write is not signalled.
    if (m_core)
        mpv_set_property_async(m_core->handle(), 0, name, MPV_FORMAT_DOUBLE, &value);
}

QString MpvPlayer::getString(const QByteArray& name) const
{
    if (!m_core)
        return {};
    char* value = mpv_get_property_string(m_core->handle(), name.constData());
    // An unavailable property gives a null pointer, which becomes an empty string here; mpv_free
    // accepts null as well.
    const QString text = QString::fromUtf8(value);
    mpv_free(value);
    return text;
}

bool MpvPlayer::observeDouble(const char* property, quint64 id)
{
    return m_core && mpv_observe_property(m_core->handle(), id, property, MPV_FORMAT_DOUBLE) >= 0;
}

// Call it once per core: libmpv registers a repeated observation separately and would then report
// each change twice.
void MpvPlayer::observeState()
{
    if (!m_core)
        return;
    for (const Observed& p : kStateProperties)
        mpv_observe_property(m_core->handle(), p.id, p.name, p.format);
}

void MpvPlayer::requestLogMessages(const char* minLevel)
{
    if (m_core)
        mpv_request_log_messages(m_core->handle(), minLevel);
}

QByteArray MpvPlayer::sourceOfFile(const QString& path) { return QUrl::fromLocalFile(path).toEncoded(); }

void MpvPlayer::drainEvents()
{
    // m_core is tested on each round because a slot run by handle may call release().
    while (m_core) {
        // A timeout of 0 returns at once, so the thread never blocks here.
        mpv_event* event = mpv_wait_event(m_core->handle(), 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            return;
        handle(*event);
    }
}

void MpvPlayer::handle(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* prop = static_cast<const mpv_event_property*>(event.data);
        if (!prop)
            break;
        // Id 1 goes out as propertyDouble, id 1002 (kTimePos) to onProperty. A property without a
        // value arrives with no data and emits nothing in the double branch.
        if (event.reply_userdata >= kPause) {
            onProperty(event.reply_userdata, prop);
        } else if (prop->format == MPV_FORMAT_DOUBLE && prop->data) {
            emit propertyDouble(event.reply_userdata, *static_cast<const double*>(prop->data));
        }
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto* message = static_cast<const mpv_event_log_message*>(event.data);
        if (message)
            emit logMessage(QString::fromUtf8(message->prefix), QString::fromUtf8(message->level),
                            QString::fromUtf8(message->text));
        break;
    }
    case MPV_EVENT_COMMAND_REPLY:
    case MPV_EVENT_SET_PROPERTY_REPLY:
        if (event.reply_userdata != 0)
            emit reply(event.reply_userdata,
                       event.error < 0 ? QString::fromUtf8(mpv_error_string(event.error)) : QString());
        break;
    case MPV_EVENT_FILE_LOADED:
        emit fileLoaded();
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        // A stop or a normal end of file counts as not failed; end->error is read only for the
        // error reason.
        const bool failed = end && end->reason == MPV_END_FILE_REASON_ERROR;
        emit endFile(failed, failed ? QString::fromUtf8(mpv_error_string(end->error)) : QString());
        break;
    }
    default:
        break;
    }
}

void MpvPlayer::onProperty(quint64 id, const void* property)
{
    const auto* prop = static_cast<const mpv_event_property*>(property);
    // A property that is unavailable, as when no file is loaded, reads as flag false and number 0
    // below.
    const bool present = prop->format != MPV_FORMAT_NONE && prop->data;
    const bool flag = present && prop->format == MPV_FORMAT_FLAG && *static_cast<const int*>(prop->data) != 0;
    const double number = present && prop->format == MPV_FORMAT_DOUBLE ? *static_cast<const double*>(prop->data) : 0;
    // Taken before the switch changes the flags, for the comparison at the end.
    const bool wasBuffering = m_state.buffering();

    switch (id) {
    case kPause: {
        // A missing value counts as not playing.
        const bool playing = present && !flag;
        if (playing == m_state.playing)
            return;
        m_state.playing = playing;
        // The snapshot follows even while reporting is off, and turning it on later does not
        // replay the missed change.
        if (m_reportsPlaying)
            emit playingChanged(playing);
        return;
    }
    case kEofReached:
        if (flag == m_state.completed)
            return;
        m_state.completed = flag;
        emit completedChanged(flag);
        return;
    case kTimePos:
        // Emitted on each report without a comparison; an unavailable position becomes 0.
        m_state.positionMs = toMs(number);
        emit positionChanged(m_state.positionMs);
        return;
    case kDuration:
        m_state.durationMs = toMs(number);
        emit durationChanged(m_state.durationMs);
        return;
    case kPausedForCache:
        m_state.pausedForCache = flag;
        // Leaves by break, as kCoreIdle does, to reach the buffering check after the switch.
        break;
    case kCoreIdle:
        m_state.coreIdle = flag;
        break;
    case kDemuxerCacheTime:
        m_state.cacheMs = toMs(number);
        return;
    case kTrackList: {
        // Counted afresh from each list, so an unavailable list leaves both counts at 0.
        m_state.videoTracks = 0;
        m_state.audioTracks = 0;
        const auto* list =
            present && prop->format == MPV_FORMAT_NODE ? static_cast<const mpv_node*>(prop->data) : nullptr;
        if (list && list->format == MPV_FORMAT_NODE_ARRAY && list->u.list) {
            for (int i = 0; i < list->u.list->num; ++i) {
                const mpv_node* type = member(list->u.list->values[i], "type");
                if (!type || type->format != MPV_FORMAT_STRING)
                    continue;
                if (std::strcmp(type->u.string, "video") == 0)
                    ++m_state.videoTracks;
                else if (std::strcmp(type->u.string, "audio") == 0)
                    ++m_state.audioTracks;
            }
        }
        return;
    }
    case kVideoParams: {
        const auto* map =
            present && prop->format == MPV_FORMAT_NODE ? static_cast<const mpv_node*>(prop->data) : nullptr;
        // Without parameters the last known size stays.
        if (!map || map->format != MPV_FORMAT_NODE_MAP)
            return;
        VideoParams params{intMember(*map, "w"), intMember(*map, "h"), intMember(*map, "dw"), intMember(*map, "dh"),
                           intMember(*map, "rotate")};
        // The display size wins over the stored one: w 1440 with dw 1920 gives 1920. Width and
        // height fall back separately, and rotation is passed on but not applied.
        m_state.width = params.dw ? params.dw : params.w;
        m_state.height = params.dh ? params.dh : params.h;
        emit videoParamsChanged(params);
        return;
    }
    default:
        return;
    }
    // Two flags make one state: if coreIdle is already true, pausedForCache turning true emits
    // nothing.
    if (m_state.buffering() != wasBuffering)
        emit bufferingChanged(m_state.buffering());
}
