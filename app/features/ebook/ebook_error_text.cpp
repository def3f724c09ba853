/*
 * Turns a captured exception into one text by rethrowing it and letting the catch clauses sort it
 * by type.
 */
#include "features/ebook/ebook_error_text.h"

#include "core/l10n/app_strings.h"
#include "core/network/api_exception.h"
#include "core/network/transport_error.h"
#include "features/ebook/ebook_api_exception.h"

#include <nlohmann/json.hpp>

QString ebookErrorText(std::exception_ptr error)
{
    try {
        // The pointer must hold an exception: rethrowing a null one is undefined.
        std::rethrow_exception(error);
    } catch (const EbookApiException& e) {
        if (e.reason() == EbookApiException::Reason::ChapterFormat)
            return AppStrings::ebookErrChapterFormat();
        // Both remaining reasons, an empty answer and an unusable one, share this text.
        return AppStrings::ebookServiceNotDeployed();
    } catch (const ApiException& e) {
        const auto* transport = e.causeAs<TransportError>();
        // Without a BadResponse cause there is no HTTP status to judge by, so the failure counts
        // as a network one.
        if (!transport || transport->kind() != TransportError::Kind::BadResponse)
            return AppStrings::ebookErrNetwork();
        switch (transport->status()) {
        case 403:
            return AppStrings::ebookNoPermission();
        case 401:
            return AppStrings::ebookServiceAuthBlocked();
        case 404:
            return AppStrings::ebookBookNotFound();
        default:
            return AppStrings::ebookServerErrorCode(transport->status());
        }
    } catch (const nlohmann::json::parse_error&) {
        return AppStrings::ebookErrBookFormat();
    } catch (...) {
        return AppStrings::ebookServiceUnavailable();
    }
}
