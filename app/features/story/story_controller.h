#pragma once

#include "features/story/models/story_item.h"
#include "features/story/models/story_pending_item.h"
#include "features/story/models/user_info.h"
#include "features/story/story_list_model.h"
#include "models/user.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

#include <qcoro/qcorotask.h>

class StoryImagePrefetcher;
class StoryUploadQueue;

struct StoryControllerDeps {
    StoryUploadQueue* queue = nullptr;          // null: StoryUploadQueue::instance()
    StoryImagePrefetcher* prefetcher = nullptr; // null: StoryImagePrefetcher::instance()
};

// The app-wide controller behind every story page: the member whose stories are shown, that member's record and
// self-description, and the stories with the queued uploads merged in. Shows stored data at once, then the
// server's, and falls back to stored data (offline) when the server fails; the newest load wins. Saving sections
// and the avatar always work on the signed-in member's own record and self-description, whoever is shown.
// UI thread.
class StoryController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by AppControllers")
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(StoryPageState state READ state NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY changed)
    Q_PROPERTY(QVariant user READ userValue NOTIFY changed)
    Q_PROPERTY(QVariantMap info READ infoMap NOTIFY changed)
    Q_PROPERTY(QVariant ownUser READ ownUserValue NOTIFY changed)
    Q_PROPERTY(QVariantMap ownInfo READ ownInfoMap NOTIFY changed)
    Q_PROPERTY(StoryListModel* stories READ storyModel CONSTANT)
    Q_PROPERTY(qint64 avatarStamp READ avatarStamp NOTIFY changed)
    Q_PROPERTY(bool isMine READ isMine NOTIFY changed)
    Q_PROPERTY(bool isOffline READ isOffline NOTIFY changed)

public:
    enum class StoryPageState { loading, ready, error };
    Q_ENUM(StoryPageState)
    enum class StorySectionField { intro, myGoal, supportMission };
    Q_ENUM(StorySectionField)

    static constexpr const char* kPendingSection = "pending_story_section";

    explicit StoryController(QObject* parent = nullptr);
    explicit StoryController(StoryControllerDeps deps, QObject* parent = nullptr);
    ~StoryController() override;

    // Stored data first, then the server's; never raises.
    QCoro::Task<> load(QString username);
    // The shown member's stories again from story.db and the queue; never raises.
    QCoro::Task<> refreshLocal();
    // Saves the own self-description's three sections: stored at once, sent when the own record is known, else
    // kept as the pending section for the next own load. Raises a refused text before anything is stored, and a
    // failed preference write.
    QCoro::Task<> saveSection(QString intro, QString myGoal, QString supportMission);
    // Deletes on the server, then locally with its queued edits. Raises the server's error; nothing changes then.
    QCoro::Task<> deleteStory(StoryItem item);
    // Uploads the own avatar; gives the server's path (possibly empty). Raises the upload's error.
    QCoro::Task<QString> uploadAvatar(QString path);
    // No listener hears of anything any more.
    void dispose();

    Q_INVOKABLE void requestLoad(const QString& username);
    Q_INVOKABLE void requestRefreshLocal();
    // The shown self-description's text of a section.
    Q_INVOKABLE QString sectionText(StorySectionField field) const;
    // The self-description key of a section: "intro", "my_goal", "support_mission".
    static QString sectionKey(StorySectionField field);

    QString username() const { return m_username; }
    StoryPageState state() const { return m_state; }
    QString error() const { return m_error.value_or(QString()); }
    std::optional<User> user() const { return m_user; }
    bool hasUser() const { return m_user.has_value(); }
    UserInfo info() const { return m_info; }
    std::optional<User> ownUser() const { return m_ownUser; }
    std::optional<UserInfo> ownInfo() const { return m_ownInfo; }
    QList<StoryItem> stories() const { return m_stories; }
    StoryListModel* storyModel() { return &m_model; }
    qint64 avatarStamp() const { return m_avatarStamp; }
    bool isMine() const { return m_isMine; }
    bool isOffline() const { return m_isOffline; }

    // The merge of queued stories into a member's list: new ones first (the latest on top), edits in place, edits
    // of stories missing from the list last; other members' never.
    static QList<StoryItem> mergePending(QList<StoryItem> list, const QList<StoryPendingItem>& pending,
                                         const QString& username);
    // The own self-description over the server's: own texts and codes where set.
    static UserInfo mergeInfo(const UserInfo& own, const UserInfo& server);

signals:
    void changed();

private:
    QCoro::Task<bool> loadLocal(QString username, quint64 generation);
    // The member's stored stories: the list last read while nothing was written to them since, else read again.
    QCoro::Task<QList<StoryItem>> storedStories(QString username);
    QCoro::Task<> flushPendingSection(User user);
    QCoro::Task<> markPendingSection(UserInfo info);
    // The own record and self-description as stored now (other parts of the app write them too), else as the own
    // loads of this member left them.
    std::optional<User> currentOwnUser();
    std::optional<UserInfo> currentOwnInfo();
    void onQueueChanged();
    void onScoreChanged();
    void onAvatarChanged();
    void setStories(QList<StoryItem> stories);
    // The own record and self-description follow the signed-in member: read again from the preferences when
    // another member signed in than the one they were read for.
    void followAccount();
    QVariant userValue() const;
    QVariantMap infoMap() const;
    QVariant ownUserValue() const;
    QVariantMap ownInfoMap() const;

    StoryUploadQueue* m_queue;
    StoryImagePrefetcher* m_prefetcher;
    StoryListModel m_model;
    QList<QMetaObject::Connection> m_listeners;

    QString m_username;
    StoryPageState m_state = StoryPageState::loading;
    std::optional<QString> m_error;
    std::optional<User> m_user;
    UserInfo m_info = UserInfo::empty();
    QList<StoryItem> m_stories;
    // The last read of stored stories, for a queue change (which leaves them as they are) to merge into.
    struct StoredRead {
        QString username;
        QString account;
        QString path;
        quint64 writes = 0;
        QList<StoryItem> items;
    };
    std::optional<StoredRead> m_storedRead;
    qint64 m_avatarStamp = 0;
    bool m_isMine = false;
    bool m_isOffline = false;
    quint64 m_generation = 0;

    QString m_ownFor; // the member the own record and self-description belong to
    std::optional<User> m_ownUser;
    std::optional<UserInfo> m_ownInfo;
    quint64 m_sectionSaves = 0;
    // Counts local removals, so a refreshLocal that read story.db before one does not bring a story back.
    quint64 m_localRemovals = 0;
};
