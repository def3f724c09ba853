#pragma once

#include <QString>

// The login texts of the shared text table until that table is available; the words are the table's. English when
// the language setting is "en", Chinese otherwise.
namespace LoginMessages {
QString enterMobile();
QString enterPassword();
QString accountNotFound();
QString wrongPassword();
QString loginFailedRetry();
QString loginFailedWith(const QString& result);
QString networkError(const QString& detail);
} // namespace LoginMessages
