#pragma once

#include <QString>

// Names of the per-account database files, formed at the moment of use from the stored COUNTRY and USER_NAME:
// server prefix, "_", user name, "_", base name (for example "tavenor_alice_user.db").
class DbNaming {
public:
    // "tavenor" for the country "China" (also when none is stored), "skelby" otherwise.
    static QString serverPrefix();
    // Server prefix, "_" and the user name ("" when none).
    static QString accountPrefix();
    // Account prefix, "_" and the base name.
    static QString file(const QString& name);

    // A user name may name a file only when it cannot leave the databases folder or mean something else to
    // Windows: no path separators, no "..", no control characters, none of : * ? " < > |, and no device name (CON,
    // PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension, in any case).
    static bool isSafeUserName(const QString& username);

private:
    DbNaming() = delete;
};
