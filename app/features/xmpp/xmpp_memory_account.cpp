/*
 * Serves account data from memory and builds the resource from a timestamp, on first request or on
 * rotation.
 */
#include "xmpp_memory_account.h"

#include "core/utils/clock.h"

XmppMemoryAccount::XmppMemoryAccount(QString userName, QString password, QString serverHost, qint64 firstUseMs)
    : m_userName(std::move(userName))
    , m_password(std::move(password))
    , m_serverHost(std::move(serverHost))
    , m_firstUseMs(firstUseMs)
{
}

QString XmppMemoryAccount::getOrCreateResource()
{
    if (m_resource.isEmpty()) {
        // Zero or less means no first-use time was given, so the clock supplies one; 5 would give
        // "Merisko-Windows-5".
        if (m_firstUseMs <= 0)
            m_firstUseMs = Clock::instance().nowMs();
        m_resource = resourceFor(m_firstUseMs);
    }
    return m_resource;
}

QString XmppMemoryAccount::rotateResource()
{
    // Two rotations within the same millisecond give the same resource.
    m_resource = resourceFor(Clock::instance().nowMs());
    return m_resource;
}

QString XmppMemoryAccount::resourceFor(qint64 ms) { return QStringLiteral("Merisko-Windows-") + QString::number(ms); }
