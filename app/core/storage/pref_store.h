#pragma once

#include <QHash>
#include <QStringList>
#include <QVariant>

#include <memory>

#include <qcoro/qcorotask.h>

// A key-value preference store that answers every read from memory: a value written is visible at once, also while
// its write to disk is still under way. This base keeps everything in memory only (the fallback store); subclasses
// persist. Values are texts, integers, booleans and lists of texts. UI thread only.
class PrefStore : public std::enable_shared_from_this<PrefStore> {
public:
    virtual ~PrefStore() = default;

    // Invalid when the key is absent.
    QVariant value(const QString& key) const { return m_values.value(key); }
    bool contains(const QString& key) const { return m_values.contains(key); }
    QStringList keys() const { return m_values.keys(); }

    // Completes when the change is stored; raises when storing failed (the value stays in memory).
    QCoro::Task<> setValue(QString key, QVariant value);
    QCoro::Task<> remove(QString key);
    // Completes when every change made so far is stored (or its store failed).
    virtual QCoro::Task<> flush();

protected:
    virtual QCoro::Task<> persist();

    QHash<QString, QVariant> m_values;
};
