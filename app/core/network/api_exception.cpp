/*
 * Builds the exception; m_what is a UTF-8 copy of the message, so the pointer from what() lives as
 * long as the exception.
 */
#include "core/network/api_exception.h"

ApiException::ApiException(QString message, std::shared_ptr<const std::exception> cause)
    : m_message(std::move(message))
    , m_what(m_message.toStdString())
    , m_cause(std::move(cause))
{
}
