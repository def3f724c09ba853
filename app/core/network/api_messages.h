#pragma once

#include <QString>

// Stand-in for the server-client texts of the shared text table until that table is available; the names and
// words are the table's. English when the language setting is "en", Chinese otherwise.
namespace ApiMessages {
QString emptyResponse();
QString parseFailed();
QString networkFail(const QString& detail);
QString getFail(const QString& detail);
QString jsonPostFail(const QString& detail);
QString tvJsonReservedText();
} // namespace ApiMessages
