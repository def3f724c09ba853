#include "features/team_todo/team_todo_edit_state.h"

#include "core/l10n/app_strings.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "features/main/app_wiring.h"
#include "features/team_todo/models/ttd_time.h"
#include "features/team_todo/team_todo_controller.h"

#include <QDebug>

TeamTodoEditState::TeamTodoEditState(QObject* parent)
    : QObject(parent)
{
}

TeamTodoEditState::TeamTodoEditState(TeamTodoPageServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

TeamTodoEditState::~TeamTodoEditState() { close(); }

void TeamTodoEditState::classBegin() { m_services = AppWiring::of(qmlEngine(this)).teamTodo; }

TeamTodoController* TeamTodoEditState::controller() const
{
    return m_services.controller ? m_services.controller() : nullptr;
}

void TeamTodoEditState::setTeamId(qint64 teamId)
{
    m_teamId = teamId;
    emit todoChanged();
}

QVariant TeamTodoEditState::todo() const { return m_todo ? QVariant::fromValue(*m_todo) : QVariant(); }

void TeamTodoEditState::setTodo(const QVariant& todo)
{
    setTodo(todo.isValid() && !todo.isNull() && todo.canConvert<TTDTodo>()
                ? std::optional<TTDTodo>(todo.value<TTDTodo>())
                : std::nullopt);
}

void TeamTodoEditState::setTodo(std::optional<TTDTodo> todo)
{
    m_todo = std::move(todo);
    emit todoChanged();
}

bool TeamTodoEditState::isReadOnly(const std::optional<TTDTodo>& todo, const QString& username)
{
    if (!todo)
        return false;
    if (todo->state == 1)
        return true;
    if (todo->openUser.isEmpty())
        return false;
    return todo->openUser.section(QLatin1Char(','), 0, 0) != username;
}

QString TeamTodoEditState::readOnlyNotice(const std::optional<TTDTodo>& todo, const QString& username)
{
    if (!todo || !isReadOnly(todo, username))
        return {};
    return todo->state == 1 ? AppStrings::doneReadonly() : AppStrings::openedReadonly();
}

QString TeamTodoEditState::titleOf(const std::optional<TTDTodo>& todo, const QString& username)
{
    if (!todo)
        return AppStrings::newTodo();
    return isReadOnly(todo, username) ? AppStrings::viewTodo() : AppStrings::editTodo();
}

QString TeamTodoEditState::title() const { return titleOf(m_todo, AppPrefs::username()); }
bool TeamTodoEditState::readOnly() const { return isReadOnly(m_todo, AppPrefs::username()); }

QString TeamTodoEditState::timeLine() const
{
    return m_todo && m_todo->todoId != 0 && m_todo->editTime > 0 ? formatTtdTime(m_todo->editTime) : QString();
}

void TeamTodoEditState::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

void TeamTodoEditState::start()
{
    if (m_started)
        return;
    m_started = true;
    m_controller = controller();
    if (TeamTodoController* c = m_controller) {
        m_notices = connect(c, &TeamTodoController::syncNotices, this, &TeamTodoEditState::toastRequested);
        m_changes = connect(c, &TeamTodoController::changed, this, &TeamTodoEditState::onTodoChanged);
    }
}

void TeamTodoEditState::shown()
{
    const QString notice = readOnlyNotice(m_todo, AppPrefs::username());
    if (!notice.isEmpty())
        emit toastRequested(notice);
}

void TeamTodoEditState::onTodoChanged()
{
    const TeamTodoController* c = controller();
    if (m_closed || !c || !m_todo || m_todo->todoId == 0 || !readOnly())
        return;
    for (const TTDTodo& held : c->todosOf(m_teamId)) {
        if (held.todoId != m_todo->todoId)
            continue;
        if (held.openUser == m_todo->openUser && held.state == m_todo->state && held.content == m_todo->content)
            return;
        // Compared before m_todo is overwritten; afterwards both texts would be equal and
        // contentReplaced would never be emitted.
        const bool textChanged = held.content != m_todo->content;
        m_todo = held;
        emit todoChanged();
        if (textChanged)
            emit contentReplaced(held.content);
        return;
    }
}

void TeamTodoEditState::save(const QString& text) { spawn(runSave(text), QStringLiteral("[TeamTodoEdit] save")); }

QCoro::Task<> TeamTodoEditState::runSave(QString text)
{
    TeamTodoController* c = controller();
    if (m_saving || m_closed || !c || readOnly())
        co_return;
    const QString content = text.trimmed();
    if (content.isEmpty()) {
        emit toastRequested(AppStrings::contentNotEmpty());
        co_return;
    }
    // Set before the first wait, so a second save() meanwhile returns at the check above. It stays
    // set after success; a failure clears it for another try.
    setSaving(true);
    try {
        if (!m_todo || (m_todo->todoId == 0 && m_todo->flag == 1)) {
            QCoro::Task<TTDTodo> add = c->addTodo(m_teamId, content);
            co_await guarded(this, std::move(add));
        } else {
            co_await guarded(this, c->editTodo(m_teamId, *m_todo, content));
        }
        emit closeRequested(true);
    } catch (const OwnerGone&) {
        // This object may already be destroyed here, so no member is touched; the handler must
        // stand before the catch-all, which uses them.
        co_return;
    } catch (...) {
        setSaving(false);
        emit toastRequested(AppStrings::saveFail(errorText(std::current_exception())));
    }
}

void TeamTodoEditState::close()
{
    // The destructor calls this again after an explicit close; the flag keeps closeTodo from being
    // sent twice.
    if (m_closed)
        return;
    m_closed = true;
    QObject::disconnect(m_changes);
    QObject::disconnect(m_notices);
    if (!m_started)
        return;
    qDebug().noquote() << QStringLiteral("[TeamTodoEdit] dispose todo_id=%1 flag=%2")
                              .arg(m_todo ? QString::number(m_todo->todoId) : QStringLiteral("null"),
                                   m_todo ? QString::number(m_todo->flag) : QStringLiteral("null"));
    TeamTodoController* c = m_controller;
    if (!c || !m_todo || m_todo->todoId == 0 || m_todo->flag >= 1)
        return;
    qDebug().noquote() << "[TeamTodoEdit] sending closeTodo";
    try {
        spawn(c->closeTodo(*m_todo), QStringLiteral("[TeamTodoEdit] closeTodo"));
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("[TeamTodoEdit] closeTodo error: ") + QString::fromUtf8(e.what());
    }
}
