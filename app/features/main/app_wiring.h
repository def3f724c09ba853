#pragma once

#include "features/main/app_startup.h"

// Connects the shell to the services of the other subsystems: the start-up steps, the router's login state and
// log line, the root view's and the main shell's hooks.
namespace AppWiring {

// The real start-up steps (without the root view, which the entry builds).
StartupSteps startupSteps();
// Points other subsystems' seams at the shell (the log-out's navigation).
void connectServices();

} // namespace AppWiring
