/*
 * Logs a report, block or unblock locally and then tries to deliver it, over HTTP first and by
 * chat second. Both public entry points lead into record, which builds one text and uses it for
 * the log and for the chat message. Delivery ends at the first confirmed answer; a failure on
 * either way is only written to the debug output. The chat way is a replaceable function, handed
 * in through the deps.
 */
#include "features/contacts/report_service.h"

#include "core/network/api_client.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "features/xmpp/xmpp_service.h"
#include "features/xmpp/xmpp_service_factory.h"
#include "features/xmpp/xmpp_settings.h"

#include <QDebug>

namespace {

const QString kUndelivered = QStringLiteral("[ReportService] 上报未送达（已本地留痕）: ");

bool confirmed(const nlohmann::ordered_json& answer)
{
    // On an answer that is not an object find gives end, so an array or a bare text counts as
    // unconfirmed.
    const auto it = answer.find("result");
    if (it == answer.end())
        return false;
    // Both true and "true" confirm; 1, "TRUE" and null do not, and the report then goes on to the
    // chat.
    return (it->is_boolean() && it->get<bool>()) || (it->is_string() && it->get<std::string>() == "true");
}

} // namespace

ReportServiceDeps ReportServiceDeps::forApp()
{
    ReportServiceDeps deps;
    // The lambda captures nothing and takes its texts by value, so they live in the coroutine
    // frame until the sending has ended.
    deps.sendChat = [](QString body, QString to) -> QCoro::Task<> {
        co_await XmppServiceFactory::shared().sendMessage(std::move(body), std::move(to));
    };
    return deps;
}

ReportService::ReportService(ReportServiceDeps deps)
    : m_deps(std::move(deps))
{
}

ReportService& ReportService::shared()
{
    // Built on the first call and kept until the process ends.
    static ReportService service(ReportServiceDeps::forApp());
    return service;
}

QCoro::Task<> ReportService::submitReport(QString reason, QString username, QString messageText)
{
    // record takes the target before the reason, the reverse of this method. All are QString, so
    // the compiler would not notice a swap.
    co_await record(QStringLiteral("report"), std::move(username), std::move(reason), std::move(messageText));
}

QCoro::Task<> ReportService::notifyBlock(bool blocked, QString username)
{
    co_await record(blocked ? QStringLiteral("block") : QStringLiteral("unblock"), std::move(username), {}, {});
}

// Works from its arguments alone, without clock or preferences. A type other than "block" and
// "unblock" is laid out as a report.
QString ReportService::recordText(const QString& type, const QDateTime& time, const QString& operatorName,
                                  const QString& target, const QString& reason, const QString& messageText)
{
    QString marker = QStringLiteral("【用户举报】");
    if (type == QLatin1String("block"))
        marker = QStringLiteral("【拉黑事件】");
    else if (type == QLatin1String("unblock"))
        marker = QStringLiteral("【解除拉黑】");
    QString text = marker + QLatin1Char('\n');
    // record passes local time and the pattern has no offset, so the text shows the device's wall
    // clock.
    text += QStringLiteral("时间: ") + time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + QLatin1Char('\n');
    text += QStringLiteral("操作人: ") + operatorName + QLatin1Char('\n');
    text += QStringLiteral("对象用户: ") + target + QLatin1Char('\n');
    if (type == QLatin1String("block")) {
        text += QStringLiteral("操作: 拉黑（其内容已从我的界面即时移除）\n");
    } else if (type == QLatin1String("unblock")) {
        text += QStringLiteral("操作: 解除拉黑\n");
    } else {
        text += QStringLiteral("原因: ") + reason + QLatin1Char('\n');
        // A blank message leaves its line out of the text; the form still carries the message
        // untrimmed.
        const QString message = messageText.trimmed();
        if (!message.isEmpty())
            text += QStringLiteral("消息内容: ") + message + QLatin1Char('\n');
    }
    return text;
}

QCoro::Task<> ReportService::record(QString type, QString target, QString reason, QString messageText)
{
    // One reading of the clock serves the text and the form, so both name the same moment.
    const qint64 nowMs = Clock::instance().nowMs();
    const QString reporter = AppPrefs::username();
    const QString text = recordText(type, QDateTime::fromMSecsSinceEpoch(nowMs), reporter, target, reason, messageText);
    // The log comes first, whatever happens to the sending; its failure reaches the caller.
    co_await AppPrefs::appendReportLog(text);

    nlohmann::ordered_json form = nlohmann::ordered_json::object();
    form["type"] = type.toStdString();
    form["reporter"] = reporter.toStdString();
    form["target"] = target.toStdString();
    form["reason"] = reason.toStdString();
    form["message_text"] = messageText.toStdString();
    // Whole seconds as text, the rest cut off: 5999 ms becomes "5".
    form["create_time"] = QString::number(nowMs / 1000).toStdString();
    try {
        const nlohmann::ordered_json answer = co_await ApiClient::instance().postForm(QStringLiteral("safety"), form);
        // An answer without confirmation raises nothing and falls through to the chat below, just
        // as an exception does.
        if (confirmed(answer))
            co_return;
    } catch (...) {
        qInfo().noquote() << QStringLiteral("[ReportService] HTTP 上报失败，转 XMPP 兜底: ") +
                                 errorText(std::current_exception());
    }

    // C++ does not allow co_await inside a catch block, so the fallback stands after it.
    const QString admins = XmppSettings::shared().administratorsAddress.trimmed();
    // Without an address or a send function the local log entry is all that remains, and the
    // caller still sees a normal end.
    if (admins.isEmpty() || !m_deps.sendChat) {
        qInfo().noquote() << kUndelivered + QStringLiteral("no administrators' address");
        co_return;
    }
    try {
        co_await m_deps.sendChat(text, admins);
    } catch (...) {
        qInfo().noquote() << kUndelivered + errorText(std::current_exception());
    }
}
