#include "core/utils/async.h"

#include "core/network/api_exception.h"
#include "core/network/transport_error.h"
#include "core/storage/db_error.h"

#include <QDebug>

#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#include <cstdlib>
#endif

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

QString errorKind(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TransportError& e) {
        return e.kindName();
    } catch (const ApiException& e) {
        const auto* transport = e.causeAs<TransportError>();
        return transport ? transport->kindName() : QStringLiteral("ApiException");
    } catch (const DbError& e) {
        return QStringLiteral("DbError %1").arg(e.code());
    } catch (const std::exception& e) {
#if __has_include(<cxxabi.h>)
        int status = 0;
        char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
        const QString kind = QString::fromLatin1(status == 0 && name ? name : typeid(e).name());
        std::free(name);
        return kind;
#else
        return QString::fromLatin1(typeid(e).name());
#endif
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void spawn(QCoro::Task<> task, const QString& tag)
{
    // The detached wrapper owns the task until it ends; its own Task handle may go out of scope.
    runDetached(std::move(task), tag);
}
