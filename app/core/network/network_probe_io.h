#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

// Name look-ups, a platform interface: the system resolver unless one is registered under its name in the
// `PluginRegistry` (tests register theirs to decide what the DNS answers and when).
class HostResolver {
public:
    static constexpr const char* kPluginName = "HostResolver";

    virtual ~HostResolver() = default;
    // Starts a look-up; done is called at most once, with the addresses (none on failure). Gives an id for abort.
    virtual int lookup(const QString& host, std::function<void(const QList<QHostAddress>&)> done) = 0;
    // Ends a look-up whose answer nobody waits for any more; done is not called afterwards.
    virtual void abort(int id) = 0;
};

// The system resolver (QHostInfo).
class SystemHostResolver final : public HostResolver {
public:
    int lookup(const QString& host, std::function<void(const QList<QHostAddress>&)> done) override;
    void abort(int id) override;
};

// The registered resolver, else the system one.
std::shared_ptr<HostResolver> hostResolver();

// True when host resolves to at least one address within timeoutMs (project clock). An empty host counts as
// online; a failed look-up, a time-out or any error gives false. Never raises.
QCoro::Task<bool> probeNetwork(QString host, qint64 timeoutMs = 3000);
// True when a TCP connection to host:port opens within timeoutMs (project clock); it is closed at once. Any failure
// gives false. Never raises.
QCoro::Task<bool> probeTcp(QString host, quint16 port, qint64 timeoutMs);
