#pragma once

#include <QString>

#include <functional>

// The reader's volume keys on platforms that have them: while enabled, a volume key calls the handler with
// "prev" or "next". No desktop registers one; without it the reader's calls do nothing.
class EbookKeys {
public:
    static constexpr const char* kPluginName = "ebook_keys";
    virtual ~EbookKeys() = default;

    virtual void setEnabled(bool enabled) = 0;
    // An empty handler removes the one set.
    virtual void setVolumeKeyHandler(std::function<void(const QString& direction)> handler) = 0;
};
