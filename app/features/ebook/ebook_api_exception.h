#pragma once

#include <QString>

#include <stdexcept>

// An ebook answer that cannot be used: empty, not JSON at all (an HTML page, plain text) or a chapter that is no
// object. Carries one short reason.
class EbookApiException : public std::runtime_error {
public:
    enum class Reason { EmptyResponse, ServiceUnavailable, ChapterFormat };

    explicit EbookApiException(Reason reason)
        : std::runtime_error(reasonText(reason))
        , m_reason(reason)
    {
    }

    Reason reason() const { return m_reason; }

    // "empty response", "service unavailable", "chapter format"
    static const char* reasonText(Reason reason)
    {
        switch (reason) {
        case Reason::EmptyResponse:
            return "empty response";
        case Reason::ServiceUnavailable:
            return "service unavailable";
        case Reason::ChapterFormat:
            break;
        }
        return "chapter format";
    }

private:
    Reason m_reason;
};
