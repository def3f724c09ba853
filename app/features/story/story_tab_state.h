#pragma once

#include "features/story/models/user_info.h"
#include "features/story/story_info_rows.h"
#include "features/story/story_page_services.h"
#include "models/user.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>

#include <optional>

#include <qcoro/qcorotask.h>

class StoryController;

// The signed-in member's own story tab (phone tab and the desktop pane's root page): what the app-wide story
// controller holds of the signed-in member, the section edits, the avatar change and the profile table. While the
// controller holds another member (a story list of someone else was opened), the tab shows its progress ring and
// loads the signed-in member again when it is shown.
class StoryTabState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(QString letter READ letter NOTIFY changed)
    Q_PROPERTY(qint64 points READ points NOTIFY changed)
    // [{url, local, photo}] per story in the controller's order: the first photo's address (a file URL for a
    // queued local copy), or photo false for the article tile.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(QString intro READ intro NOTIFY changed)
    Q_PROPERTY(QString myGoal READ myGoal NOTIFY changed)
    Q_PROPERTY(QString supportMission READ supportMission NOTIFY changed)
    // [{label, value}], empty until the first computation ends.
    Q_PROPERTY(QVariantList infoRows READ infoRows NOTIFY infoRowsChanged)

public:
    static constexpr int kSectionMaxLength = 500;
    static constexpr int kSectionMaxLines = 5;

    explicit StoryTabState(QObject* parent = nullptr);
    // Tests: services of their own (filled with the app's where empty); nothing loads until start().
    explicit StoryTabState(StoryPageServices services, QObject* parent = nullptr);
    ~StoryTabState() override;

    void classBegin() override;
    void componentComplete() override {}

    QString username() const;
    bool loading() const;
    bool failed() const;
    QString errorText() const;
    bool offline() const;
    QString avatarUrl() const;
    QString letter() const;
    qint64 points() const;
    QVariantList tiles() const;
    QString intro() const;
    QString myGoal() const;
    QString supportMission() const;
    QVariantList infoRows() const;
    const QList<StoryInfoRows::Row>& rows() const { return m_rows; }
    bool rowsReady() const { return m_rowsReady; }

    // Loads the signed-in member (first frame, retry, after the profile editor saved).
    Q_INVOKABLE void start();
    // The tab came into view: loads the signed-in member when the controller holds another one.
    Q_INVOKABLE void activate();
    // A section's edit link: asks the view for the dialog (sectionEditRequested).
    Q_INVOKABLE void editSection(int field);
    // The dialog's text, exactly as typed.
    Q_INVOKABLE void saveSection(int field, const QString& text);
    Q_INVOKABLE void changeAvatar();
    // The profile editor's result.
    Q_INVOKABLE void profileClosed(const QVariant& result);

    QCoro::Task<> saveSectionTask(int field, QString text);

    // The signed-in member's own self-description: the shown one while the controller shows that member, else
    // the controller's own copy.
    static UserInfo ownInfo(const StoryController& controller, const QString& account);
    // The controller shows that member's own data (not the last member's, left over while a load starts).
    static bool shows(const StoryController& controller, const QString& account);
    QCoro::Task<> changeAvatarTask();

signals:
    void changed();
    void infoRowsChanged();
    void toastRequested(const QString& message);
    void sectionEditRequested(int field, const QString& title, const QString& text, int maxLength, int maxLines);

private:
    void attach(StoryPageServices services);
    // The controller shows the signed-in member.
    bool showsOwn() const;
    void onControllerChanged();
    QCoro::Task<> computeRows(std::optional<User> user, UserInfo info, quint64 generation);

    StoryPageServices m_services;
    QPointer<StoryController> m_controller;
    QMetaObject::Connection m_listener;
    QList<StoryInfoRows::Row> m_rows;
    bool m_rowsReady = false;
    std::optional<std::pair<std::optional<User>, UserInfo>> m_rowsInput;
    quint64 m_rowsGeneration = 0;
};
