/*
 * Classifies an error by rethrowing it and letting the first matching handler name it, which is
 * why the specific types come before std::exception.
 */
#include "core/errors/error_kind.h"

#include "core/network/api_exception.h"
#include "core/network/transport_error.h"
#include "core/storage/db_error.h"

#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#include <cstdlib>
#endif

QString errorKind(std::exception_ptr error)
{
    try {
        // Needs a non-null pointer; rethrowing an empty one is undefined.
        std::rethrow_exception(error);
    } catch (const TransportError& e) {
        return e.kindName();
    } catch (const ApiException& e) {
        // A transport failure wrapped in an ApiException is named by its cause.
        const auto* transport = e.causeAs<TransportError>();
        return transport ? transport->kindName() : QStringLiteral("ApiException");
    } catch (const DbError& e) {
        return QStringLiteral("DbError %1").arg(e.code());
    } catch (const std::exception& e) {
#if __has_include(<cxxabi.h>)
        int status = 0;
        // The demangled name is malloc'ed, hence std::free; it is null on failure, which free
        // accepts.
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
