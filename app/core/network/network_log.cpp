#include "core/network/network_log.h"

Q_LOGGING_CATEGORY(lcNetwork, "marlowfen.network")
