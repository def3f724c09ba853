#pragma once

#include "core/storage/pref_store.h"

#include <coroutine>
#include <stdexcept>
#include <vector>

class PrefStoreError : public std::runtime_error {
public:
    explicit PrefStoreError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// The file was read but holds no preferences: not JSON, not an object, or empty.
class PrefFileBroken : public PrefStoreError {
public:
    using PrefStoreError::PrefStoreError;
};

// Preferences kept in one JSON file, replaced atomically on each save. Saves run on a worker thread, one at a time;
// changes made while one runs are saved together by the next.
class JsonFilePrefStore final : public PrefStore {
public:
    // Reads the file (a missing one is an empty store); raises PrefStoreError when it cannot be read, and
    // PrefFileBroken when it holds no preferences.
    static std::shared_ptr<JsonFilePrefStore> open(const QString& path);

    QString path() const { return m_path; }
    // Writes the file as the store holds it now.
    QCoro::Task<> save() { return persist(); }

    QCoro::Task<> flush() override;

protected:
    QCoro::Task<> persist() override;

private:
    explicit JsonFilePrefStore(QString path);
    static QCoro::Task<> persistFor(std::shared_ptr<JsonFilePrefStore> self, quint64 generation);
    void wakeWaiters();

    struct FlushAwaiter {
        JsonFilePrefStore* store;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { store->m_waiters.push_back(h); }
        void await_resume() const noexcept {}
    };

    QString m_path;
    quint64 m_generation = 0;       // bumped by every change
    quint64 m_savedGeneration = 0;  // every change up to here is on disk
    quint64 m_failedGeneration = 0; // the last failed save covered changes up to here
    QString m_lastError;
    bool m_saving = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};
