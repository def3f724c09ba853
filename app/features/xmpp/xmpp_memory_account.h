/*
 * Holds the credentials, host and resource of an account as plain members, with nothing written to
 * storage. The setters change what the next read returns but leave a resource already made
 * untouched.
 */
#pragma once

#include "xmpp_account.h"

// An account held in memory (tests, tools).
class XmppMemoryAccount final : public XmppAccount {
public:
    XmppMemoryAccount() = default;
    XmppMemoryAccount(QString userName, QString password, QString serverHost, qint64 firstUseMs = 0);

    QString userName() const override { return m_userName; }
    QString password() const override { return m_password; }
    QString serverHost() const override { return m_serverHost; }
    QString getOrCreateResource() override;
    QString rotateResource() override;

    void setUserName(const QString& userName) { m_userName = userName; }
    void setPassword(const QString& password) { m_password = password; }
    void setServerHost(const QString& host) { m_serverHost = host; }

    // "Merisko-Windows-" and a time in milliseconds.
    static QString resourceFor(qint64 ms);

private:
    QString m_userName;
    QString m_password;
    QString m_serverHost;
    // Used only while m_resource is empty; a positive value makes the first resource predictable.
    qint64 m_firstUseMs = 0;
    // Empty until getOrCreateResource or rotateResource fills it.
    QString m_resource;
};
