#include "mpv_player.h"

#include <QUrl>

#include <clocale>

#include <mpv/client.h>

MpvPlayer::MpvPlayer(const QList<QPair<QByteArray, QByteArray>>& options, QObject* parent)
    : QObject(parent)
{
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    m_handle = mpv_create();
    if (!m_handle) {
        m_lastError = QStringLiteral("mpv_create failed");
        return;
    }
    for (const auto& [name, value] : options)
        mpv_set_option_string(m_handle, name.constData(), value.constData());
    const int rc = mpv_initialize(m_handle);
    if (rc < 0) {
        m_lastError = QString::fromUtf8(mpv_error_string(rc));
        mpv_terminate_destroy(m_handle);
        m_handle = nullptr;
        return;
    }
    mpv_set_wakeup_callback(m_handle, &MpvPlayer::wakeup, this);
}

MpvPlayer::~MpvPlayer()
{
    if (m_handle) {
        mpv_set_wakeup_callback(m_handle, nullptr, nullptr);
        mpv_terminate_destroy(m_handle);
    }
}

bool MpvPlayer::command(const QList<QByteArray>& args)
{
    if (!m_handle)
        return false;
    std::vector<const char*> argv;
    for (const QByteArray& a : args)
        argv.push_back(a.constData());
    argv.push_back(nullptr);
    const int rc = mpv_command(m_handle, argv.data());
    if (rc < 0) {
        m_lastError = QString::fromUtf8(mpv_error_string(rc));
        return false;
    }
    return true;
}

bool MpvPlayer::observeDouble(const char* property, quint64 id)
{
    return m_handle && mpv_observe_property(m_handle, id, property, MPV_FORMAT_DOUBLE) >= 0;
}

QByteArray MpvPlayer::sourceOfFile(const QString& path) { return QUrl::fromLocalFile(path).toEncoded(); }

void MpvPlayer::wakeup(void* self)
{
    // Called on a libmpv thread: hop to the player's thread before touching anything.
    QMetaObject::invokeMethod(static_cast<MpvPlayer*>(self), &MpvPlayer::drainEvents, Qt::QueuedConnection);
}

void MpvPlayer::drainEvents()
{
    while (m_handle) {
        mpv_event* event = mpv_wait_event(m_handle, 0);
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
        if (prop && prop->format == MPV_FORMAT_DOUBLE && prop->data)
            emit propertyDouble(event.reply_userdata, *static_cast<const double*>(prop->data));
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        emit fileLoaded();
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        const bool failed = end && end->reason == MPV_END_FILE_REASON_ERROR;
        emit endFile(failed, failed ? QString::fromUtf8(mpv_error_string(end->error)) : QString());
        break;
    }
    default:
        break;
    }
}
