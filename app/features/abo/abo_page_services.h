#pragma once

#include "features/abo/abo_api.h"
#include "features/abo/models/abo_item.h"
#include "features/abo/models/happy_base_item.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

class AboController;

// What the ABO pages (plate list, note editor, happiness test) reach outside themselves; the app's wiring fills it.
// The note changes default to the controller's; tests replace single slots to make a step fail or wait.
struct AboPageServices {
    std::function<AboController*()> controller;
    std::function<QCoro::Task<>(QString plate, AboItem item)> saveItem;
    std::function<QCoro::Task<>(QString plate, AboItem item)> deleteItem;
    std::function<QCoro::Task<>(QString plate, AboItem item)> finishItem;
    std::function<QCoro::Task<bool>()> canChangeAbo;
    std::function<QCoro::Task<bool>(QString member, QString key)> canSee;
    std::function<QCoro::Task<HappySaveResult>(HappyTestInput input)> saveHappyTest;
    std::function<QCoro::Task<QList<HappyBaseItem>>(QString username)> happyBaseFromWeb;

    // The ABO home page. An empty slot answers none, false or 0.
    // The desktop style on a desktop platform (fixed for the run).
    std::function<bool()> desktopStyle;
    // The signed-in member's user name, ROLE_ID and HAS_TEAM_TODO, read when asked.
    std::function<QString()> username;
    std::function<qint64()> roleId;
    std::function<bool()> hasTeamTodo;
    std::function<QCoro::Task<>(bool has)> setHasTeamTodo;
    std::function<QCoro::Task<bool>(QString action)> checkTeamTodo;
    // How many teams the member has; raises what the server call raises.
    std::function<QCoro::Task<int>(QString username)> teamCount;
    // Calls onChange after every permission refresh while context lives.
    std::function<QMetaObject::Connection(QObject* context, std::function<void()> onChange)> listenPermissionVersion;

    // The real services over the given controller (the app's when null).
    static AboPageServices forApp(AboController* controller = nullptr);
};
