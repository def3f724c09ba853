#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

struct mpv_handle;

// Options set before a core initialises ("vo", "ao", "cache-on-disk", ...).
using MpvOptions = QList<QPair<QByteArray, QByteArray>>;

// A libmpv core shared by its player and the renderers drawing it. The last owner to let go ends it, on a
// short-lived worker: libmpv's terminate waits for its threads (about 130 ms), which the UI and render threads
// never do.
class MpvCore {
public:
    // libmpv refuses to start unless numbers are formatted the C way. The locale is the process's: set it on the UI
    // thread before a core starts elsewhere.
    static void useCNumbers();
    // A core with the options set and initialised; on any thread (libmpv's create and initialise take tens of
    // milliseconds). Null, with the reason in `error`, when libmpv cannot make or start one.
    static std::shared_ptr<MpvCore> start(const MpvOptions& options, QString* error);
    ~MpvCore();

    MpvCore(const MpvCore&) = delete;
    MpvCore& operator=(const MpvCore&) = delete;

    mpv_handle* handle() const { return m_handle; }
    // Called on a libmpv thread whenever events wait, until replaced; clearing it waits for a call under way, so
    // the target may go right after.
    void setWakeup(std::function<void()> call);

private:
    struct Wakeup {
        std::mutex lock;
        std::function<void()> call;
    };

    explicit MpvCore(mpv_handle* handle);
    static void onWakeup(void* wakeup);

    mpv_handle* m_handle;
    // Outlives the core object: libmpv may call it until its terminate returns.
    std::shared_ptr<Wakeup> m_wakeup;
};
