#pragma once

#include "features/tiktok/video_page_services.h"

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>

#include <optional>

#include <qcoro/qcorotask.h>

// The publish page: the picked video (at most 300 s) with its cover, title, category and visibility, and one
// publication at a time with its progress. Every failure ends in a toast and keeps the page's choices.
class TikTokPublishPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString videoPath READ videoPath NOTIFY changed)
    Q_PROPERTY(QString videoName READ videoName NOTIFY changed)
    // The name, or the path when it has none; empty before a pick.
    Q_PROPERTY(QString pickedText READ pickedText NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(QString coverPath READ coverPath NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
    Q_PROPERTY(bool publishing READ publishing NOTIFY changed)
    // Maps of code and label ("中文（English）").
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    Q_PROPERTY(bool loadingCategories READ loadingCategories NOTIFY changed)
    Q_PROPERTY(QString categoryHint READ categoryHint NOTIFY changed)
    Q_PROPERTY(int categoryIndex READ categoryIndex WRITE setCategoryIndex NOTIFY changed)
    Q_PROPERTY(int visibility READ visibility WRITE setVisibility NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)

public:
    static constexpr qint64 kMaxVideoMs = 300'000;
    static constexpr int kMaxTitleLength = 30;

    explicit TikTokPublishPageState(QObject* parent = nullptr);
    TikTokPublishPageState(VideoPageServices services, QObject* parent = nullptr);

    QString videoPath() const { return m_videoPath.value_or(QString()); }
    QString videoName() const { return m_videoName.value_or(QString()); }
    QString pickedText() const;
    QString hint() const;
    QString coverPath() const { return m_coverPath.value_or(QString()); }
    double progress() const { return m_progress; }
    QString percentText() const;
    bool publishing() const { return m_publishing; }
    QVariantList categories() const;
    bool loadingCategories() const { return m_loadingCategories; }
    QString categoryHint() const;
    int categoryIndex() const { return m_categoryIndex; }
    void setCategoryIndex(int index);
    int visibility() const { return m_visibility; }
    void setVisibility(int visibility);
    QString title() const { return m_title; }
    void setTitle(const QString& title);

    void start();
    Q_INVOKABLE void pickVideo();
    Q_INVOKABLE void publish();

    // The steps behind the above (tests await them).
    QCoro::Task<> loadCategories();
    QCoro::Task<> pick();
    QCoro::Task<> upload();

    // The text after the last "/" or "\".
    static QString nameOf(const QString& path);
    // progress × 100, rounded, within 0..100, then "%".
    static QString percentOf(double progress);

    void classBegin() override;
    void componentComplete() override;

signals:
    void changed();
    void toast(const QString& text);
    // After an upload that ended without error: the page closes with true.
    void closed(bool published);

private:
    VideoPageServices m_services;
    bool m_started = false;
    std::optional<QString> m_videoPath;
    std::optional<QString> m_videoName;
    std::optional<QString> m_coverPath;
    double m_progress = 0;
    QList<VideoType> m_categories;
    bool m_loadingCategories = true;
    int m_categoryIndex = -1;
    bool m_publishing = false;
    int m_visibility = 0;
    QString m_title;
    // Counts picks, so a cover that arrives after a newer pick is dropped.
    quint64 m_pickGeneration = 0;
};
