#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

class StandinServer;
struct StandinReply;
struct StandinRequest;

// A stateful stand-in of the server's story notes, served by a StandinServer: the `story` servlet (the list in the
// parallel-list form, deletes) and the "upload" post of story photos ("photo") and avatars ("head"), answered in
// TvJson. A story upload is stored as soon as it arrives, before any answer leaves, keyed by its pending_id: a
// repeated pending_id replaces that story. Stored pictures are served under "/images/". Times are the project
// clock's local time.
class StandinStoryModel {
public:
    struct Story {
        qint64 storyId = 0;
        QString pendingId;
        QString username;
        QString content;
        QString storyTime;
        QString photos; // server paths joined with ","
        QString createTime;
        QString editTime;
    };

    // Installs itself as the server's `story` servlet and its upload post; must outlive the server's use.
    explicit StandinStoryModel(StandinServer& server);

    // A picture served under "/images/" + serverPath, as if uploaded earlier.
    void addPicture(const QString& serverPath, const QByteArray& bytes) { storePicture(serverPath, bytes); }
    // A story stored as if uploaded earlier; a fresh id when it has none. Gives its id.
    qint64 addStory(Story story);
    // The member's stories in the order they were first stored.
    QList<Story> stories(const QString& username) const;
    QList<Story> allStories() const { return m_stories; }
    // Every story upload's pending_id in arrival order (repeats included).
    QStringList uploadedPendingIds() const { return m_uploads; }
    // A stored picture by its server path ("story/photo/…", "avatar/…"); empty when there is none.
    QByteArray picture(const QString& serverPath) const;
    QString avatarOf(const QString& username) const;

    // The answer of a story or avatar upload once it is stored; none gives the normal answer. Lets a test stall,
    // drop or refuse an upload the server has taken. Uploads of other types (chat media) are answered by it alone
    // (none: 404).
    std::function<std::optional<StandinReply>(const StandinRequest&)> uploadReply;

    // When set, a story upload's normal answer goes out held (its head only, the body through the server's
    // sendMore): the story is stored, the client still waits.
    bool holdAnswers = false;
    // Real milliseconds a story upload's answer waits (the walk-through watches a queued story); keep small in tests.
    int answerDelayMs = 0;

    // The list answer as the server forms it ({"result":"no"} for a member without stories).
    QByteArray listAnswer(const QString& username) const;

private:
    StandinReply story(const StandinRequest& request);
    StandinReply upload(const StandinRequest& request);
    StandinReply storePhotoUpload(const StandinRequest& request);
    StandinReply storeAvatar(const StandinRequest& request);
    void storePicture(const QString& serverPath, const QByteArray& bytes);

    StandinServer& m_server;
    QList<Story> m_stories;
    QStringList m_uploads;
    std::map<QString, QByteArray> m_pictures;
    std::map<QString, QString> m_avatars;
    qint64 m_nextId = 1;
};
