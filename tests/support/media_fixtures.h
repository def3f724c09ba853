#pragma once

#include <QString>

// Test media made on the spot with ffmpeg.
namespace MediaFixtures {

bool ffmpegInstalled();

// An H.264 clip of the test pattern; empty when ffmpeg failed.
QString makeClip(const QString& folder, const QString& name, double seconds, int width, int height);

} // namespace MediaFixtures
