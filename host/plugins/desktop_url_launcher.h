/*
 * Opens web and mail links outside the app, refusing other schemes.
 */
#pragma once

#include "core/platform/plugins/url_launcher.h"

class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool open(const QUrl& url) override;
};
