#include "features/main/app_wiring.h"

#include "core/config/build_variant.h"
#include "core/debug_log/log_file.h"
#include "core/storage/app_prefs.h"
#include "core/storage/database_factory.h"
#include "features/main/error_hooks.h"

namespace AppWiring {

StartupSteps startupSteps()
{
    StartupSteps steps;
    steps.installErrorHooks = [] { ErrorHooks::install(&logToFile); };
    steps.setupDatabase = &setupDatabaseFactory;
    steps.initPrefs = &AppPrefs::init;
    steps.desktopStyle = [] { return BuildVariant::desktopLayout(); };
    steps.logToFile = &logToFile;
    return steps;
}

} // namespace AppWiring
