#include "core/storage/db_naming.h"

#include "core/storage/app_prefs.h"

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
        if (c == '/' || c == '\\' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}
