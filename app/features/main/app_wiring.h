#pragma once

#include "features/main/app_startup.h"

namespace AppWiring {

// The real start-up steps (without the root view, which the entry builds).
StartupSteps startupSteps();

} // namespace AppWiring
