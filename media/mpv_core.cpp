#include "mpv_core.h"

#include <clocale>
#include <thread>

#include <malloc.h>

#include <mpv/client.h>

void MpvCore::useCNumbers() { std::setlocale(LC_NUMERIC, "C"); }

std::shared_ptr<MpvCore> MpvCore::start(const MpvOptions& options, QString* error)
{
    mpv_handle* handle = mpv_create();
    if (!handle) {
        *error = QStringLiteral("mpv_create failed");
        return nullptr;
    }
    std::shared_ptr<MpvCore> core(new MpvCore(handle));
    for (const auto& [name, value] : options)
        mpv_set_option_string(handle, name.constData(), value.constData());
    const int rc = mpv_initialize(handle);
    if (rc < 0) {
        *error = QString::fromUtf8(mpv_error_string(rc));
        return nullptr;
    }
    return core;
}

MpvCore::MpvCore(mpv_handle* handle)
    : m_handle(handle)
    , m_wakeup(std::make_shared<Wakeup>())
{
    mpv_set_wakeup_callback(m_handle, &MpvCore::onWakeup, m_wakeup.get());
}

MpvCore::~MpvCore()
{
    setWakeup({});
    // The thread only waits for libmpv to wind down and ends with it. What the player's threads freed stays in
    // glibc's per-thread arenas (about 13 MB a player) until trimmed.
    std::thread([handle = m_handle, wakeup = m_wakeup] {
        mpv_terminate_destroy(handle);
        malloc_trim(0);
    }).detach();
}

void MpvCore::setWakeup(std::function<void()> call)
{
    std::lock_guard<std::mutex> hold(m_wakeup->lock);
    m_wakeup->call = std::move(call);
}

void MpvCore::onWakeup(void* wakeup)
{
    auto* w = static_cast<Wakeup*>(wakeup);
    std::lock_guard<std::mutex> hold(w->lock);
    if (w->call)
        w->call();
}
