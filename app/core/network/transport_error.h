#pragma once

#include <QString>

#include <stdexcept>

// Why an HTTP exchange with the server failed.
class TransportError : public std::runtime_error {
public:
    enum class Kind {
        ConnectionTimeout, // no connection within the connect time-out
        SendTimeout,       // the request was not sent within the send time-out
        ReceiveTimeout,    // the answer did not arrive within the receive time-out
        BadResponse,       // a status outside 200..299
        ConnectionError,   // the connection failed to open (name look-up, refused)
        Cancel,            // the request was cancelled
        Unknown,
    };

    TransportError(Kind kind, const QString& detail, int status = 0);

    Kind kind() const { return m_kind; }
    // The word shown in messages: "connectionTimeout", "badResponse", …
    QString kindName() const { return kindName(m_kind); }
    static QString kindName(Kind kind);
    // The HTTP status for BadResponse, else 0.
    int status() const { return m_status; }

private:
    Kind m_kind;
    int m_status;
};
