#pragma once

#include <QString>

#include <functional>

// The three error hooks of the app: framework messages ("QT_ERROR: "), errors that would end the process
// ("PLATFORM_ERROR: ") and errors escaping asynchronous steps ("GLOBAL_ERROR: "). Each line also goes to log.
namespace ErrorHooks {

using LogLine = std::function<void(const QString&)>;

void install(LogLine log);

// Whether a framework message counts as an error: critical and fatal ones, and the views' own warnings.
bool isFrameworkError(QtMsgType type, const char* category, const QString& message);

} // namespace ErrorHooks
