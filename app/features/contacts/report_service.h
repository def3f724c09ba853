#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

struct ReportServiceDeps {
    // Sends one text chat message to an address; empty: no fallback is possible.
    std::function<QCoro::Task<>(QString body, QString to)> sendChat;

    // Over the process's one XMPP client.
    static ReportServiceDeps forApp();
};

// Every report, block and unblock: written to the local report log first, then sent to the server's safety form,
// and when the server does not confirm it, as a chat message to the administrators' address (XmppSettings). No
// state between calls; delivery failures never reach the caller.
class ReportService {
public:
    explicit ReportService(ReportServiceDeps deps);
    static ReportService& shared();

    QCoro::Task<> submitReport(QString reason, QString username, QString messageText = {});
    QCoro::Task<> notifyBlock(bool blocked, QString username);
    // type is "report", "block" or "unblock".
    QCoro::Task<> record(QString type, QString target, QString reason, QString messageText);

    static QString recordText(const QString& type, const QDateTime& time, const QString& operatorName,
                              const QString& target, const QString& reason, const QString& messageText);

private:
    ReportServiceDeps m_deps;
};
