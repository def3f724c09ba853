/*
 * Lets callers read and replace the clipboard's text through a plug-in looked up by name.
 */
#pragma once

#include <QString>

// The system's clipboard, for text.
class Clipboard {
public:
    static constexpr const char* kPluginName = "clipboard";
    virtual ~Clipboard() = default;

    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;
};
