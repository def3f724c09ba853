#pragma once

#include "core/platform/plugins/secure_storage.h"

// Secure storage in the system keyring (Secret Service on Linux, Credential Manager on Windows).
class KeychainSecureStorage final : public SecureStorage {
public:
    explicit KeychainSecureStorage(QString service);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};
