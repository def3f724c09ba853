#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include <qcoro/qcorotask.h>

// Whether a guarded part of a page is shown: decided once when the gate appears (after a refresh of the member's
// records) and again on every raise of the permission version. Of overlapping evaluations only the latest one's
// answer is applied; an error keeps the previous answer. UI thread only.
class PermissionGateState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool allowed READ allowed NOTIFY allowedChanged)
    // For QML: "changeABO", "readBook", "changeServer" or "teamTodo:" followed by the action key.
    Q_PROPERTY(QString rule READ rule WRITE setRule NOTIFY ruleChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)

public:
    using Check = std::function<QCoro::Task<bool>()>;

    explicit PermissionGateState(QObject* parent = nullptr);

    bool allowed() const { return m_allowed; }
    QString rule() const { return m_rule; }
    void setRule(const QString& rule);
    QString label() const { return m_label; }
    void setLabel(const QString& label);
    int generation() const { return m_generation; }

    using Refresh = std::function<QCoro::Task<>()>;

    // Fixed before start.
    void setCheck(Check check) { m_check = std::move(check); }
    // What brings the member's records before the first check; the app's refresh when not set.
    void setRefresh(Refresh refresh) { m_refresh = std::move(refresh); }
    // The first evaluation; later ones follow the permission version until the gate is destroyed.
    void start();

    // The check that a rule name stands for; none for an unknown name.
    static Check checkForRule(const QString& rule);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void allowedChanged();
    void ruleChanged();
    void labelChanged();

private:
    QCoro::Task<> evaluate(bool refreshFirst);

    Check m_check;
    Refresh m_refresh;
    QString m_rule;
    QString m_label;
    bool m_allowed = false;
    bool m_started = false;
    int m_generation = 0;
};
