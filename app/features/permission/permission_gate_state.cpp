/*
 * Keeps allowed in step with one permission check. Once QML has set the properties,
 * componentComplete turns the rule into a check and start runs the first evaluation, which
 * refreshes the member's records first. A raise of the permission version evaluates again without
 * a refresh, since the raise itself follows one. m_generation numbers the evaluations, so an
 * overtaken one drops its answer.
 */
#include "permission_gate_state.h"

#include "core/utils/async.h"
#include "features/permission/check_permission.h"
#include "features/permission/permission_version.h"

#include <QDebug>

PermissionGateState::PermissionGateState(QObject* parent)
    : QObject(parent)
{
}

void PermissionGateState::setRule(const QString& rule)
{
    if (m_rule == rule)
        return;
    m_rule = rule;
    emit ruleChanged();
}

void PermissionGateState::setLabel(const QString& label)
{
    if (m_label == label)
        return;
    m_label = label;
    emit labelChanged();
}

PermissionGateState::Check PermissionGateState::checkForRule(const QString& rule)
{
    if (rule == QLatin1String("changeABO"))
        return [] { return CheckPermission::checkCanChangeABO(); };
    if (rule == QLatin1String("readBook"))
        return [] { return CheckPermission::checkCanReadBook(); };
    if (rule == QLatin1String("changeServer"))
        return [] { return CheckPermission::checkCanChangeServer(); };
    static const QString todo = QStringLiteral("teamTodo:");
    // "teamTodo:TTDAddTeam" gives the action "TTDAddTeam". The action is not tested here; an
    // unknown one gets a check that refuses all but administrators.
    if (rule.startsWith(todo)) {
        const QString action = rule.mid(todo.size());
        return [action] { return CheckPermission::checkTeamTodo(action); };
    }
    return {};
}

void PermissionGateState::componentComplete()
{
    // A check put in through setCheck wins over the rule, and a rule changed after this point has
    // no effect.
    if (!m_check)
        m_check = checkForRule(m_rule);
    if (!m_check) {
        qWarning().noquote() << m_label + QStringLiteral(" perm gate: unknown rule ") + m_rule;
        return;
    }
    start();
}

void PermissionGateState::start()
{
    if (m_started || !m_check)
        return;
    m_started = true;
    // Connected before the first evaluation, because its own refresh may raise the version. That
    // raise starts evaluation 2, and evaluation 1 then drops its answer.
    connect(&PermissionVersion::instance(), &PermissionVersion::changed, this,
            [this] { spawn(evaluate(false), m_label + QStringLiteral(" perm gate")); });
    spawn(evaluate(true), m_label + QStringLiteral(" perm gate"));
}

QCoro::Task<> PermissionGateState::evaluate(bool refreshFirst)
{
    const int generation = ++m_generation;
    // Copies in the coroutine's frame stay valid if the gate is destroyed during an await.
    const QString label = m_label;
    const Check check = m_check;
    if (!refreshFirst)
        qInfo().noquote() << label + QStringLiteral(" perm gate reload on perm version change");
    try {
        if (refreshFirst) {
            // Not a conditional inside the co_await: GCC 12 mishandles the temporaries of one there.
            QCoro::Task<> refresh = m_refresh ? m_refresh() : CheckPermission::refreshSelfPerm();
            co_await guarded(this, std::move(refresh));
        }
        const bool answer = co_await guarded(this, check());
        if (generation != m_generation || answer == m_allowed)
            co_return;
        m_allowed = answer;
        emit allowedChanged();
    } catch (const OwnerGone&) {
        // The gate went meanwhile.
    } catch (const std::exception& e) {
        qWarning().noquote() << label + QStringLiteral(" perm gate check error: ") + QString::fromUtf8(e.what());
    }
}
