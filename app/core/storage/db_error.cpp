/*
 * Keeps the message twice: as UTF-8 for what(), as QString for message().
 */
#include "core/storage/db_error.h"

DbError::DbError(int code, const QString& message)
    : std::runtime_error(message.toStdString())
    , m_code(code)
    , m_message(message)
{
}
