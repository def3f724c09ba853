#include "core/utils/async.h"

#include <QDebug>

namespace {

EscapedErrorSink& sink()
{
    static EscapedErrorSink s;
    return s;
}

QCoro::Task<> runDetached(QCoro::Task<> task, QString tag)
{
    try {
        co_await std::move(task);
    } catch (const OwnerGone&) {
        // The owner went away: stopping is the expected outcome.
    } catch (...) {
        reportEscapedError(tag, errorText(std::current_exception()));
    }
}

} // namespace

void setEscapedErrorSink(EscapedErrorSink s) { sink() = std::move(s); }

void reportEscapedError(const QString& tag, const QString& message)
{
    qWarning().noquote() << tag << message;
    if (sink())
        sink()(tag, message);
}

QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void spawn(QCoro::Task<> task, const QString& tag)
{
    // The detached wrapper owns the task until it ends; its own Task handle may go out of scope.
    runDetached(std::move(task), tag);
}
