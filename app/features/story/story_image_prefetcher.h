#pragma once

#include "features/story/models/story_item.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

struct StoryPrefetchDeps {
    // Empty: the disk image cache's prefetchImage.
    std::function<QCoro::Task<>(QString url)> fetch;
    // Empty: the app-wide NetworkMonitor's flag.
    std::function<bool()> online;
};

// Warms the disk image cache with the first photos of a freshly loaded story list, only while online and one run
// at a time. UI thread.
class StoryImagePrefetcher : public QObject {
    Q_OBJECT

public:
    static constexpr int kStories = 10;
    static constexpr int kPhotosEach = 2;
    static constexpr int kWorkers = 3;

    static StoryImagePrefetcher& instance();
    explicit StoryImagePrefetcher(StoryPrefetchDeps deps = {}, QObject* parent = nullptr);

    // Nothing while a run goes on, for an empty list or offline. Never raises.
    QCoro::Task<> prefetch(QList<StoryItem> stories);
    bool running() const { return m_running; }

    // The addresses a run fetches: of the first 10 stories the stored ones, each one's first 2 photos, trimmed,
    // "blob:" and empty entries skipped, server paths under the images address of host.
    static QStringList urlsOf(const QList<StoryItem>& stories, const QString& host);

private:
    static QCoro::Task<> work(std::function<QCoro::Task<>(QString)> fetch, std::shared_ptr<QStringList> queue);

    StoryPrefetchDeps m_deps;
    bool m_running = false;
};
