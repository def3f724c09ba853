#pragma once

#include "features/lecture/models/lecture_item.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// What the lecture dialog hands back on OK: a library lecture (item) or a local video (path and trimmed title),
// with the expiry time in epoch ms (0: never expires).
struct LectureResult {
    QString path;
    QString title;
    qint64 limitTime = 0;
    std::optional<LectureItem> item;
};

// The longest video a chat message or a lecture takes.
inline constexpr qint64 kMaxChatVideoMs = 1'800'000;

using VideoDurationProbe = std::function<QCoro::Task<qint64>(QString path)>;

// Whether the video at path runs longer than kMaxChatVideoMs. The desktop's file dialog cannot hold a pick to a
// length, so the file itself is asked; a length the probe cannot read passes (the send reads the video again).
QCoro::Task<bool> chatVideoTooLong(VideoDurationProbe probe, QString path);

// What the dialog reaches: the library's sync with the server, the stored lectures and the length of a video.
struct LectureDialogServices {
    std::function<QCoro::Task<QList<LectureItem>>()> syncFromWeb;
    std::function<QCoro::Task<QList<LectureItem>>()> storedLectures;
    VideoDurationProbe videoDurationMs;

    static LectureDialogServices forApp();
};

// The lecture dialog: the library tab (the server's lectures, else the stored ones) and the local tab (a picked
// video and a title), and the validity span below both. OK decides by the tab that is showing.
class LectureDialogState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // Rows: videoId, videoName, thumbUrl, duration, selected.
    Q_PROPERTY(QVariantList lectures READ lectureRows NOTIFY changed)
    Q_PROPERTY(QString videoPath READ videoPath NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(int days READ days WRITE setDays NOTIFY changed)
    Q_PROPERTY(int hours READ hours WRITE setHours NOTIFY changed)
    Q_PROPERTY(int minutes READ minutes WRITE setMinutes NOTIFY changed)
    Q_PROPERTY(QString pickText READ pickText NOTIFY changed)
    Q_PROPERTY(QString noteText READ noteText NOTIFY changed)

public:
    static constexpr int kLibraryTab = 0;
    static constexpr int kLocalTab = 1;

    explicit LectureDialogState(QObject* parent = nullptr);
    LectureDialogState(LectureDialogServices services, QObject* parent = nullptr);

    int tab() const { return m_tab; }
    void setTab(int tab);
    bool loading() const { return m_loading; }
    const QList<LectureItem>& lectures() const { return m_lectures; }
    QVariantList lectureRows() const;
    const std::optional<LectureItem>& selected() const { return m_selected; }
    QString videoPath() const { return m_videoPath; }
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    int days() const { return m_days; }
    void setDays(int days);
    int hours() const { return m_hours; }
    void setHours(int hours);
    int minutes() const { return m_minutes; }
    void setMinutes(int minutes);
    QString pickText() const;
    QString noteText() const;

    // The expiry time for a span from now: 0 for an empty span.
    static qint64 limitTimeMs(int days, int hours, int minutes, qint64 nowMs);

    // Loads the library list (the server's, else the stored one); started with the dialog.
    QCoro::Task<> loadServerList();
    Q_INVOKABLE void select(const QString& videoId);
    // The platform's video picker; a cancelled pick or one over the length limit keeps the previous video.
    Q_INVOKABLE void pickVideo();
    QCoro::Task<> pickVideoFile();
    // OK: true with a result ready (then `accepted`), else false after the snack bar's text went out.
    Q_INVOKABLE bool confirm();
    const std::optional<LectureResult>& result() const { return m_result; }

    void classBegin() override;
    void componentComplete() override;

signals:
    void changed();
    void snack(const QString& text);
    void accepted();

private:
    void start();

    LectureDialogServices m_services;
    bool m_started = false;
    int m_tab = kLibraryTab;
    bool m_loading = true;
    QList<LectureItem> m_lectures;
    std::optional<LectureItem> m_selected;
    QString m_videoPath;
    QString m_title;
    int m_days = 0;
    int m_hours = 0;
    int m_minutes = 0;
    std::optional<LectureResult> m_result;
};
