#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <functional>

class TeamTodoController;
struct TTDTodo;

// How a page draws one todo: state icon, status line, colour of the first line and whether it is struck through.
struct TodoRowLook {
    QString icon;
    QString statusLine;
    QString color;
    bool struck = false;

    bool operator==(const TodoRowLook&) const = default;
};

// One team's held todo items as rows ready to draw, in the controller's order; follows every change of the
// controller.
class TodoListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TeamTodoController* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(qint64 teamId READ teamId WRITE setTeamId NOTIFY teamIdChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        TodoIdRole = Qt::UserRole + 1,
        FirstLineRole,
        ContentRole,
        DoneRole,
        DeletedRole,
        UnreadRole,
        EditUserRole,
        EditTimeTextRole,
        IconRole,
        StatusLineRole,
        ColorRole,
        StruckRole,
    };

    explicit TodoListModel(QObject* parent = nullptr);

    TeamTodoController* controller() const { return m_controller; }
    void setController(TeamTodoController* controller);
    qint64 teamId() const { return m_teamId; }
    void setTeamId(qint64 teamId);
    int count() const { return rowCount(); }
    // The page's look of a row; without one the look roles are empty.
    void setLook(std::function<TodoRowLook(const TTDTodo&)> look);
    // Reads the rows again (the look's inputs changed).
    void redraw() { refresh(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void controllerChanged();
    void teamIdChanged();
    void countChanged();

private:
    void refresh();

    QPointer<TeamTodoController> m_controller;
    QMetaObject::Connection m_link;
    std::function<TodoRowLook(const TTDTodo&)> m_look;
    qint64 m_teamId = 0;
    int m_rows = 0;
};
