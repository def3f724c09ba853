#pragma once

#include <QString>

// The offer described by the download server's manifest "version_brisloe.xml": one text per tag the client
// uses. The field names are the manifest's tag names (it spells "update" as "updata").
struct UpdateInfo {
    QString version_apk;
    QString open_updata_apk;
    QString user_updata_apk;
    QString cn_url_apk;
    QString en_url_apk;
    QString version_ios;
    QString version_win;
    QString open_updata_win;
    QString user_updata_win;
    QString cn_descr_win;
    QString en_descr_win;
    QString description_win;
    QString cn_url_win;
    QString en_url_win;
    QString open_updata;
    QString user_updata;
    QString cn_descr;
    QString en_descr;
    QString description;
    QString cn_url;
    QString en_url;

    // Never fails: a tag that is missing, carries attributes or holds markup gives the empty text.
    static UpdateInfo parse(const QString& xml);

    bool operator==(const UpdateInfo&) const = default;
};
