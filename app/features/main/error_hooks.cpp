/*
 * Routes three kinds of error into one log sink: Qt messages, std::terminate and errors escaping
 * asynchronous steps. install() stores the sink first and then registers the handlers, which all
 * read it through logLine(). Each hook writes to the console first and to the sink only when one
 * is set.
 */
#include "features/main/error_hooks.h"

#include "core/utils/async.h"
#include "features/main/app_startup.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace ErrorHooks {

namespace {

LogLine& logLine()
{
    static LogLine log;
    return log;
}

QtMessageHandler g_previous = nullptr;
// Per thread, so a Qt message raised while the sink is writing still reaches the console but does
// not enter the sink again.
thread_local bool t_inHandler = false;

void frameworkHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The toolkit's own way first: the console.
    if (g_previous)
        g_previous(type, context, message);
    if (t_inHandler || !isFrameworkError(type, context.category, message) || !logLine())
        return;
    t_inHandler = true;
    const QString where = context.file ? QStringLiteral("%1:%2 %3")
                                             .arg(QString::fromUtf8(context.file))
                                             .arg(context.line)
                                             .arg(QString::fromUtf8(context.function ? context.function : ""))
                                       : QString::fromUtf8(context.category ? context.category : "");
    logLine()(AppStartup::errorLine(QStringLiteral("QT_ERROR: "), message, where));
    t_inHandler = false;
}

void terminateHandler()
{
    QString error = QStringLiteral("terminate without an exception");
    if (std::exception_ptr current = std::current_exception())
        error = errorText(current);
    const QString line = AppStartup::errorLine(QStringLiteral("PLATFORM_ERROR: "), error, QStringLiteral("uncaught"));
    std::fprintf(stderr, "%s\n", qPrintable(line));
    if (logLine())
        logLine()(line);
    // A terminate handler must not return.
    std::abort();
}

} // namespace

bool isFrameworkError(QtMsgType type, const char* category, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        return true;
    if (type != QtWarningMsg)
        return false;
    if (category && (std::strcmp(category, "qml") == 0 || std::strcmp(category, "js") == 0))
        return true;
    // A warning in category "default" whose text begins "qrc:/Main.qml:3" counts by this prefix; a
    // warning with neither the category nor the prefix is left to the console.
    return message.startsWith(QLatin1String("qrc:")) || message.startsWith(QLatin1String("file:"));
}

void install(LogLine log)
{
    logLine() = std::move(log);
    QtMessageHandler previous = qInstallMessageHandler(frameworkHandler);
    // On a second install Qt hands back frameworkHandler itself; storing that would make the
    // handler call itself without end.
    if (previous != frameworkHandler)
        g_previous = previous;
    std::set_terminate(terminateHandler);
    setEscapedErrorSink([](const QString& tag, const QString& message) {
        const QString line = AppStartup::errorLine(QStringLiteral("GLOBAL_ERROR: "), message, tag);
        std::fprintf(stderr, "%s\n", qPrintable(line));
        if (logLine())
            logLine()(line);
    });
}

} // namespace ErrorHooks
