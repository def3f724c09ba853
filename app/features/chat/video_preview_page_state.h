#pragma once

#include "features/media/video_engine.h"
#include "features/tiktok/video_page_services.h"

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

// A chat video full screen: the cached copy when there is one (a copy that fails to open is discarded and the
// address tried once), else the address; paused and playing by tap; the engine released with the page.
class VideoPreviewPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(VideoEngine* engine READ engine NOTIFY engineChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY engineChanged)

public:
    explicit VideoPreviewPageState(QObject* parent = nullptr);
    VideoPreviewPageState(VideoPageServices services, QString url, QObject* parent = nullptr);
    ~VideoPreviewPageState() override;

    QString url() const { return m_url; }
    void setUrl(const QString& url);
    VideoEngine* engine() const { return m_engine.get(); }
    bool ready() const { return m_ready; }

    void start();
    QCoro::Task<> prepare();
    Q_INVOKABLE void togglePlay();

    void classBegin() override;
    void componentComplete() override;

signals:
    void urlChanged();
    void engineChanged();
    void toast(const QString& text);

private:
    struct DisposeLater {
        void operator()(VideoEngine* engine) const;
    };
    using EnginePtr = std::unique_ptr<VideoEngine, DisposeLater>;

    QCoro::Task<> open(QString file);
    void dropEngine();

    VideoPageServices m_services;
    QString m_url;
    bool m_started = false;
    bool m_complete = false;
    bool m_ready = false;
    EnginePtr m_engine;
};
