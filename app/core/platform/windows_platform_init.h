#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// The desktop's one-time start-up after the first frame; ends by making the window resizable. Never fails.
namespace WindowsPlatformInit {

QCoro::Task<> initialize();

} // namespace WindowsPlatformInit
