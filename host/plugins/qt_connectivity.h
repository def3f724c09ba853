#pragma once

#include "core/platform/plugins/connectivity.h"

#include <QObject>

// Connectivity from Qt's network information backend; Unknown where the platform has none.
class QtConnectivity final : public Connectivity {
public:
    QtConnectivity();
    ~QtConnectivity() override;

    QCoro::Task<Status> check() override;
    void setListener(std::function<void(Status)> listener) override;

private:
    void ensureBackend();
    Status current() const;

    bool m_backendLoaded = false;
    QObject m_context;
    std::function<void(Status)> m_listener;
};
