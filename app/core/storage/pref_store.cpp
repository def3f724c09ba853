/*
 * Changes the map in memory first, then leaves the saving to persist(), which does nothing here.
 */
#include "core/storage/pref_store.h"

QCoro::Task<> PrefStore::setValue(QString key, QVariant value)
{
    m_values.insert(key, value);
    return persist();
}

QCoro::Task<> PrefStore::remove(QString key)
{
    m_values.remove(key);
    return persist();
}

QCoro::Task<> PrefStore::persist() { co_return; }

QCoro::Task<> PrefStore::flush() { co_return; }
