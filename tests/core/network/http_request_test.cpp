#include "core/network/http_request.h"

#include "core/config/app_config.h"

#include "support/fake_clock.h"
#include "support/standin_server.h"
#include "support/wait_until.h"

#include <QBuffer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Serves both as the request's receive limit and as the measure by which the steps move the clock,
// so the two cannot drift apart.
constexpr qint64 kReceiveMs = 60'000;

// Shared by the test, the sent callback and the coroutine, so a request that ends after the test
// has returned early still writes to live memory.
struct Outcome {
    std::optional<HttpRequest::Result> result;
    std::optional<TransportError> failure;
    bool sent = false;
    bool done = false;
};

struct HttpRequestTest : ::testing::Test {
    FakeClock clock;
    StandinServer server;
    QBuffer sink;

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        sink.open(QIODevice::WriteOnly);
    }

    std::shared_ptr<Outcome> start(const QString& host)
    {
        auto out = std::make_shared<Outcome>();
        HttpRequest::Call call;
        call.request = QNetworkRequest(QUrl(QStringLiteral("http://%1:%2/f").arg(host).arg(AppConfig::filesPort())));
        call.limits = {15'000, std::nullopt, kReceiveMs};
        call.sink = &sink;
        call.sent = [out] { out->sent = true; };
        // The lambda captures nothing and takes its data as parameters: a coroutine keeps copies
        // of those in its frame, while captures would die with this temporary lambda at its first
        // suspension.
        [](std::shared_ptr<Outcome> o, HttpRequest::Call c) -> QCoro::Task<> {
            try {
                o->result = co_await HttpRequest::send(nullptr, std::move(c));
            } catch (const TransportError& e) {
                o->failure = e;
            }
            // Set after result or failure, so whoever sees done may read them.
            o->done = true;
        }(out, std::move(call));
        return out;
    }
};

} // namespace

// Every way a download ends, against the stand-in; the status decides before a byte is written.
TEST_F(HttpRequestTest, FailureKindsOfOneRequest)
{
    using Kind = TransportError::Kind;
    const QByteArray body(1000, 'b');
    struct Case {
        const char* name;
        std::optional<StandinReply> reply; // none: nobody listens
        // Moves the stand-in and the clock once the request is under way.
        std::function<void(HttpRequestTest&, const Outcome&)> drive;
        std::optional<Kind> kind; // none: success
        int status;
        // Bytes expected in the sink, and on success also the received count; -1 leaves the size
        // unchecked.
        qint64 written;
    };
    // At 59,999 ms of silence the request must still be open; the last millisecond reaches the
    // limit. Events run in between so that an early timeout would show.
    const auto timesOutAfterSilence = [](HttpRequestTest& t, const Outcome& out) {
        t.clock.advance(kReceiveMs - 1);
        QCoreApplication::processEvents();
        EXPECT_FALSE(out.done);
        t.clock.advance(1);
    };
    const auto nothing = [](HttpRequestTest&, const Outcome&) {};
    const std::vector<Case> cases = {
        {"refused connection", std::nullopt, nothing, Kind::ConnectionError, 0, 0},
        {"stall before headers", StandinReply::stall(), timesOutAfterSilence, Kind::ReceiveTimeout, 0, 0},
        {"stall mid-body", StandinReply::held(body, 100),
         [&](HttpRequestTest& t, const Outcome& out) {
             // The first 100 bytes must be in the sink before the clock moves, or their late
             // arrival would disturb the measured silence.
             ASSERT_TRUE(waitUntil([&] { return t.sink.size() == 100; }));
             timesOutAfterSilence(t, out);
         },
         Kind::ReceiveTimeout, 0, 100},
        {"close mid-body", StandinReply::truncated(body, 100), nothing, Kind::Unknown, 0, -1},
        {"4xx with a 50 MB body", StandinReply::withStatus(404, QByteArray(50 * 1024 * 1024, 'e')), nothing,
         Kind::BadResponse, 404, 0},
        {"5xx", StandinReply::withStatus(503, "busy"), nothing, Kind::BadResponse, 503, 0},
        {"slow but steady body", StandinReply::held(body, 100),
         [](HttpRequestTest& t, const Outcome&) {
             // Nine rounds of 54,000 ms make 486,000 ms, far beyond the limit, yet the request
             // succeeds because no single pause reaches 60,000 ms.
             for (qint64 have = 100; have < 1000; have += 100) {
                 ASSERT_TRUE(waitUntil([&] { return t.sink.size() == have; }));
                 t.clock.advance(kReceiveMs * 9 / 10);
                 t.server.sendMore(100);
             }
         },
         std::nullopt, 200, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.buffer().clear();
        // Clearing the array does not move the write position, which would otherwise stay where
        // the last row ended.
        sink.seek(0);
        server.closeConnections();
        if (c.reply)
            server.on("/f", [reply = *c.reply](const StandinRequest&) { return reply; });
        const auto out = start(c.reply ? server.host() : StandinServer::freshLoopbackHost());
        if (c.reply) {
            ASSERT_TRUE(waitUntil([&] { return out->sent || out->done; }));
        }
        c.drive(*this, *out);
        ASSERT_TRUE(waitUntil([&] { return out->done; }));
        if (c.kind) {
            ASSERT_TRUE(out->failure) << "no failure";
            EXPECT_EQ(out->failure->kindName(), TransportError::kindName(*c.kind));
            EXPECT_EQ(out->failure->status(), c.status);
        } else {
            ASSERT_TRUE(out->result) << (out->failure ? out->failure->what() : "");
            EXPECT_EQ(out->result->status, c.status);
            EXPECT_EQ(out->result->received, c.written);
        }
        if (c.written >= 0) {
            EXPECT_EQ(sink.size(), c.written);
        }
    }
}
