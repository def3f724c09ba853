#include "features/team_todo/todo_list_model.h"

#include "features/team_todo/models/ttd_time.h"
#include "features/team_todo/team_todo_controller.h"

TodoListModel::TodoListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void TodoListModel::setController(TeamTodoController* controller)
{
    if (controller == m_controller)
        return;
    // The old link goes first, or a replaced controller would go on resetting the rows. On the
    // first call the link is empty and disconnecting it does nothing.
    QObject::disconnect(m_link);
    m_controller = controller;
    if (controller)
        m_link = connect(controller, &TeamTodoController::changed, this, &TodoListModel::refresh);
    refresh();
    emit controllerChanged();
}

void TodoListModel::setTeamId(qint64 teamId)
{
    if (teamId == m_teamId)
        return;
    m_teamId = teamId;
    refresh();
    emit teamIdChanged();
}

void TodoListModel::setLook(std::function<TodoRowLook(const TTDTodo&)> look)
{
    // Functions cannot be compared, so every call resets the rows, even with an equal look.
    // Whatever the function captures must live as long as it is set here.
    m_look = std::move(look);
    refresh();
}

// The controller replaces whole lists, so the rows are read again on every change.
void TodoListModel::refresh()
{
    const int before = m_rows;
    beginResetModel();
    m_rows = m_controller ? int(m_controller->todosOf(m_teamId).size()) : 0;
    endResetModel();
    // Sent after the reset has ended, so a listener that reads count gets the new value. An edit
    // that keeps the number of rows resets the model without this signal.
    if (before != m_rows)
        emit countChanged();
}

int TodoListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

QVariant TodoListModel::data(const QModelIndex& index, int role) const
{
    if (!m_controller || !index.isValid())
        return {};
    const QList<TTDTodo> todos = m_controller->todosOf(m_teamId);
    // The list is live while the row count dates from the last refresh, so a list that has shrunk
    // in between can be asked for a row it no longer has.
    if (index.row() >= todos.size())
        return {};
    const TTDTodo& todo = todos[index.row()];
    switch (role) {
    case TodoIdRole:
        return todo.todoId;
    case Qt::DisplayRole:
    case FirstLineRole:
        return todo.firstLine();
    case ContentRole:
        return todo.content;
    case DoneRole:
        return todo.state == 1;
    case DeletedRole:
        return todo.state == 3;
    case UnreadRole:
        return todo.read != 1;
    case EditUserRole:
        return todo.editUser;
    case EditTimeTextRole:
        return formatTtdTime(todo.editTime);
    case IconRole:
        // The look is computed anew for each of the four look roles, so it should stay cheap and
        // free of side effects.
        return m_look ? m_look(todo).icon : QString();
    case StatusLineRole:
        return m_look ? m_look(todo).statusLine : QString();
    case ColorRole:
        return m_look ? m_look(todo).color : QString();
    case StruckRole:
        return m_look && m_look(todo).struck;
    default:
        return {};
    }
}

QHash<int, QByteArray> TodoListModel::roleNames() const
{
    // These names replace the base class's defaults, so delegates reach the text as firstLine; the
    // display role answers only callers that use its number.
    return {{TodoIdRole, "todoId"},     {FirstLineRole, "firstLine"},
            {ContentRole, "content"},   {DoneRole, "done"},
            {DeletedRole, "deleted"},   {UnreadRole, "unread"},
            {EditUserRole, "editUser"}, {EditTimeTextRole, "editTimeText"},
            {IconRole, "iconSource"},   {StatusLineRole, "statusLine"},
            {ColorRole, "textColor"},   {StruckRole, "struck"}};
}
