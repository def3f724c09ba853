#pragma once

#include <QtGlobal>

#include <gtest/gtest.h>

// A real peer a test needs (Prosody, ffmpeg) that is not installed: a skip on a developer's machine, a failure under
// CI (MARLOWFEN_REQUIRE_PEERS=1, set by .ci/run), where a skip would pass silently. Use as `return missingPeer(...)`.
inline void missingPeer(const char* program)
{
    if (qEnvironmentVariable("MARLOWFEN_REQUIRE_PEERS") == QLatin1String("1"))
        FAIL() << program << " is not installed, and this run requires the real peers (MARLOWFEN_REQUIRE_PEERS=1): "
               << "install it with scripts/setup";
    GTEST_SKIP() << program << " is not installed";
}
