#pragma once

#include "features/tiktok/models/tiktok_video.h"
#include "features/tiktok/tiktok_video_list_model.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <qcoro/qcorotask.h>

// The short-video feed of the running app: the videos loaded so far (blocked authors dropped), the page reached,
// the server's query id, the video on screen, the sound and whether the tab is on screen. Pages through
// TikTokApi, starting over at page 1 after the last page the server named; reports each video watched without
// waiting. Every server failure is swallowed and leaves the feed as it was. Lives for the whole run and keeps its
// list across log-outs. UI thread.
class TikTokController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by AppControllers")
    Q_PROPERTY(TikTokVideoListModel* videoModel READ videoModel CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(int page READ page NOTIFY changed)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY changed)
    Q_PROPERTY(int activeIndex READ activeIndex WRITE setActiveIndex NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(bool tabVisible READ tabVisible NOTIFY changed)
    Q_PROPERTY(bool firstPageFailed READ firstPageFailed NOTIFY changed)

public:
    enum class State { loading, ready };
    Q_ENUM(State)

    explicit TikTokController(QObject* parent = nullptr);

    // Loads page 1 without a query id and replaces the list; on success the first video becomes the active one
    // and is reported. No guard: a second call runs beside the first, and the answer that comes last wins.
    QCoro::Task<> loadFirstPage();
    // Appends the next page (page 1 again, without a query id, after the last page the server named). Does
    // nothing while the first page loads or another next page does. A next page asked for before a later
    // loadFirstPage is dropped.
    QCoro::Task<> loadNextPage();
    Q_INVOKABLE void requestFirstPage();
    Q_INVOKABLE void requestNextPage();

    // Records the video on screen and notifies; reports it when the index is inside the list.
    Q_INVOKABLE void setActiveIndex(int index);
    Q_INVOKABLE void toggleMute();
    // Notifies only when the flag changed.
    void setTabVisible(bool visible);
    // Drops every video of that author, keeping the same video on screen when it stays.
    Q_INVOKABLE void removeVideosOf(const QString& username);

    TikTokVideoListModel* videoModel() { return &m_model; }
    QList<TikTokVideo> videos() const { return m_videos; }
    int count() const { return static_cast<int>(m_videos.size()); }
    State state() const { return m_state; }
    bool loading() const { return m_state == State::loading; }
    bool loadingMore() const { return m_loadingMore; }
    int page() const { return m_page; }
    int totalPages() const { return m_totalPages; }
    int activeIndex() const { return m_activeIndex; }
    QString queryId() const { return m_queryId; }
    bool muted() const { return m_muted; }
    bool tabVisible() const { return m_tabVisible; }
    // The last first page failed (the list stays as it was).
    bool firstPageFailed() const { return m_firstPageFailed; }

signals:
    void changed();

private:
    void setVideos(QList<TikTokVideo> videos);
    void reportWatched(int index);
    static QList<TikTokVideo> withoutBlocked(QList<TikTokVideo> videos);

    TikTokVideoListModel m_model;
    QList<TikTokVideo> m_videos;
    State m_state = State::loading;
    int m_page = 0;
    int m_totalPages = 0;
    int m_activeIndex = 0;
    QString m_queryId;
    bool m_loadingMore = false;
    bool m_muted = true;
    bool m_tabVisible = true;
    bool m_firstPageFailed = false;
    // Counts first-page loads, so a next page that was asked for before one is not appended to its list.
    quint64 m_generation = 0;
};
