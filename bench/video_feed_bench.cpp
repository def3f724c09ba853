// The short-video feed's costs: swiping through cached clips (live engines, memory, swipe to playing) on real
// libmpv, and publishing a large clip (memory while it streams from disk).
#include "core/storage/app_prefs.h"
#include "features/media/video_engines.h"
#include "features/tiktok/tiktok_api.h"
#include "features/tiktok/video_feed_page_state.h"

#include "support/account_fixture.h"
#include "support/process_probe.h"
#include "support/media_fixtures.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>

namespace {

// Thirty pages swiped one after another, as the feed's pager does: the new page active, the one before it kept
// (half in view while it leaves), the one before that discarded.
void BM_SwipeThirtyCachedClips(benchmark::State& state)
{
    if (!MediaFixtures::ffmpegInstalled()) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    QTemporaryDir dir;
    std::map<QString, QString> cache;
    QStringList urls;
    for (int i = 0; i < 30; ++i) {
        const QString clip =
            MediaFixtures::makeClip(dir.path(), QStringLiteral("clip%1.mp4").arg(i), 3.0, 360, 640, true);
        // The URL only serves as the key under which prepareVideoPlayback finds the clip on disk.
        const QString url = QStringLiteral("http://127.0.0.9:9/tiktok/%1.mp4").arg(i);
        cache[url] = clip;
        urls << url;
    }
    // Both counters are captured by reference in the services below, so they are declared before
    // them and outlive every page made in the loop.
    int live = 0;
    int mostLive = 0;
    VideoPageServices services;
    services.prepareVideoPlayback = [&cache](QString url) -> std::optional<QString> { return cache[url]; };
    services.createEngine = [&live, &mostLive](QString file, QString url, bool loop,
                                               double volume) -> QCoro::Task<std::unique_ptr<VideoEngine>> {
        std::unique_ptr<VideoEngine> engine = co_await VideoEngines::create(file, url, loop, volume);
        // An engine counts from the end of its creation until its destroyed signal, so mostLive is
        // the highest number that existed at the same time.
        mostLive = std::max(mostLive, ++live);
        QObject::connect(engine.get(), &QObject::destroyed, [&live] { --live; });
        co_return engine;
    };

    for (auto _ : state) {
        std::deque<std::unique_ptr<VideoFeedPageState>> pages;
        QList<double> swipeMs;
        qint64 afterThird = 0;
        qint64 afterLast = 0;
        mostLive = 0;
        for (int i = 0; i < urls.size(); ++i) {
            // The clock starts before the old page is deactivated, so a swipe's time also includes
            // building the new page and discarding the oldest.
            QElapsedTimer swipe;
            swipe.start();
            if (!pages.empty())
                pages.back()->setActive(false);
            auto page = std::make_unique<VideoFeedPageState>(services);
            page->setVideoUrl(urls[i]);
            page->setActive(true);
            page->start();
            // The raw pointer stays valid after the move: the deque owns the same object, and
            // pop_front() takes the oldest page, not this one.
            VideoFeedPageState* shown = page.get();
            pages.push_back(std::move(page));
            // At most two pages stay. At i = 2 the deque holds pages 0, 1 and 2 for a moment, then
            // page 0 goes and 1 and 2 remain.
            if (pages.size() > 2)
                pages.pop_front();
            // ready() is asked first, so engine() is not dereferenced before the page has one. The
            // wait ends after 10 s at the latest, and the elapsed time is recorded either way.
            pumpUntil([shown] { return shown->ready() && shown->engine()->isPlaying(); }, 10'000);
            swipeMs << double(swipe.elapsed());
            // The third swipe is the first to discard a page, so from here on the number of pages
            // is steady and the difference to the last reading is what 27 more swipes add.
            if (i == 2)
                afterThird = residentBytes();
        }
        afterLast = residentBytes();
        pages.clear();
        // The engines' destroyed handlers write to live, so the teardown is given time to finish
        // before the pass ends.
        pumpUntil([&live] { return live == 0; }, 5000);
        std::sort(swipeMs.begin(), swipeMs.end());
        // With 30 sorted values this is index 15, the upper of the two middle ones.
        state.counters["median_swipe_ms"] = swipeMs[swipeMs.size() / 2];
        state.counters["max_swipe_ms"] = swipeMs.last();
        state.counters["most_live_engines"] = mostLive;
        state.counters["rss_30th_minus_3rd_MB"] = double(afterLast - afterThird) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_SwipeThirtyCachedClips)->Iterations(1)->Unit(benchmark::kSecond);

// Takes an upload and throws its bytes away, so only the client's memory is measured.
class DiscardServer : public QObject {
public:
    DiscardServer()
    {
        // No port is given, so the system picks a free one; port() tells which.
        m_server.listen(QHostAddress(QStringLiteral("127.0.0.31")));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                auto head = std::make_shared<QByteArray>();
                // Per connection, -1 means the head is still incomplete, zero or more is the
                // number of body bytes still to come, and -2 means the answer was sent. The
                // handler's captures keep both values alive as long as the connection exists.
                auto left = std::make_shared<qint64>(-1);
                connect(socket, &QTcpSocket::readyRead, socket, [socket, head, left] {
                    while (socket->bytesAvailable() > 0) {
                        if (*left < 0) {
                            head->append(socket->read(4096));
                            // The read that completes the head may already carry body bytes, and
                            // these are subtracted from the length. With 4096 bytes read, the
                            // blank line at 296 and a length of 10000, 4096 - 296 - 4 = 3796 have
                            // arrived and 6204 are left.
                            const qsizetype end = head->indexOf("\r\n\r\n");
                            if (end < 0)
                                continue;
                            // Header names may come in any case, hence the lowered copy; 15 is the
                            // length of "content-length:".
                            const qsizetype at = head->toLower().indexOf("content-length:");
                            const qint64 length =
                                head->mid(at + 15, head->indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                            *left = length - (head->size() - end - 4);
                        } else {
                            *left -= socket->read(1 << 20).size();
                        }
                    }
                    // Tested after the reading loop, so a body that arrived entirely with the head
                    // is answered too. Setting -2 afterwards keeps the answer from being sent
                    // twice.
                    if (*left == 0) {
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 15\r\n"
                                      "Connection: close\r\n\r\n{\"publish\":\"1\"}");
                        socket->disconnectFromHost();
                        *left = -2;
                    }
                });
            }
        });
    }
    QString host() const { return m_server.serverAddress().toString(); }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};

void BM_PublishFiveHundredMegabytes(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("big.mp4"));
    {
        // The inner scope closes the file, and so flushes it, before the upload reads it. It is
        // written in blocks of 1 MiB, so preparing it never needs 500 MiB of memory.
        QFile file(video);
        file.open(QIODevice::WriteOnly);
        const QByteArray block(1 << 20, 'v');
        for (int i = 0; i < 500; ++i)
            file.write(block);
    }
    DiscardServer server;
    AccountFixture account;
    account.setAccount(QStringLiteral("bench"));
    // The port is known only once the server listens, so the port and the host are set here,
    // before the first publish.
    qputenv("MARLOWFEN_PLUGIN_PORT", QByteArray::number(server.port()));
    runVoidTask(AppPrefs::setServerHost(server.host()));

    for (auto _ : state) {
        const qint64 before = residentBytes();
        // Starting at the baseline keeps the reported rise from going below zero.
        qint64 peak = before;
        bool done = false;
        QString failure;
        VideoPublication publication;
        publication.fileName = QStringLiteral("big.mp4");
        publication.filePath = video;
        publication.categoryCode = QStringLiteral("1");
        // The lambda captures nothing because the closure is gone once this statement ends, while
        // the coroutine may still be suspended. Its parameters live in the coroutine's frame
        // instead, and the locals behind the pointers must outlive the upload.
        [](VideoPublication p, qint64* peak, bool* done, QString* failure) -> QCoro::Task<> {
            try {
                // Memory is sampled at each progress report, so the peak is the highest of those
                // readings; a spike between two reports does not show.
                co_await TikTokApi::instance().publishVideo(
                    std::move(p), [peak](double) { *peak = std::max(*peak, residentBytes()); });
            } catch (const std::exception& e) {
                *failure = QString::fromUtf8(e.what());
            }
            *done = true;
        }(publication, &peak, &done, &failure);
        // The server's handlers run on this thread as well, so this pumping is what lets it take
        // the bytes. The limit is ten minutes.
        pumpUntil([&done] { return done; }, 600'000);
        if (!failure.isEmpty())
            state.SkipWithError(failure.toStdString().c_str());
        // A client that held the whole file in memory would show a rise of about 500 here.
        state.counters["rss_rise_MB"] = double(peak - before) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_PublishFiveHundredMegabytes)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
