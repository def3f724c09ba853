#pragma once

#include "features/story/models/story_item.h"
#include "features/story/models/user_info.h"
#include "models/user.h"
#include "models/user_perm.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

// The three records of one member as the profile call returns them.
struct MemberProfile {
    UserInfo info;
    UserPerm perm;
    User user;
};

// A member's stories as the server lists them; ok is false when the answer carried no list (the server's "none").
struct StoryList {
    QList<StoryItem> items;
    bool ok = false;
};

// One story to upload. storyId, createTime and editTime are given only for an edit.
struct StoryUpload {
    QString content;
    QStringList images; // server paths and local files, in order
    QString pendingId;
    QString storyTime;
    QString username; // the member who queued it
    std::optional<qint64> storyId;
    std::optional<QString> createTime;
    std::optional<QString> editTime;
};

// The story notes' way to the server; also carries the member-profile calls the whole app uses.
class StoryApi {
public:
    static constexpr qint64 kUploadTimeoutMs = 30'000;
    static constexpr int kPhotoMaxSide = 1600;

    static StoryApi& instance();

    // Fetches a member's public, permission and self-description records in one request and stores the first two
    // in the member cache (member record first). Raises ApiException on a failed request; nothing is stored then.
    QCoro::Task<MemberProfile> getUserFromWeb(QString username);
    // Saves the signed-in member's record and self-description in one post (47 entries). Member-typed texts that
    // would break the payload are refused before anything is sent; a plain refusal of the server raises too.
    QCoro::Task<> saveUserToWeb(User user, UserInfo info);
    // Uploads a prepared avatar picture as it is; the server's path of it ("" when it names none).
    QCoro::Task<QString> uploadAvatar(QString path);

    // Raises ApiException (parseFailed) when the answer is no readable map, so it never passes for "no stories".
    QCoro::Task<StoryList> getStorysFromWeb(QString username);
    // Uploads the story with its new photos (shrunk, one after the other); the server's answer map. A photo that
    // cannot be read raises before anything is sent.
    QCoro::Task<nlohmann::ordered_json> addStoryFromWeb(StoryUpload story);
    QCoro::Task<> delStoryFromWeb(qint64 storyId);

    // The upload name of a photo: stable for the same bytes, member and day.
    static QString imageContentName(const QString& username, const QByteArray& bytes);
    // A path on the server ("http..." or holding "/photo/") rather than a local file. An absolute path naming an
    // existing file is local whatever it holds, so a home folder with "/photo/" in it still uploads its pictures.
    static bool isServerImagePath(const QString& path);

private:
    StoryApi() = default;
};
