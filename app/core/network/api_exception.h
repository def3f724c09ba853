#pragma once

#include <QString>

#include <exception>
#include <memory>

// The error of server calls: a message already in the member's language, and the error that led to it (none for
// an empty answer).
class ApiException : public std::exception {
public:
    explicit ApiException(QString message, std::shared_ptr<const std::exception> cause = {});

    QString message() const { return m_message; }
    const std::exception* cause() const { return m_cause.get(); }
    template <typename E>
    const E* causeAs() const
    {
        return dynamic_cast<const E*>(m_cause.get());
    }

    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
    std::shared_ptr<const std::exception> m_cause;
};
