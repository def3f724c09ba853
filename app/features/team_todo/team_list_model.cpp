/*
 * Shows the controller's teams as list rows. The model keeps only a row count: each change of the
 * controller runs refresh, which resets the model, and data then reads the team from the
 * controller at the moment a view asks. The look function set by the page supplies the three
 * drawing roles.
 */
#include "features/team_todo/team_list_model.h"

#include "features/team_todo/models/ttd_time.h"
#include "features/team_todo/team_todo_controller.h"

TeamListModel::TeamListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void TeamListModel::setController(TeamTodoController* controller)
{
    if (controller == m_controller)
        return;
    // The old controller's signal is cut first; otherwise its changes would go on resetting rows
    // that now come from another one.
    QObject::disconnect(m_link);
    m_controller = controller;
    if (controller)
        m_link = connect(controller, &TeamTodoController::changed, this, &TeamListModel::refresh);
    // The rows are refreshed before controllerChanged goes out, so its handlers already see the
    // new count.
    refresh();
    emit controllerChanged();
}

void TeamListModel::setLook(std::function<TeamRowLook(const TTDTeam&)> look)
{
    m_look = std::move(look);
    refresh();
}

// The controller replaces whole lists, so the rows are read again on every change.
void TeamListModel::refresh()
{
    const int before = m_rows;
    beginResetModel();
    m_rows = m_controller ? int(m_controller->teams().size()) : 0;
    endResetModel();
    // Sent after the reset has ended, so a handler reads a settled model.
    if (before != m_rows)
        emit countChanged();
}

// Answers from the stored count, so the number of rows changes only inside a model reset, as Qt
// views require.
int TeamListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

QVariant TeamListModel::data(const QModelIndex& index, int role) const
{
    if (!m_controller || !index.isValid())
        return {};
    const QList<TTDTeam> teams = m_controller->teams();
    // The controller's list may have become shorter before refresh has run, so the row is checked
    // against the list itself and not against m_rows.
    if (index.row() >= teams.size())
        return {};
    const TTDTeam& team = teams[index.row()];
    switch (role) {
    case TeamIdRole:
        return team.teamId;
    case Qt::DisplayRole:
    case TeamNameRole:
        return team.teamName;
    case CreateUserRole:
        return team.createUser;
    case SharedRole:
        return team.isShared();
    case DeletedRole:
        return team.state == 3;
    case NotReadRole:
        return m_controller->todoNotRead(team.teamId);
    case EditTimeTextRole:
        return formatTtdTime(team.editTime);
    case IconRole:
        return m_look ? m_look(team).icon : QString();
    case NameColorRole:
        return m_look ? m_look(team).nameColor : QString();
    case SubtitleRole:
        return m_look ? m_look(team).subtitle : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> TeamListModel::roleNames() const
{
    return {{TeamIdRole, "teamId"},
            {TeamNameRole, "teamName"},
            {CreateUserRole, "createUser"},
            {SharedRole, "shared"},
            {DeletedRole, "deleted"},
            {NotReadRole, "notRead"},
            {EditTimeTextRole, "editTimeText"},
            {IconRole, "iconSource"},
            {NameColorRole, "nameColor"},
            {SubtitleRole, "subtitle"}};
}
