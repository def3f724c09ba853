#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <functional>

class TeamTodoController;
struct TTDTeam;

// How a page draws one team: icon, colour of the name and the line under it.
struct TeamRowLook {
    QString icon;
    QString nameColor;
    QString subtitle;
};

// The controller's teams as rows ready to draw, in its order; follows every change of the controller.
class TeamListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TeamTodoController* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        TeamIdRole = Qt::UserRole + 1,
        TeamNameRole,
        CreateUserRole,
        SharedRole,
        DeletedRole,
        NotReadRole,
        EditTimeTextRole,
        IconRole,
        NameColorRole,
        SubtitleRole,
    };

    explicit TeamListModel(QObject* parent = nullptr);

    TeamTodoController* controller() const { return m_controller; }
    void setController(TeamTodoController* controller);
    int count() const { return rowCount(); }
    // The page's look of a row; without one the look roles are empty.
    void setLook(std::function<TeamRowLook(const TTDTeam&)> look);
    // Reads the rows again (the look's inputs changed).
    void redraw() { refresh(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void controllerChanged();
    void countChanged();

private:
    void refresh();

    QPointer<TeamTodoController> m_controller;
    QMetaObject::Connection m_link;
    std::function<TeamRowLook(const TTDTeam&)> m_look;
    int m_rows = 0;
};
