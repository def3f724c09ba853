#pragma once

#include "features/story/models/user_info.h"
#include "features/story/story_api.h"
#include "models/user.h"

#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

class BasicDb;

// What the profile editor reaches outside itself. Empty slots take the app's own (the server calls of StoryApi,
// the app's basic data).
struct ProfileEditorServices {
    std::function<QCoro::Task<MemberProfile>(QString username)> fetch;
    std::function<QCoro::Task<>(User user, UserInfo info)> save;
    BasicDb* basic = nullptr;

    // The same with every empty slot filled by the app's own.
    ProfileEditorServices filled() const;
};
