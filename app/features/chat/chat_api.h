#pragma once

#include "core/network/upload_form.h"
#include "features/chat/chat_models.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

// Server paths of an uploaded video and its thumbnail.
struct VideoUploadResult {
    QString videoPath;
    QString imgPath;
    QString duration;

    // The video message body.
    QString toMsgString() const;
};

// The media uploads the media queue makes; ChatApi is the real one.
class ChatMediaUploader {
public:
    virtual ~ChatMediaUploader() = default;
    // type is "img", "voice", "video" or "lecture"; gives the body to store.
    virtual QCoro::Task<QString> uploadMedia(QString localPath, QString fileName, QString type, QString duration) = 0;
    virtual QCoro::Task<VideoUploadResult> uploadVideo(QString duration, QString baseName, QString thumbPath,
                                                       QString videoPath) = 0;
};

// The chat calls of the server: the offline-message queries of the "chat" servlet and media uploads to
// "upload". No state; uploads use an HTTP client of their own per attempt.
class ChatApi final : public ChatMediaUploader {
public:
    static constexpr int kUploadAttempts = 3;
    static constexpr qint64 kConnectTimeoutMs = 15'000;
    static constexpr qint64 kSendTimeoutMs = 60'000;
    static constexpr qint64 kReceiveTimeoutMs = 60'000;

    static ChatApi& instance();

    QCoro::Task<QList<ChatMessage>> getOffLineChats(qint64 beginTime, qint64 endMsgTime = 0, QString msgIds = {});
    QCoro::Task<QList<ChatMessage>> checkLeakMsgs(qint64 beginTime, QString msgIds = {});

    QCoro::Task<QString> uploadMedia(QString localPath, QString fileName, QString type, QString duration = {}) override;
    QCoro::Task<VideoUploadResult> uploadVideo(QString duration, QString baseName, QString thumbPath,
                                               QString videoPath) override;

    // Upload file name from the stored user name.
    static QString mediaFileName(const QString& extension, const QString& messageId);
    static QString mediaFileNameFor(const QString& extension, const QString& messageId, const QString& user);

    static UploadForm mediaForm(const QString& user, const QString& localPath, const QString& fileName,
                                const QString& type, const QString& duration);
    static UploadForm videoForm(const QString& user, const QString& duration, const QString& baseName,
                                const QString& thumbPath, const QString& videoPath);
    // Checks an upload answer; gives its map when the server accepted it.
    static nlohmann::ordered_json decodeUploadBody(const QByteArray& bytes);
    // The messages of an offline answer text; anything but a list gives none.
    static QList<ChatMessage> readOfflineAnswer(const QString& text);
    // The plug-in URL of the stored server host.
    static QString pluginBase();

private:
    ChatApi() = default;

    QCoro::Task<QList<ChatMessage>> offlineQuery(QList<QPair<QString, QString>> query);
    QCoro::Task<nlohmann::ordered_json> postUpload(std::function<UploadForm()> buildForm);
    QCoro::Task<QByteArray> postOnce(QString url, UploadForm form);
};
