#include "mpv_core.h"

#include <clocale>
#include <thread>

#include <mpv/client.h>

std::shared_ptr<MpvCore> MpvCore::create()
{
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* handle = mpv_create();
    if (!handle)
        return nullptr;
    return std::shared_ptr<MpvCore>(new MpvCore(handle));
}

MpvCore::~MpvCore()
{
    // The thread only waits for libmpv to wind down and ends with it.
    std::thread([handle = m_handle] { mpv_terminate_destroy(handle); }).detach();
}
