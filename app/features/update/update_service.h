#pragma once

#include "update_info.h"

#include <QString>
#include <QUrl>

#include <optional>

#include <qcoro/qcorotask.h>

class QQuickItem;

// Whether the download server offers this member a newer Windows build, and the rules behind that answer.
class UpdateService {
public:
    static constexpr auto kManifestName = "version_brisloe.xml";
    static constexpr qint64 kManifestConnectTimeoutMs = 15'000;
    static constexpr qint64 kManifestReceiveTimeoutMs = 15'000;

    // The main shell calls this each time it is mounted: checks in the background and, when there is an offer
    // and the shell is still there, opens the update dialog over it.
    static void checkOnMount(QQuickItem* shell);

    // The offer for this member, or nothing. Never fails: every failure is logged and answers nothing.
    static QCoro::Task<std::optional<UpdateInfo>> check();

    // The separate download host of the overseas server: a setting of the deployment (MARLOWFEN_DOWNLOAD_HOST in
    // the environment overrides the built-in value).
    static QString downloadHost();
    // The China host serves the manifest under "/download/"; every other country reads it from the root of the
    // download host.
    static QUrl manifestUrl(const QString& country, const QString& chinaHost, const QString& downloadHost);

    static QString normalizeVersion(const QString& version);
    static bool isVersionNewer(const QString& server, const QString& local);
    static bool needPrompt(const QString& local, const QString& openFlag, const QString& server,
                           const QString& grayList, const QString& userName);
    static QString resolveOpenFlag(const UpdateInfo& info, bool windows);
    static QString resolveGrayList(const UpdateInfo& info, bool windows);

    // The installer's URL: the Windows URL when there is one, else "Marlowfen.exe" beside the package (on the files
    // port); empty when neither gives one.
    static QString windowsUpgradeUrl(const QString& packageUrl, const QString& windowsUrl);
    static QString installerUrl(const UpdateInfo& info, bool china);
    // The offer's own text in the member's language; empty when the manifest has none.
    static QString description(const UpdateInfo& info, bool english);
};
