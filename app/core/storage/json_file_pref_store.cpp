/*
 * Loads preferences from a JSON file into memory and writes the whole map back when it changes.
 * Each change takes a generation number; one coroutine at a time hands a copy of the values to a
 * pool thread, while the others wait and are resumed when that save ends. Comparing generation
 * numbers tells a waiter whether its change is on disk, has failed or still needs a save.
 */
#include "core/storage/json_file_pref_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

QString writeAtomically(const QString& path, const QHash<QString, QVariant>& values)
{
    QJsonObject object;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size())
        return file.errorString();
    // The old file stays in place until this commit; leaving earlier discards the temporary file.
    if (!file.commit())
        return file.errorString();
    return {};
}

QVariant fromJson(const QJsonValue& value)
{
    if (value.isArray()) {
        QStringList list;
        for (const QJsonValue& item : value.toArray())
            list << item.toString();
        return list;
    }
    // Whole numbers come back as qint64 and fractions as double: 5 gives an integer, 2.5 stays a
    // double.
    if (value.isDouble()) {
        const QVariant v = value.toVariant();
        return v.typeId() == QMetaType::Double ? v : QVariant(value.toInteger());
    }
    return value.toVariant();
}

} // namespace

JsonFilePrefStore::JsonFilePrefStore(QString path)
    : m_path(std::move(path))
{
}

std::shared_ptr<JsonFilePrefStore> JsonFilePrefStore::open(const QString& path)
{
    std::shared_ptr<JsonFilePrefStore> store(new JsonFilePrefStore(path));
    QFile file(path);
    if (!file.exists())
        return store;
    if (!file.open(QIODevice::ReadOnly))
        throw PrefStoreError(path + QStringLiteral(": ") + file.errorString());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw PrefFileBroken(path + QStringLiteral(": not a preference file (") + error.errorString() + ')');
    const QJsonObject object = doc.object();
    // Filling m_values directly leaves the generation at 0, so loading triggers no save.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        store->m_values.insert(it.key(), fromJson(it.value()));
    return store;
}

QCoro::Task<> JsonFilePrefStore::persist()
{
    // The store may be replaced while a save runs; the coroutine keeps it alive until its own save is done.
    return persistFor(std::static_pointer_cast<JsonFilePrefStore>(shared_from_this()), ++m_generation);
}

QCoro::Task<> JsonFilePrefStore::flush()
{
    auto self = std::static_pointer_cast<JsonFilePrefStore>(shared_from_this());
    try {
        // Waits for the newest change without bumping the generation, so it writes nothing when
        // all is saved and does not retry a failed save.
        co_await persistFor(self, m_generation);
    } catch (const PrefStoreError&) {
        // The failure reached whoever made the change.
    }
}

QCoro::Task<> JsonFilePrefStore::persistFor(std::shared_ptr<JsonFilePrefStore> self, quint64 generation)
{
    // Say changes 2 and 3 arrive while the save of 1 runs. Both wait; then 2 starts a save
    // covering 3, and 3 waits once more and finds itself saved.
    while (self->m_savedGeneration < generation) {
        // A failed save is reported to each change it covered, not repeated; a later change has a
        // higher number and tries again.
        if (self->m_failedGeneration >= generation)
            throw PrefStoreError(self->m_lastError);
        if (self->m_saving) {
            co_await FlushAwaiter{self.get()};
            continue;
        }
        self->m_saving = true;
        // Read with no suspension before the values are copied, so the number matches exactly what
        // is written.
        const quint64 covered = self->m_generation;
        const QString error = co_await QtConcurrent::run(writeAtomically, self->m_path, self->m_values);
        // Must be cleared before the waiters wake, since the first one resumed may start the next
        // save at once.
        self->m_saving = false;
        if (error.isEmpty()) {
            self->m_savedGeneration = covered;
        } else {
            self->m_failedGeneration = covered;
            self->m_lastError = self->m_path + QStringLiteral(": ") + error;
        }
        self->wakeWaiters();
    }
}

void JsonFilePrefStore::wakeWaiters()
{
    // A resumed waiter can queue itself again, so the loop runs over a list already detached from
    // m_waiters.
    auto waiters = std::exchange(m_waiters, {});
    for (auto h : waiters)
        h.resume();
}
