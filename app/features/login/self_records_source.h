#pragma once

#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

// Fetches the signed-in member's own records from the server and stores the User and UserPerm in the member cache;
// raises when the answer is unusable (nothing is stored then). The profile call by default; tests put in their own.
class SelfRecordsSource {
public:
    using Fetch = std::function<QCoro::Task<>(QString username)>;

    // Null puts the profile call back.
    static void set(Fetch fetch);
    static QCoro::Task<> fetch(QString username);

private:
    SelfRecordsSource() = delete;
};
