#pragma once

#include <QLoggingCategory>

// Console lines of the network and cache layer.
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)
