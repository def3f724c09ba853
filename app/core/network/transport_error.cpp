/*
 * Turns a failure kind and its detail into the exception's text, for example "connectionError:
 * refused".
 */
#include "core/network/transport_error.h"

// The word comes from the parameter, since the base class is built before m_kind has a value.
TransportError::TransportError(Kind kind, const QString& detail, int status)
    : std::runtime_error((kindName(kind) + QStringLiteral(": ") + detail).toStdString())
    , m_kind(kind)
    , m_status(status)
{
}

QString TransportError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::ConnectionTimeout:
        return QStringLiteral("connectionTimeout");
    case Kind::SendTimeout:
        return QStringLiteral("sendTimeout");
    case Kind::ReceiveTimeout:
        return QStringLiteral("receiveTimeout");
    case Kind::BadResponse:
        return QStringLiteral("badResponse");
    case Kind::ConnectionError:
        return QStringLiteral("connectionError");
    case Kind::Cancel:
        return QStringLiteral("cancel");
    case Kind::Unknown:
        break;
    }
    // Reached for Unknown and for a value outside the enumeration.
    return QStringLiteral("unknown");
}
