#pragma once

#include <QString>

// Test media made on the spot with ffmpeg.
namespace MediaFixtures {

bool ffmpegInstalled();

// An H.264 clip of the test pattern; empty when ffmpeg failed.
QString makeClip(const QString& folder, const QString& name, double seconds, int width, int height);

// Whether a shared library file name belongs to the video, audio or codec stacks, which only the media module links.
bool isMediaStackLibrary(const QString& fileName);

} // namespace MediaFixtures
