#pragma once

#include <QString>

// Test media made on the spot with ffmpeg.
namespace MediaFixtures {

bool ffmpegInstalled();

// An H.264 clip of the test pattern; empty when ffmpeg failed. `streamable` puts the index first, so a player
// reading it over HTTP needs no range request for it.
QString makeClip(const QString& folder, const QString& name, double seconds, int width, int height,
                 bool streamable = false);

// An H.264 clip of one colour all over (an ffmpeg colour name or "0xRRGGBB"), index first; empty when ffmpeg failed.
QString makeSolidClip(const QString& folder, const QString& name, double seconds, int width, int height,
                      const QString& colour);

// An AAC clip of a tone, without a picture; empty when ffmpeg failed.
QString makeAudioOnly(const QString& folder, const QString& name, double seconds);

// The first `bytes` bytes of a file, as a download cut short leaves it.
QString makeTruncated(const QString& source, const QString& folder, const QString& name, qint64 bytes);

// Whether a shared library file name belongs to the video, audio or codec stacks, which only the media module links.
bool isMediaStackLibrary(const QString& fileName);

} // namespace MediaFixtures
