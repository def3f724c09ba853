#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

// The system's view of network connectivity.
class Connectivity {
public:
    static constexpr const char* kPluginName = "network_connectivity";
    virtual ~Connectivity() = default;

    enum class Status { Unknown, Offline, Online };

    virtual QCoro::Task<Status> check() = 0;
    // Called on every change; replaces an earlier listener.
    virtual void setListener(std::function<void(Status)> listener) = 0;
};
