#pragma once

#include "features/story/models/user_info.h"
#include "models/user.h"
#include "models/user_perm.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The three records of one member as the profile call returns them.
struct MemberProfile {
    UserInfo info;
    UserPerm perm;
    User user;
};

// The story notes' way to the server; also carries the member-profile call the whole app uses.
class StoryApi {
public:
    static StoryApi& instance();

    // Fetches a member's public, permission and self-description records in one request and stores the first two
    // in the member cache (member record first). Raises ApiException on a failed request; nothing is stored then.
    QCoro::Task<MemberProfile> getUserFromWeb(QString username);

private:
    StoryApi() = default;
};
