#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// The server host the login page starts with.
class GeoServerSelector {
public:
    // The stored host when it is one of the two known hosts; otherwise the geolocation choice, stored when a
    // service made it. The China host when no service answers (then nothing is stored). Never raises.
    static QCoro::Task<QString> currentOrGeo();
    static bool isChinaHost(const QString& host);

private:
    GeoServerSelector() = delete;
};
