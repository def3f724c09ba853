#pragma once

#include <QUrl>

// Opens URLs with the system.
class UrlLauncher {
public:
    static constexpr const char* kPluginName = "url_launcher";
    virtual ~UrlLauncher() = default;

    // False when the system could not open it.
    virtual bool open(const QUrl& url) = 0;
};
