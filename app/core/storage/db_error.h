#pragma once

#include <QString>

#include <stdexcept>

// A failure of the database layer: the SQLite result code (0 when the layer itself refused) and its message.
// Thrown at the co_await of the failed request, on the UI thread.
class DbError : public std::runtime_error {
public:
    DbError(int code, const QString& message);

    int code() const { return m_code; }
    QString message() const { return m_message; }

private:
    int m_code;
    QString m_message;
};
