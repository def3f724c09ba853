#pragma once

#include "features/team_todo/models/ttd_todo.h"
#include "features/team_todo/team_todo_controller.h"
#include "features/team_todo/team_todo_page_services.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>

#include <optional>

#include <qcoro/qcorotask.h>

// The editor of one todo: a new one, an existing one, or one shown read-only while it is done or another member
// holds it open. While read-only it follows the controller's newer versions of its todo; an editable one is never
// changed under the member's hands. Closing sends CloseTodo once for a todo the server knows. UI thread.
class TeamTodoEditState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // From the todo list, fixed once the page is built. todo: a TTDTodo, or nothing for a new one.
    Q_PROPERTY(qint64 teamId READ teamId WRITE setTeamId NOTIFY todoChanged)
    Q_PROPERTY(QVariant todo READ todo WRITE setTodo NOTIFY todoChanged)
    Q_PROPERTY(QString title READ title NOTIFY todoChanged)
    Q_PROPERTY(bool readOnly READ readOnly NOTIFY todoChanged)
    // The content the field starts with.
    Q_PROPERTY(QString content READ content NOTIFY todoChanged)
    // The edit time of a todo the server knows; empty otherwise.
    Q_PROPERTY(QString timeLine READ timeLine NOTIFY todoChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    explicit TeamTodoEditState(QObject* parent = nullptr);
    // Tests: services of their own; set teamId and todo, then call start().
    TeamTodoEditState(TeamTodoPageServices services, QObject* parent = nullptr);
    ~TeamTodoEditState() override;

    qint64 teamId() const { return m_teamId; }
    void setTeamId(qint64 teamId);
    QVariant todo() const;
    void setTodo(const QVariant& todo);
    void setTodo(std::optional<TTDTodo> todo);
    std::optional<TTDTodo> shownTodo() const { return m_todo; }

    static bool isReadOnly(const std::optional<TTDTodo>& todo, const QString& username);
    // The notice of a read-only todo: done, or held open by another member; empty otherwise.
    static QString readOnlyNotice(const std::optional<TTDTodo>& todo, const QString& username);
    static QString titleOf(const std::optional<TTDTodo>& todo, const QString& username);

    QString title() const;
    bool readOnly() const;
    QString content() const { return m_todo ? m_todo->content : QString(); }
    QString timeLine() const;
    bool saving() const { return m_saving; }

    void start();
    // The page is on screen: shows the read-only notice.
    Q_INVOKABLE void shown();
    Q_INVOKABLE void save(const QString& text);
    QCoro::Task<> runSave(QString text);
    // The page closes (after a save or with the back button); stops following the controller. Once.
    Q_INVOKABLE void close();
    void onTodoChanged();

    void classBegin() override;
    void componentComplete() override { start(); }

signals:
    void todoChanged();
    void savingChanged();
    void toastRequested(const QString& message);
    // A newer version of the read-only todo: the field takes this text, the caret at its end.
    void contentReplaced(const QString& text);
    void closeRequested(bool saved);

private:
    TeamTodoController* controller() const;
    void setSaving(bool saving);

    TeamTodoPageServices m_services;
    // The controller followed since start; closing (also at the page's end) reaches only this one.
    QPointer<TeamTodoController> m_controller;
    qint64 m_teamId = 0;
    std::optional<TTDTodo> m_todo;
    bool m_saving = false;
    bool m_started = false;
    bool m_closed = false;
    QMetaObject::Connection m_changes;
    QMetaObject::Connection m_notices;
};
