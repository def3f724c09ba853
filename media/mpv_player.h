#pragma once

#include <QObject>
#include <QString>

#include <functional>

struct mpv_handle;
struct mpv_event;

// One libmpv player handle whose events arrive on the UI thread. Owns the handle; destroying it releases the player.
class MpvPlayer : public QObject {
    Q_OBJECT

public:
    // Options are set before the player initialises ("vo", "ao", "cache-on-disk", ...).
    explicit MpvPlayer(const QList<QPair<QByteArray, QByteArray>>& options, QObject* parent = nullptr);
    ~MpvPlayer() override;

    bool isValid() const { return m_handle != nullptr; }
    // The reason the player could not be created or a command failed.
    QString lastError() const { return m_lastError; }

    // Runs a libmpv command; false (with lastError) when libmpv refuses it.
    bool command(const QList<QByteArray>& args);
    bool observeDouble(const char* property, quint64 id);

    // The libmpv source of a local file: its file URI.
    static QByteArray sourceOfFile(const QString& path);

signals:
    void propertyDouble(quint64 id, double value);
    void fileLoaded();
    void endFile(bool failed, const QString& reason);

private:
    static void wakeup(void* self);
    void drainEvents();
    void handle(const mpv_event& event);

    mpv_handle* m_handle = nullptr;
    QString m_lastError;
};
