#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

// Secure key-value storage (the system's keyring). There is no clear-text fallback: failures raise PluginError.
class SecureStorage {
public:
    static constexpr const char* kPluginName = "secure_storage";
    virtual ~SecureStorage() = default;

    // Nothing when the key is not stored.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a key that is not stored succeeds.
    virtual QCoro::Task<> remove(QString key) = 0;
};
