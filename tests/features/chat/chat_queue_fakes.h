#pragma once

#include "features/chat/chat_media_queue.h"

#include "support/pause_gate.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <deque>
#include <stdexcept>

// The queue's collaborators as plain in-memory fakes. They answer at once unless the test closes their gate (or
// gives it a delay on the fake clock): then each call waits there, so a log-out, a trigger or a destroyed queue can
// land during the await.

class FakePendingStore : public ChatPendingStore {
public:
    // Keyed by item id, so saving an id again replaces the whole row, and a walk over the map goes
    // in id order.
    QMap<QString, ChatPendingItem> rows;
    QStringList failDeleteOf; // deletePending of these ids throws
    bool failDue = false;
    PauseGate pause;

    QCoro::Task<> open() override { co_return; }
    QCoro::Task<> savePending(ChatPendingItem item) override
    {
        co_await pause.pass();
        rows.insert(item.id, item);
    }
    QCoro::Task<QList<ChatPendingItem>> duePending() override
    {
        co_await pause.pass();
        if (failDue)
            throw std::runtime_error("disk I/O error");
        // Read after the gate, so time that passes on the clock during the wait can make more rows
        // due. The limit is inclusive: at 1000, a row set for 1000 is due and one set for 1001 is
        // not.
        const qint64 now = Clock::instance().nowMs();
        QList<ChatPendingItem> due;
        for (const ChatPendingItem& item : rows) {
            if (item.nextAttemptAt <= now)
                due << item;
        }
        // Oldest first. Rows with equal createTime keep the id order of the map, which makes the
        // pick repeatable.
        std::stable_sort(due.begin(), due.end(),
                         [](const auto& a, const auto& b) { return a.createTime < b.createTime; });
        // Hands out one row at most, even when several are due, so a caller has to ask again for
        // the next. With nothing due, mid() gives an empty list.
        co_return due.mid(0, 1);
    }
    QCoro::Task<> bumpPendingRetry(QString id, qint64 retryCount, qint64 nextAttemptAt) override
    {
        co_await pause.pass();
        // The row may have been deleted during the wait. Without this check operator[] would
        // insert a default row under the id and bring it back half empty.
        if (rows.contains(id)) {
            rows[id].retryCount = retryCount;
            rows[id].nextAttemptAt = nextAttemptAt;
        }
        co_return;
    }
    QCoro::Task<> markPendingUploaded(QString id, QString content) override
    {
        co_await pause.pass();
        if (rows.contains(id)) {
            rows[id].stage = 1;
            rows[id].content = content;
        }
    }
    QCoro::Task<> markPendingSent(QString id) override
    {
        co_await pause.pass();
        if (rows.contains(id))
            rows[id].sent = true;
    }
    QCoro::Task<> deletePending(QString id) override
    {
        co_await pause.pass();
        // Throws before the removal, so the row stays in the map and can come up as due again.
        if (failDeleteOf.contains(id))
            throw std::runtime_error("database is locked");
        rows.remove(id);
        co_return;
    }
};

class FakeUploader : public ChatMediaUploader {
public:
    struct Call {
        QString localPath, fileName, type, duration, baseName, thumbPath;
    };
    // Filled before the gate, so a test sees an upload that is still waiting, and failed uploads
    // are listed too.
    QList<Call> calls;
    // Outcomes in order; when used up, every upload succeeds.
    std::deque<bool> outcomes;
    // Applies only once outcomes is empty: with outcomes {true} and this set, the first upload
    // succeeds and the second throws.
    bool alwaysFail = false;
    std::function<void()> during; // runs inside an upload (e.g. the network drops meanwhile)
    PauseGate pause;              // the outcome is taken when the call passes it

    QCoro::Task<QString> uploadMedia(QString localPath, QString fileName, QString type, QString duration) override
    {
        calls << Call{localPath, fileName, type, duration, {}, {}};
        co_await pause.pass();
        next();
        co_return QStringLiteral("/srv/") + fileName;
    }
    QCoro::Task<VideoUploadResult> uploadVideo(QString duration, QString baseName, QString thumbPath,
                                               QString videoPath) override
    {
        // The fields are filled by position: the video's path goes into localPath, and fileName
        // stays empty.
        calls << Call{videoPath, {}, QStringLiteral("video"), duration, baseName, thumbPath};
        co_await pause.pass();
        next();
        co_return VideoUploadResult{QStringLiteral("/srv/") + baseName + QStringLiteral(".mp4"),
                                    QStringLiteral("/srv/") + baseName + QStringLiteral(".jpg"),
                                    QStringLiteral("00:07")};
    }

private:
    // Shared by both upload kinds, so they draw from one sequence of outcomes. The hook runs
    // before the outcome is chosen and can therefore still change it.
    void next()
    {
        if (during)
            during();
        bool ok = !alwaysFail;
        if (!outcomes.empty()) {
            ok = outcomes.front();
            outcomes.pop_front();
        }
        if (!ok)
            throw std::runtime_error("upload failed");
    }
};

class FakeSender : public ChatMediaSender {
public:
    struct Sent {
        QString body, chatName;
        qint64 msgType;
        QString id;
        bool isGroup;
    };
    // Only reported through isConnected(); sendMessage() does not look at it, so a failing send
    // needs failSends.
    bool connected = true;
    bool failSends = false; // taken when the call passes the gate
    QList<Sent> sent;
    PauseGate pause;

    bool isConnected() const override { return connected; }
    QCoro::Task<> sendMessage(QString body, QString chatName, qint64 msgType, QString messageId, bool isGroup) override
    {
        co_await pause.pass();
        if (failSends)
            throw std::runtime_error("XMPP not connected");
        // Reached by successful sends only; a failed one leaves no entry.
        sent << Sent{body, chatName, msgType, messageId, isGroup};
    }
};

class FakeQueueHost : public ChatMediaQueueHost {
public:
    QString thumbnail; // what the thumbnail callback gives
    QMap<QString, QString> bodies;
    // Holds the last state per message id; an update that throws leaves the earlier value in
    // place.
    QMap<QString, qint64> states;
    int reloads = 0;
    QStringList deliveryChecks;
    bool failStateUpdate = false;

    QCoro::Task<QString> videoDuration(QString) override { co_return QStringLiteral("00:05"); }
    QCoro::Task<QString> videoThumbnail(QString) override { co_return thumbnail; }
    QCoro::Task<> updateBody(QString, QString id, QString body) override
    {
        bodies[id] = body;
        co_return;
    }
    QCoro::Task<> reloadList() override
    {
        ++reloads;
        co_return;
    }
    QCoro::Task<> updateState(QString, QString id, qint64 state) override
    {
        if (failStateUpdate)
            throw std::runtime_error("no such message");
        states[id] = state;
        co_return;
    }
    void startDeliveryCheck(QString, QString id, qint64, QString, qint64, bool) override { deliveryChecks << id; }
};

// QObject has to stay the first base class, as moc requires.
class FakeNetwork : public QObject, public ChatNetworkStatus {
    Q_OBJECT

public:
    bool online = true;
    int refreshes = 0;

    bool isOnline() const override { return online; }
    void refreshNow() override { ++refreshes; }
    QMetaObject::Connection onChanged(QObject* context, std::function<void()> fn) override
    {
        // Tying the connection to context makes Qt drop it when context is destroyed, so fn is not
        // called for a dead listener.
        return connect(this, &FakeNetwork::changed, context, std::move(fn));
    }
    // Stores the value before emitting, so a listener that asks isOnline() gets the new one. It
    // emits even when the value is unchanged.
    void set(bool value)
    {
        online = value;
        emit changed();
    }

signals:
    void changed();
};
