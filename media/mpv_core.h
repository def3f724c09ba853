#pragma once

#include <memory>

struct mpv_handle;

// A libmpv core shared by its player and the renderers drawing it. The last owner to let go ends it, on a
// short-lived worker: libmpv's terminate waits for its threads (about 130 ms), which the UI and render threads
// never do.
class MpvCore {
public:
    // Null when libmpv could not create a core.
    static std::shared_ptr<MpvCore> create();
    ~MpvCore();

    MpvCore(const MpvCore&) = delete;
    MpvCore& operator=(const MpvCore&) = delete;

    mpv_handle* handle() const { return m_handle; }

private:
    explicit MpvCore(mpv_handle* handle)
        : m_handle(handle)
    {
    }

    mpv_handle* m_handle;
};
