#include "features/team_todo/team_todo_controller.h"

TeamTodoController::TeamTodoController(QObject* parent)
    : QObject(parent)
{
}
