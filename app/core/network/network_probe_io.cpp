/*
 * Tells whether a host answers, by a DNS look-up or a TCP connection that races a time limit. Each
 * prober owns a shared Probe and suspends on it through ProbeAwaiter; the callbacks of look-up,
 * socket and timer hold it weakly and report through settle. The first report fixes the result,
 * cancels the timer and resumes the coroutine, and later ones find the Probe settled or gone. The
 * look-up goes through a replaceable HostResolver.
 */
#include "core/network/network_probe_io.h"

#include "core/platform/plugin_registry.h"

#include "core/utils/clock.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QTcpSocket>

#include <algorithm>
#include <coroutine>

namespace {

std::shared_ptr<HostResolver> systemResolver()
{
    static const auto resolver = std::make_shared<SystemHostResolver>();
    return resolver;
}

// The look-up and its time limit race; whichever comes first resumes the prober, the other is dropped.
struct Probe {
    bool settled = false;
    bool online = false;
    std::coroutine_handle<> waiter;
    TimerHandle timer;
    int lookupId = -1;

    void settle(bool result)
    {
        if (settled)
            return;
        settled = true;
        online = result;
        timer.cancel();
        // The handle is taken out before resuming, because the prober may run to its end inside
        // resume. Nothing of the Probe is touched after that call. With no waiter yet, the stored
        // result is enough.
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

struct ProbeAwaiter {
    Probe* probe;
    // A Probe settled before the await must not suspend: its one chance to be resumed has passed.
    bool await_ready() const noexcept { return probe->settled; }
    void await_suspend(std::coroutine_handle<> h) { probe->waiter = h; }
    void await_resume() const noexcept {}
};

} // namespace

int SystemHostResolver::lookup(const QString& host, std::function<void(const QList<QHostAddress>&)> done)
{
    // A failed look-up becomes an empty list, which probeNetwork reads as offline.
    return QHostInfo::lookupHost(host, QCoreApplication::instance(), [done = std::move(done)](const QHostInfo& info) {
        done(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>{});
    });
}

void SystemHostResolver::abort(int id) { QHostInfo::abortHostLookup(id); }

std::shared_ptr<HostResolver> hostResolver()
{
    // A resolver registered with the plugin registry takes precedence over the system's.
    std::shared_ptr<HostResolver> registered = PluginRegistry::shared<HostResolver>();
    return registered ? registered : systemResolver();
}

QCoro::Task<bool> probeNetwork(QString host, qint64 timeoutMs)
{
    // With no host there is nothing to look up, and the flag should not turn to offline for that.
    if (host.isEmpty())
        co_return true;
    auto probe = std::make_shared<Probe>();
    std::weak_ptr<Probe> weak = probe;
    auto resolver = hostResolver();
    try {
        // The resolver may answer at once, before lookup() returns.
        probe->lookupId = resolver->lookup(host, [weak](const QList<QHostAddress>& addresses) {
            if (auto p = weak.lock())
                p->settle(
                    std::any_of(addresses.begin(), addresses.end(), [](const QHostAddress& a) { return !a.isNull(); }));
        });
    } catch (...) {
        co_return false;
    }
    if (!probe->settled) {
        // Armed only while the answer is outstanding. The timer holds the resolver itself, so
        // abort reaches the one that issued the id even if another is registered meanwhile. The
        // look-up is aborted before settle, which resumes the prober.
        probe->timer = Clock::instance().singleShot(timeoutMs, nullptr, [weak, resolver] {
            if (auto p = weak.lock(); p && !p->settled) {
                resolver->abort(p->lookupId);
                p->settle(false);
            }
        });
    }
    co_await ProbeAwaiter{probe.get()};
    co_return probe->online;
}

QCoro::Task<bool> probeTcp(QString host, quint16 port, qint64 timeoutMs)
{
    auto probe = std::make_shared<Probe>();
    std::weak_ptr<Probe> weak = probe;
    // The probe may end inside one of the socket's signals: the socket goes later, never under its own emission.
    auto* socket = new QTcpSocket;
    QObject::connect(socket, &QAbstractSocket::connected, socket, [weak] {
        if (auto p = weak.lock())
            p->settle(true);
    });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, [weak] {
        if (auto p = weak.lock())
            p->settle(false);
    });
    // Connection, error and time limit all end in settle: a connection gives true, the other two
    // false.
    probe->timer = Clock::instance().singleShot(timeoutMs, nullptr, [weak] {
        if (auto p = weak.lock())
            p->settle(false);
    });
    socket->connectToHost(host, port);
    ProbeAwaiter settled{probe.get()};
    co_await settled;
    // Disconnected before abort, so that closing the socket sends no further signal to the
    // handlers above.
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->abort();
    socket->deleteLater();
    co_return probe->online;
}
