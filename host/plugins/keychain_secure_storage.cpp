/*
 * Reads, writes and deletes keyring entries under one service name, each through a QKeychain job
 * that the coroutine starts and then awaits. A missing entry is a normal result for read and
 * remove; other errors are thrown as PluginError.
 */
#include "plugins/keychain_secure_storage.h"

#include "core/platform/plugins/plugin_error.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

KeychainSecureStorage::KeychainSecureStorage(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key)
{
    QKeychain::ReadPasswordJob job(m_service);
    // The job lives in the coroutine's frame, which destroys it; QKeychain must not delete it too
    // after it finishes.
    job.setAutoDelete(false);
    job.setKey(key);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    if (job.error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job.error() != QKeychain::NoError)
        throw PluginError(job.errorString());
    co_return job.textData();
}

QCoro::Task<> KeychainSecureStorage::write(QString key, QString value)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setAutoDelete(false);
    job.setKey(key);
    job.setTextData(value);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    if (job.error() != QKeychain::NoError)
        throw PluginError(job.errorString());
}

QCoro::Task<> KeychainSecureStorage::remove(QString key)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setAutoDelete(false);
    job.setKey(key);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    // Removing a key that is not there succeeds, so remove can be repeated.
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        throw PluginError(job.errorString());
}
