#pragma once

#include "features/tiktok/video_page_services.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class TikTokController;

// The short-video tab: which view shows (loading, feed, empty, or "Load failed" after a failed first page with
// nothing to show), the overlay of the active video, the pager's moves into the controller (the next page asked
// for from the second-to-last video), and the block and report dialogs.
class TikTokPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(TikTokController* controller READ controller CONSTANT)
    // "loading", "feed", "empty" or "failed".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(int activeIndex READ activeIndex NOTIFY changed)
    Q_PROPERTY(bool hasActive READ hasActive NOTIFY changed)
    Q_PROPERTY(QString activeTitle READ activeTitle NOTIFY changed)
    Q_PROPERTY(QString activeAuthor READ activeAuthor NOTIFY changed)
    // The author's avatar URL; empty for the default picture.
    Q_PROPERTY(QString activeAvatarUrl READ activeAvatarUrl NOTIFY changed)
    Q_PROPERTY(bool activeBlocked READ activeBlocked NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    // The open dialog: "", "block" or "report".
    Q_PROPERTY(QString dialog READ dialog NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogText READ dialogText NOTIFY dialogChanged)
    Q_PROPERTY(QStringList reportReasons READ reportReasons NOTIFY dialogChanged)

public:
    explicit TikTokPageState(QObject* parent = nullptr);
    TikTokPageState(VideoPageServices services, QObject* parent = nullptr);
    ~TikTokPageState() override;

    TikTokController* controller() const { return m_controller; }
    QString view() const;
    int activeIndex() const;
    bool hasActive() const;
    QString activeTitle() const;
    QString activeAuthor() const;
    QString activeAvatarUrl() const;
    bool activeBlocked() const;
    bool muted() const;
    QString dialog() const { return m_dialog; }
    QString dialogTitle() const;
    QString dialogText() const;
    QStringList reportReasons() const;

    void start();
    // After the page's first frame: the first page.
    Q_INVOKABLE void firstFrame();
    // A swipe brought page index more than half into view.
    Q_INVOKABLE void pageChanged(int index);
    // Where the pager must jump after the list changed under it; -1 when it stays.
    Q_INVOKABLE int jumpTarget(int pagerIndex) const;
    Q_INVOKABLE void retry();
    Q_INVOKABLE void toggleMute();

    Q_INVOKABLE void openBlockDialog();
    Q_INVOKABLE void openReportDialog();
    Q_INVOKABLE void closeDialog();
    Q_INVOKABLE void confirmBlock();
    Q_INVOKABLE void chooseReason(const QString& reason);

    // The steps behind confirmBlock and chooseReason (tests await them).
    QCoro::Task<> blockOrUnblock();
    QCoro::Task<> report(QString reason);

    void classBegin() override;
    void componentComplete() override;

signals:
    void changed();
    void dialogChanged();
    // A short bar message.
    void toast(const QString& text);

private:
    QCoro::Task<> fetchAvatar(QString username);
    void onControllerChanged();
    void setDialog(const QString& dialog);

    VideoPageServices m_services;
    QPointer<TikTokController> m_controller;
    bool m_started = false;
    QString m_dialog;
    QString m_dialogUser;
    bool m_dialogWasBlocked = false;
    // Avatar paths by author, "" while unknown or none.
    QHash<QString, QString> m_avatars;
};
