#pragma once

#include "features/tiktok/models/tiktok_video.h"
#include "features/tiktok/video_page_services.h"
#include "models/user.h"

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>

#include <optional>

#include <qcoro/qcorotask.h>

// "My Videos": the member's works, avatar, name and counters, loaded when the page opens, on pull-to-refresh and
// after a publication; the add button opens publishing up to level 14.
class VideoManagePageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Maps of id, username, title, imgUrl and videoUrl, in the server's order.
    Q_PROPERTY(QVariantList works READ works NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // "loading", "empty" or "grid".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    // The error text, else "No works".
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString likesText READ likesText NOTIFY changed)
    Q_PROPERTY(QString followingText READ followingText NOTIFY changed)
    Q_PROPERTY(QString followersText READ followersText NOTIFY changed)

public:
    static constexpr qint64 kHighestPublishingLevel = 14;

    explicit VideoManagePageState(QObject* parent = nullptr);
    VideoManagePageState(VideoPageServices services, QObject* parent = nullptr);

    QVariantList works() const;
    QList<TikTokVideo> workList() const { return m_works; }
    bool loading() const { return m_loading; }
    QString view() const;
    QString emptyText() const;
    QString avatarUrl() const;
    QString name() const;
    QString likesText() const { return formatCount(m_likes); }
    QString followingText() const { return formatCount(m_following); }
    QString followersText() const { return formatCount(m_followers); }
    QString errorText() const { return m_errorText.value_or(QString()); }

    void start();
    Q_INVOKABLE void refresh();
    // The add button: true when the publish page opens, else the level toast.
    Q_INVOKABLE bool addTapped();
    // The publish page closed; a publication loads again.
    Q_INVOKABLE void publishClosed(bool published);

    QCoro::Task<> load();

    // 999, 1.0K, 12.3W, 1.50M.
    static QString formatCount(qint64 value);

    void classBegin() override;
    void componentComplete() override;

signals:
    void changed();
    void toast(const QString& text);

private:
    VideoPageServices m_services;
    bool m_started = false;
    QList<TikTokVideo> m_works;
    bool m_loading = false;
    std::optional<QString> m_errorText;
    std::optional<User> m_record;
    qint64 m_likes = 0;
    qint64 m_following = 0;
    qint64 m_followers = 0;
};
