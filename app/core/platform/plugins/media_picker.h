#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

// Lets the member choose media files from the system. A pick the member cancels gives nothing; a picker that
// cannot open raises PluginError. Limits the system's dialog cannot enforce (a video's length) are the caller's.
class MediaPicker {
public:
    static constexpr const char* kPluginName = "media_picker";
    virtual ~MediaPicker() = default;

    // The path of one video file, or none.
    virtual QCoro::Task<std::optional<QString>> pickVideo() = 0;
    // The paths of up to maxCount pictures (never more), in the order chosen; empty when none. jpegQuality is for a
    // picker that re-encodes what it returns; the desktop's returns the files as they are (uploads shrink them).
    virtual QCoro::Task<QStringList> pickImages(int maxCount, int jpegQuality) = 0;
    // One picture no wider than maxWidth where the picker re-encodes (the desktop's does not), or none.
    virtual QCoro::Task<std::optional<QString>> pickImage(int maxWidth, int jpegQuality) = 0;
};
