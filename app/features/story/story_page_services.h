#pragma once

#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

class BasicDb;
class StoryController;

// What the own story tab, the desktop story pane and the section editor reach outside themselves. Empty slots take
// the app's own (the app-wide story controller, the platform's picker, the app's basic data).
struct StoryPageServices {
    StoryController* controller = nullptr;
    // The signed-in member's user name ("" when unset).
    std::function<QString()> signedInUser;
    // One picture for the avatar; "" when the member picked none.
    std::function<QCoro::Task<QString>()> pickAvatar;
    // A JPEG copy whose longer side is at most 800 pixels, or the path itself.
    std::function<QCoro::Task<QString>(QString path)> prepareAvatar;
    std::function<QCoro::Task<>(QString path)> storeAvatar;
    BasicDb* basic = nullptr;

    // The same with every empty slot filled by the app's own.
    StoryPageServices filled() const;
};
