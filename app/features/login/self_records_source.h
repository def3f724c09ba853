#pragma once

#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

// Fetches the signed-in member's own records from the server and stores the User and UserPerm in the member cache;
// raises when the answer is unusable (nothing is stored then). Callers that fetch them take a `Fetch` (tests hand
// in their own); an empty one is the profile call.
class SelfRecordsSource {
public:
    using Fetch = std::function<QCoro::Task<>(QString username)>;

    // The profile call.
    static QCoro::Task<> fromServer(QString username);
    // fetch, or the profile call when it is empty.
    static Fetch orServer(Fetch fetch);

private:
    SelfRecordsSource() = delete;
};
