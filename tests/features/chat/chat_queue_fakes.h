#pragma once

#include "features/chat/chat_media_queue.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <deque>
#include <stdexcept>

// The queue's collaborators as plain in-memory fakes that answer at once.

class FakePendingStore : public ChatPendingStore {
public:
    QMap<QString, ChatPendingItem> rows;
    QStringList failDeleteOf; // deletePending of these ids throws
    bool failDue = false;

    QCoro::Task<> open() override { co_return; }
    QCoro::Task<> savePending(ChatPendingItem item) override
    {
        rows.insert(item.id, item);
        co_return;
    }
    QCoro::Task<QList<ChatPendingItem>> duePending() override
    {
        if (failDue)
            throw std::runtime_error("disk I/O error");
        const qint64 now = Clock::instance().nowMs();
        QList<ChatPendingItem> due;
        for (const ChatPendingItem& item : rows) {
            if (item.nextAttemptAt <= now)
                due << item;
        }
        std::stable_sort(due.begin(), due.end(),
                         [](const auto& a, const auto& b) { return a.createTime < b.createTime; });
        co_return due.mid(0, 1);
    }
    QCoro::Task<> bumpPendingRetry(QString id, qint64 retryCount, qint64 nextAttemptAt) override
    {
        if (rows.contains(id)) {
            rows[id].retryCount = retryCount;
            rows[id].nextAttemptAt = nextAttemptAt;
        }
        co_return;
    }
    QCoro::Task<> markPendingUploaded(QString id, QString content) override
    {
        if (rows.contains(id)) {
            rows[id].stage = 1;
            rows[id].content = content;
        }
        co_return;
    }
    QCoro::Task<> deletePending(QString id) override
    {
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
    QList<Call> calls;
    // Outcomes in order; when used up, every upload succeeds.
    std::deque<bool> outcomes;
    bool alwaysFail = false;
    std::function<void()> during; // runs inside an upload (e.g. the network drops meanwhile)

    QCoro::Task<QString> uploadMedia(QString localPath, QString fileName, QString type, QString duration) override
    {
        calls << Call{localPath, fileName, type, duration, {}, {}};
        next();
        co_return QStringLiteral("/srv/") + fileName;
    }
    QCoro::Task<VideoUploadResult> uploadVideo(QString duration, QString baseName, QString thumbPath,
                                               QString videoPath) override
    {
        calls << Call{videoPath, {}, QStringLiteral("video"), duration, baseName, thumbPath};
        next();
        co_return VideoUploadResult{QStringLiteral("/srv/") + baseName + QStringLiteral(".mp4"),
                                    QStringLiteral("/srv/") + baseName + QStringLiteral(".jpg"),
                                    QStringLiteral("00:07")};
    }

private:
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
    bool connected = true;
    QList<Sent> sent;

    bool isConnected() const override { return connected; }
    QCoro::Task<> sendMessage(QString body, QString chatName, qint64 msgType, QString messageId,
                              bool isGroup) override
    {
        sent << Sent{body, chatName, msgType, messageId, isGroup};
        co_return;
    }
};

class FakeQueueHost : public ChatMediaQueueHost {
public:
    QString thumbnail; // what the thumbnail callback gives
    QMap<QString, QString> bodies;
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

class FakeNetwork : public QObject, public ChatNetworkStatus {
    Q_OBJECT

public:
    bool online = true;
    int refreshes = 0;

    bool isOnline() const override { return online; }
    void refreshNow() override { ++refreshes; }
    QMetaObject::Connection onChanged(QObject* context, std::function<void()> fn) override
    {
        return connect(this, &FakeNetwork::changed, context, std::move(fn));
    }
    void set(bool value)
    {
        online = value;
        emit changed();
    }

signals:
    void changed();
};
