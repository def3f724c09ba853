#include "core/storage/db_naming.h"

#include "core/storage/app_prefs.h"

#include <QRegularExpression>

QString DbNaming::serverPrefix()
{
    return AppPrefs::country() == QStringLiteral("China") ? QStringLiteral("tavenor") : QStringLiteral("skelby");
}

QString DbNaming::accountPrefix() { return serverPrefix() + '_' + AppPrefs::username(); }

QString DbNaming::file(const QString& name) { return accountPrefix() + '_' + name; }

bool DbNaming::isSafeUserName(const QString& username)
{
    if (username.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : username) {
        // ':' opens an alternate data stream on Windows; the others are refused by every Windows file system.
        if (QStringView(u"/\\:*?\"<>|").contains(c) || c.category() == QChar::Other_Control)
            return false;
    }
    // Device names stay devices on Windows whatever extension follows them.
    static const QRegularExpression kDevice(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return !kDevice.match(username).hasMatch();
}
