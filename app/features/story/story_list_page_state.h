#pragma once

#include "features/story/models/story_item.h"
#include "features/story/story_list_services.h"
#include "models/user.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

#include <qcoro/qcorotask.h>

class StoryController;

// One offered share target: the chat name the message goes to, its label and avatar path.
struct StoryShareTarget {
    QString name;
    QString label;
    QString avatar;
    bool isRoom = false;

    bool operator==(const StoryShareTarget&) const = default;
};

// The state of one member's story timeline: the title, the plate menu with its permissions, the card actions
// (retry, delete, editor, share), the jump to `pos` and the search. The stories themselves are the app-wide story
// controller's; the page only asks it to load once, when it opens, and after the editor saved a new story.
class StoryListPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY argumentsChanged)
    Q_PROPERTY(qint64 pos READ pos WRITE setPos NOTIFY argumentsChanged)
    Q_PROPERTY(StoryController* controller READ controller CONSTANT)
    Q_PROPERTY(bool isMine READ isMine NOTIFY viewChanged)
    // The controller's state as "loading", "ready" or "error"; listShown: ready with at least one story.
    Q_PROPERTY(QString phase READ phase NOTIFY viewChanged)
    Q_PROPERTY(bool listShown READ listShown NOTIFY viewChanged)
    Q_PROPERTY(QString title READ title NOTIFY viewChanged)
    // The header: the record's nickname (empty without one), its default avatar's letter and the avatar address.
    Q_PROPERTY(QString headerName READ headerName NOTIFY viewChanged)
    Q_PROPERTY(QString headerInitial READ headerInitial NOTIFY viewChanged)
    Q_PROPERTY(QString headerAvatarUrl READ headerAvatarUrl NOTIFY viewChanged)
    // [{key, icon, label, enabled}], the nine plate menu entries in their order.
    Q_PROPERTY(QVariantList plateEntries READ plateEntries NOTIFY plateEntriesChanged)

public:
    // The editor's page type (StoryEditPage.qml: `item`, `insertAfterTime`, `closed(result)`).
    static constexpr const char* kEditorPage = "StoryEditPage";
    static constexpr qint64 kShareMsgType = 9;
    static constexpr qreal kJumpStep = 200;
    static constexpr qint64 kJumpLimit = 500;

    // From QML: services from the app's wiring of the engine.
    explicit StoryListPageState(QObject* parent = nullptr);
    // Tests: services of their own.
    explicit StoryListPageState(StoryListServices services, QObject* parent = nullptr);

    QString username() const { return m_username; }
    void setUsername(const QString& username);
    qint64 pos() const { return m_pos; }
    void setPos(qint64 pos);
    StoryController* controller() const { return m_controller; }
    bool isMine() const;
    QString phase() const;
    bool listShown() const;
    QString title() const;
    QString headerName() const;
    QString headerInitial() const;
    QString headerAvatarUrl() const;
    QVariantList plateEntries() const { return plateEntriesFor(isMine(), m_permissions); }

    // The page's first frame: a load unless the controller holds this member's record, then the plate checks.
    Q_INVOKABLE void firstFrame();
    // The offset the list jumps to after the next frame, or -1 for none.
    Q_INVOKABLE qreal jumpOffset(bool listShown) const { return jumpOffsetFor(m_pos, listShown); }
    // A tap on a queued story's marker.
    Q_INVOKABLE void retryPending(const QString& pendingId);
    // After the confirmation dialog answered OK.
    Q_INVOKABLE void deleteAt(int row);
    // mode: "new", "edit" or "insert" (row: the entry edited, or the one the new story goes after).
    Q_INVOKABLE void openEditor(QQuickItem* context, const QString& mode, int row);
    Q_INVOKABLE void choosePlate(const QString& key);
    // Searches; each gives the found row (and asks for its card to be revealed) or -1.
    Q_INVOKABLE int searchByDate(const QVariant& result);
    Q_INVOKABLE int searchByContent(const QVariant& result);
    // A card's share action; when there are targets, shareDialogRequested follows.
    Q_INVOKABLE void share(int row);
    // The share dialog's answer: confirmed or not, and the selected target's name (empty for none).
    Q_INVOKABLE void answerShare(bool confirmed, const QString& target);

    QCoro::Task<> loadPerms();
    QCoro::Task<> guardPlate(QString key);
    QCoro::Task<> deleteStory(StoryItem item);
    QCoro::Task<> gatherTargets(StoryItem item);
    QCoro::Task<> send(StoryItem item, QString target);
    QList<StoryShareTarget> shareTargets() const { return m_targets; }

    static qreal jumpOffsetFor(qint64 pos, bool listShown);
    static QString titleFor(bool mine, const std::optional<User>& user, const QString& username);
    static QStringList plateKeys();
    static QVariantList plateEntriesFor(bool mine, const QHash<QString, bool>& allowed);
    // Where a plate entry leads (empty for the image records, which lead nowhere).
    static QString plateRoute(const QString& key, const QString& username);
    // The result of the date sheet followed by "595959", or nothing when it is not 8 characters.
    static std::optional<qint64> dateTarget(const QString& result);
    static int findByDate(const QList<StoryItem>& stories, const QString& result);
    static int findByContent(const QList<StoryItem>& stories, const QString& text);
    // Members and rooms as the dialog labels them, without empty names and the member self; before the checks.
    static QList<StoryShareTarget> shareCandidates(const QList<User>& users, const QList<Room>& rooms,
                                                   const QString& self);
    // The type 9 body: each of the four fields as key, "≫", value, "∯"; values as they are.
    static QString shareBody(const StoryItem& item);

    void classBegin() override;
    void componentComplete() override {}

signals:
    void argumentsChanged();
    void viewChanged();
    void plateEntriesChanged();
    void toastRequested(const QString& message);
    // The found card: the list brings it to a tenth of its height.
    void revealRequested(int row);
    // [{name, label, avatar, isRoom}]: members first, then rooms.
    void shareDialogRequested(const QVariantList& members, const QVariantList& rooms);

private:
    void attach();
    std::optional<StoryItem> entry(int row) const;
    QList<StoryItem> stories() const;

    StoryListServices m_services;
    QPointer<StoryController> m_controller;
    QString m_username;
    qint64 m_pos = 0;
    QHash<QString, bool> m_permissions;
    // The share in progress: its entry while the dialog is open, and the targets offered.
    std::optional<StoryItem> m_shareItem;
    QList<StoryShareTarget> m_targets;
};

// Watches an opened editor: after it reports a save of a new or inserted story, the own stories load again. Lives
// with the editor, so the load runs whether or not the list is still shown.
class StoryEditorWatch : public QObject {
    Q_OBJECT

public:
    StoryEditorWatch(QObject* editor, StoryController* controller, QString username);

public slots:
    void editorClosed(const QVariant& result);

private:
    QPointer<StoryController> m_controller;
    QString m_username;
};
