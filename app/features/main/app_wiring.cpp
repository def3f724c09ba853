#include "features/main/app_wiring.h"

#include "core/config/build_variant.h"
#include "features/main/error_hooks.h"

#include <QDebug>

namespace AppWiring {

namespace {

void writeLog(const QString& line) { qInfo().noquote() << line; }

} // namespace

StartupSteps startupSteps()
{
    StartupSteps steps;
    steps.installErrorHooks = [] { ErrorHooks::install(&writeLog); };
    steps.desktopStyle = [] { return BuildVariant::desktopLayout(); };
    steps.logToFile = &writeLog;
    return steps;
}

} // namespace AppWiring
