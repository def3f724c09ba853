#include "features/chat/chat_api.h"
#include "core/network/api_exception.h"
#include "core/network/network_monitor.h"
#include "core/network/network_probe_io.h"
#include "core/platform/plugin_registry.h"
#include "core/network/transport_error.h"
#include "core/l10n/app_strings.h"

#include "chat_test_account.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/standin_server.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>

namespace {

// A DNS that knows no host.
class EmptyResolver final : public HostResolver {
public:
    int lookup(const QString&, std::function<void(const QList<QHostAddress>&)> done) override
    {
        // The answer is given inside the call, before the id is returned, so a caller sees its
        // callback run while lookup is still on the stack.
        done({});
        return 1;
    }
    void abort(int) override {}
};

// Milliseconds since the epoch at which the clock of each test starts. Arrival times are stored
// relative to it, so a first attempt arrives at 0 and one after a pause of 1000 at 1000.
constexpr qint64 kStart = 1'700'000'000'000;

// How a finished task ended. While done is false both other fields are empty; afterwards either
// value or error is set, so a test checks error before it reads value.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

class ChatApiUploadTest : public ::testing::Test {
protected:
    FakeClock clock{kStart};
    StandinServer server;
    QTemporaryDir dir;
    QList<qint64> arrivals; // clock time of each request to "upload"

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that is not listening.
        ASSERT_TRUE(server.isListening());
        useChatAccount(QStringLiteral("alice"));
        ASSERT_TRUE(runVoidTask(AppPrefs::setServerHost(server.host())));
        // The lambda does not look at the path, so a request to another servlet would be noted as
        // well. The time is read from the fake clock when the server reports the request.
        QObject::connect(&server, &StandinServer::requestReceived, &server,
                         [this](const StandinRequest&) { arrivals << clock.nowMs() - kStart; });
    }
    // TearDown also runs after a failed assertion. Without it a test that went offline would leave
    // its resolver in the registry and the shared monitor offline for the tests after it.
    void TearDown() override { setOnline(true); }

    // The app's network monitor after a probe whose look-up finds the host, or nothing.
    static void setOnline(bool online)
    {
        // Going online takes the override out rather than registering another resolver, so nothing
        // of the test stays in the registry.
        if (online)
            PluginRegistry::remove<HostResolver>();
        else
            PluginRegistry::set<HostResolver>(std::make_shared<EmptyResolver>());
        // The refresh makes the monitor probe again with the resolver just chosen. A mismatch ends
        // this helper alone: the calling test is marked as failed but goes on.
        ASSERT_EQ(runTask(NetworkMonitor::instance()->refresh(true)), online);
    }

    // Writes the bytes to the test's temporary folder and returns the full path. The QFile is
    // closed when the function ends, so the data is on disk before the caller uses the path. A
    // second call with the same name replaces the content.
    QString file(const QString& name, const QByteArray& data = "bytes")
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return f.fileName();
    }

    template <typename T>
    static std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task)
    {
        auto out = std::make_shared<Outcome<T>>();
        // The lambda captures nothing and takes the outcome and the task as parameters. Parameters
        // are moved into the coroutine frame, while captures would stay in the temporary lambda
        // object and be gone once the task resumes after this statement.
        [](std::shared_ptr<Outcome<T>> o, QCoro::Task<T> t) -> QCoro::Task<> {
            try {
                o->value = co_await std::move(t);
            } catch (...) {
                // Kept as an exception_ptr so that the test can rethrow it and catch it by its
                // real type.
                o->error = std::current_exception();
            }
            // Set last, after the value or the error is stored, so whoever sees done can read the
            // result.
            o->done = true;
        }(out, std::move(task));
        return out;
    }

    // Moves the clock on by ms once the task armed a wait due then (or ended).
    template <typename T>
    void advanceWhenArmed(const Outcome<T>& out, qint64 ms)
    {
        // A pause counts as armed when a timer is due exactly ms from now. Moving the clock
        // earlier would let the task arm its pause from the later time, and the arrival times
        // would shift. A pause of another length is not found, so the wait runs out and the test
        // fails.
        ASSERT_TRUE(waitUntil([&] { return out.done || clock.hasTimerDueAt(clock.nowMs() + ms); }));
        // A task that ended early leaves the clock alone, so pauses that remain in the list have
        // no effect.
        if (!out.done)
            clock.advance(ms);
    }

    // Runs the task to its end; the clock moves only for the pauses between attempts, each once it is armed.
    template <typename T>
    Outcome<T> drive(QCoro::Task<T> task, std::initializer_list<qint64> pauses = {})
    {
        const auto out = start(std::move(task));
        // With pauses {1000, 2000} the clock stands at 1000 after the first wait and at 3000 after
        // the second, counted from the start of the task.
        for (const qint64 ms : pauses)
            advanceWhenArmed(*out, ms);
        // EXPECT is used because an ASSERT cannot leave a function that returns a value. The same
        // holds in driveInSteps.
        EXPECT_TRUE(waitUntil([&] { return out->done; }));
        return *out;
    }

    // Runs the task to its end, moving the clock on in steps while it runs. Only for a wait the test cannot see
    // armed: the answer's time limit replaces the sending one when the client hears that its request went out.
    template <typename T>
    Outcome<T> driveInSteps(QCoro::Task<T> task, qint64 stepMs)
    {
        // The loop below ends after 4000 steps at the latest. With 3 real milliseconds in each
        // step that is roughly 12 seconds, and with a stepMs of 1000 it covers 4000 seconds on the
        // fake clock.
        const auto out = start(std::move(task));
        // Each step lets the sockets work for a few real milliseconds, then moves the clock on.
        for (int i = 0; i < 4000 && !out->done; ++i) {
            QEventLoop loop;
            // This is a real Qt timer and does not depend on the fake clock, so the nested loop
            // ends even while that clock stands still.
            QTimer::singleShot(3, &loop, &QEventLoop::quit);
            loop.exec();
            if (!out->done)
                clock.advance(stepMs);
        }
        EXPECT_TRUE(out->done);
        return *out;
    }

    // Needs a non-null pointer, since rethrowing a null one is undefined. The tests keep to this
    // by asserting the error first, or by calling it in the message of an ASSERT_FALSE, which
    // gtest builds only on failure.
    static QString errorOf(std::exception_ptr e)
    {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            return QString::fromUtf8(ex.what());
        }
    }
};

} // namespace

TEST_F(ChatApiUploadTest, PictureUploadSendsTheMultipartForm)
{
    server.onServlet("upload", [](const StandinRequest&) {
        return StandinReply::json(R"({"result": true, "content": "/a.jpg", "duration": "7"})");
    });
    const QString path = file("p.jpg", "JPEGDATA");
    const Outcome<QString> out = drive(ChatApi::instance().uploadMedia(path, "n.jpg", "img"));
    ASSERT_FALSE(out.error) << errorOf(out.error).toStdString();
    ASSERT_TRUE(out.value);
    EXPECT_EQ(*out.value, "/a.jpg"); // only voice bodies carry the duration

    const StandinRequest req = server.lastRequest();
    EXPECT_EQ(req.method, "POST");
    // Fatal on purpose: the checks below index the parts and would read past the end if one were
    // missing.
    ASSERT_EQ(req.parts.size(), 3);
    EXPECT_EQ(req.parts[0].name, "username");
    EXPECT_EQ(req.parts[0].data, "alice");
    EXPECT_EQ(req.parts[1].name, "type");
    EXPECT_EQ(req.parts[1].data, "img");
    // The file's part is named after the upload type, "img", and its filename is the second
    // argument, "n.jpg", not the name on disk, "p.jpg".
    EXPECT_EQ(req.parts[2].name, "img");
    EXPECT_EQ(req.parts[2].filename, "n.jpg");
    EXPECT_EQ(req.parts[2].contentType, "image/jpeg");
    EXPECT_EQ(req.parts[2].data, "JPEGDATA");
}

TEST_F(ChatApiUploadTest, VoiceBodyCarriesTheEchoedSeconds)
{
    struct Case {
        QByteArray answer;
        QString body;
    };
    // The first case has the result as a string and the duration as a number; both are accepted
    // and give "/a.m4a§7". In the second the duration is empty, and then the separator is left out
    // too.
    const Case cases[] = {
        {R"({"result": "true", "content": "/a.m4a", "duration": 7})", QStringLiteral("/a.m4a§7")},
        {R"({"result": true, "content": "/a.m4a", "duration": ""})", QStringLiteral("/a.m4a")},
    };
    const QString path = file("v.m4a");
    for (const Case& c : cases) {
        server.onServlet("upload", [c](const StandinRequest&) { return StandinReply::json(c.answer); });
        // Both rounds send "7", yet the second body carries no seconds. The body is thus built
        // from the duration in the answer, not from the one sent.
        const Outcome<QString> out = drive(ChatApi::instance().uploadMedia(path, "v.m4a", "voice", "7"));
        ASSERT_FALSE(out.error) << errorOf(out.error).toStdString();
        ASSERT_TRUE(out.value);
        EXPECT_EQ(*out.value, c.body);
        const StandinRequest req = server.lastRequest();
        ASSERT_NE(req.part("duration"), nullptr);
        EXPECT_EQ(req.part("duration")->data, "7");
        ASSERT_NE(req.part("voice"), nullptr);
        EXPECT_EQ(req.part("voice")->contentType, "audio/m4a");
    }
}

TEST_F(ChatApiUploadTest, VideoUploadSendsThumbnailThenVideo)
{
    server.onServlet("upload", [](const StandinRequest&) {
        return StandinReply::json(R"({"result":true,"video_path":"/v.mp4","img_path":"/v.jpg","duration":"00:09"})");
    });
    // The empty first argument is the duration, which shows up below as an empty form field. The
    // "00:09" in the result comes from the answer.
    const Outcome<VideoUploadResult> out =
        drive(ChatApi::instance().uploadVideo("", "x", file("t.jpg", "THUMB"), file("v.mp4", "VIDEO")));
    ASSERT_FALSE(out.error) << errorOf(out.error).toStdString();
    ASSERT_TRUE(out.value);
    // Key and value are joined by ≫ and the pairs by ∯, in the order video, picture, duration.
    EXPECT_EQ(out.value->toMsgString(), QStringLiteral("video_path≫/v.mp4∯img_path≫/v.jpg∯duration≫00:09"));

    const StandinRequest req = server.lastRequest();
    ASSERT_EQ(req.parts.size(), 5);
    EXPECT_EQ(req.parts[1].data, "video");
    EXPECT_EQ(req.parts[2].name, "duration"); // sent also when empty
    EXPECT_EQ(req.parts[2].data, "");
    // Thumbnail and video share the part name "video", so order and filename tell them apart: the
    // base name "x" becomes "x.jpg" for the first and "x.mp4" for the second.
    EXPECT_EQ(req.parts[3].name, "video");
    EXPECT_EQ(req.parts[3].filename, "x.jpg");
    EXPECT_EQ(req.parts[3].data, "THUMB");
    EXPECT_EQ(req.parts[4].name, "video");
    EXPECT_EQ(req.parts[4].filename, "x.mp4");
    EXPECT_EQ(req.parts[4].contentType, "video/mp4");
}

TEST_F(ChatApiUploadTest, ClientErrorEndsAfterTheFirstAttempt)
{
    server.onServlet("upload", [](const StandinRequest&) { return StandinReply::withStatus(413); });
    // No pauses are listed. If the upload armed a retry, the clock would never reach it and drive
    // would fail waiting for the end.
    const Outcome<QString> out = drive(ChatApi::instance().uploadMedia(file("p.jpg"), "n.jpg", "img"));
    ASSERT_TRUE(out.error);
    EXPECT_EQ(server.requestsTo("/plugins/SkelbyPlugin/upload").size(), 1);
    // The error is rethrown to reach its typed fields. A 413 arrives as the TransportError itself,
    // whereas used-up retries arrive wrapped in an ApiException, as the next test shows. Any other
    // type would leave the test body, which gtest reports as a failure.
    try {
        std::rethrow_exception(out.error);
    } catch (const TransportError& e) {
        EXPECT_EQ(e.status(), 413);
        EXPECT_EQ(e.kind(), TransportError::Kind::BadResponse);
    }
}

TEST_F(ChatApiUploadTest, ServerErrorIsTriedThreeTimesOneAndTwoSecondsApart)
{
    server.onServlet("upload", [](const StandinRequest&) { return StandinReply::withStatus(502); });
    const Outcome<QString> out = drive(ChatApi::instance().uploadMedia(file("p.jpg"), "n.jpg", "img"), {1000, 2000});
    ASSERT_TRUE(out.error);
    // Exact times can be compared because the clock moves just for the listed pauses: 0, then 0 +
    // 1000, then 1000 + 2000.
    EXPECT_EQ(arrivals, (QList<qint64>{0, 1000, 3000}));
    try {
        std::rethrow_exception(out.error);
    } catch (const ApiException& e) {
        EXPECT_TRUE(e.message().startsWith(AppStrings::uploadNetworkFail({})));
        EXPECT_TRUE(e.message().contains("502"));
    }
}

TEST_F(ChatApiUploadTest, RecoversOnTheThirdAttempt)
{
    // The two failures differ on purpose, a 502 answer and a dropped connection, to show that both
    // lead to another attempt and that the third answer is then used normally.
    server.onServlet("upload", sequence({StandinReply::withStatus(502), StandinReply::drop(),
                                         StandinReply::json(R"({"result":true,"content":"/ok.jpg"})")}));
    const Outcome<QString> out = drive(ChatApi::instance().uploadMedia(file("p.jpg"), "n.jpg", "img"), {1000, 2000});
    ASSERT_FALSE(out.error) << errorOf(out.error).toStdString();
    ASSERT_TRUE(out.value);
    EXPECT_EQ(*out.value, "/ok.jpg");
    EXPECT_EQ(arrivals.size(), 3);
}

TEST_F(ChatApiUploadTest, OfflineSendsNothing)
{
    setOnline(false);
    const Outcome<QString> out = drive(ChatApi::instance().uploadMedia(file("p.jpg"), "n.jpg", "img"));
    ASSERT_TRUE(out.error);
    EXPECT_EQ(errorOf(out.error), AppStrings::networkUnavailable());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ChatApiUploadTest, RejectedAnswersAndVanishedFilesAreNotRetried)
{
    // In order: a refused result, a missing result, JSON that is not a map, an empty body, and
    // bytes that are not valid UTF-8. An answer that arrived whole but cannot be accepted ends the
    // upload.
    const QByteArray answers[] = {R"({"result": false})", R"({"content": "/a"})", "[1,2]", "", "\xff\xfe not utf-8"};
    for (const QByteArray& answer : answers) {
        SCOPED_TRACE(answer.toStdString());
        // Requests pile up over the rounds, so the count of 1 below holds only after clearing.
        server.clearRequests();
        server.onServlet("upload", [answer](const StandinRequest&) { return StandinReply::text(answer); });
        const Outcome<QString> out = drive(ChatApi::instance().uploadMedia(file("p.jpg"), "n.jpg", "img"));
        EXPECT_TRUE(out.error);
        EXPECT_EQ(server.requests().size(), 1);
    }
    server.clearRequests();
    // This path was never written, so the upload fails on reading the file and no request goes
    // out.
    const Outcome<QString> gone = drive(ChatApi::instance().uploadMedia(dir.filePath("gone.jpg"), "n", "img"));
    EXPECT_TRUE(gone.error);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ChatApiUploadTest, StalledServerTimesOutAndIsRetried)
{
    server.onServlet("upload", [](const StandinRequest&) { return StandinReply::stall(); });
    const Outcome<QString> out = driveInSteps(ChatApi::instance().uploadMedia(file("p.jpg"), "n.jpg", "img"), 1000);
    ASSERT_TRUE(out.error);
    // The count is compared but not the times: the clock runs on in whole seconds while the
    // sockets work, so the exact arrival of a retry is not fixed.
    EXPECT_EQ(arrivals.size(), 3);
    EXPECT_TRUE(errorOf(out.error).contains("receiveTimeout")) << errorOf(out.error).toStdString();
    server.closeConnections();
}

TEST(ChatApiDecodeTest, UploadAnswers)
{
    EXPECT_EQ(ChatApi::decodeUploadBody(R"({"result": true, "content": "/a.jpg"})")["content"], "/a.jpg");
    EXPECT_NO_THROW(ChatApi::decodeUploadBody(R"({"result": "true"})"));
    EXPECT_THROW(ChatApi::decodeUploadBody(R"({"result": "false"})"), ApiException);
    EXPECT_THROW(ChatApi::decodeUploadBody(R"({})"), ApiException);
    EXPECT_THROW(ChatApi::decodeUploadBody(""), ApiException);
    // The byte 0xC3 opens a two-byte UTF-8 sequence that "(" cannot continue, so the text itself
    // is invalid before any JSON is looked at.
    EXPECT_THROW(ChatApi::decodeUploadBody("\xc3("), std::runtime_error);
    try {
        ChatApi::decodeUploadBody(R"({"result": false, "msg": "big"})");
    } catch (const ApiException& e) {
        // The message shows the decoded map without quotes and in the order of the answer; sorted
        // keys would put msg first.
        EXPECT_EQ(e.message(), AppStrings::imageUploadFail("{result: false, msg: big}"));
    }
}

TEST(ChatApiFileNameTest, MediaFileNames)
{
    FakeClock clock(kStart);
    const QString id = QStringLiteral("1700000000000");
    // An empty user name falls back to "u", which is why passing "u" below gives the same name.
    const QString name = ChatApi::mediaFileNameFor("jpg", id, "");
    // The day is worked out in local time here as well, so the expectation holds in any time zone.
    const QString day = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000).toString("yyyyMMdd");
    EXPECT_TRUE(QRegularExpression("^u-" + day + "-[0-9a-f]{12}\\.jpg$").match(name).hasMatch()) << name.toStdString();
    // Equal input gives an equal name, so the twelve hex digits are derived from the arguments and
    // are not random.
    EXPECT_EQ(name, ChatApi::mediaFileNameFor("jpg", id, "u"));
    EXPECT_NE(name, ChatApi::mediaFileNameFor("m4a", id, ""));

    // The id "local-abc" holds no time, so the day in the name has to come from the clock: 3
    // February 2031 gives 20310203. In the first half the id and the clock stood at the same
    // moment.
    clock.setNow(QDateTime(QDate(2031, 2, 3), QTime(12, 0)).toMSecsSinceEpoch());
    const QString local = ChatApi::mediaFileNameFor("mp4", "local-abc", "bob");
    EXPECT_TRUE(local.startsWith("bob-20310203-")) << local.toStdString();
    EXPECT_NE(local, ChatApi::mediaFileNameFor("mp4", "local-abd", "bob"));
}

TEST_F(ChatApiUploadTest, OfflineQueriesSendTheirFieldsInOrder)
{
    server.onServlet("chat", [](const StandinRequest&) {
        // The types are mixed on purpose: the number 17 is read as the id "17" and the string "1"
        // as the state 1.
        return StandinReply::json(R"([{"message_id": 17, "chatName": "bob", "inOrOut": 1, "state": "1"}, 5, "x",
                                      {"message_id": "m2", "inOrOut": 0}])");
    });
    const Outcome<QList<ChatMessage>> out = drive(ChatApi::instance().getOffLineChats(100, 200, "a,b"));
    ASSERT_FALSE(out.error) << errorOf(out.error).toStdString();
    ASSERT_TRUE(out.value);
    ASSERT_EQ(out.value->size(), 2); // elements that are not maps are skipped
    EXPECT_EQ((*out.value)[0].messageId, "17");
    EXPECT_EQ((*out.value)[0].state, 1);
    // The answer said 0 for this element, yet the message comes out with 1.
    EXPECT_EQ((*out.value)[1].inOrOut, 1);

    const StandinRequest req = server.lastRequest();
    EXPECT_EQ(req.method, "GET");
    // A list keeps the order in which the fields were sent, which is part of what is checked.
    QStringList keys;
    for (const auto& [key, value] : req.query)
        keys << key;
    EXPECT_EQ(keys, (QStringList{"type", "username", "resource", "begin_msg_time", "end_msg_time", "msgIDs"}));
    EXPECT_EQ(req.queryValue("type"), "getOffLineChats");
    EXPECT_EQ(req.queryValue("username"), "alice");
    EXPECT_EQ(req.queryValue("resource"), AppPrefs::getOrCreateResource());
    EXPECT_EQ(req.queryValue("msgIDs"), "a,b");

    // This query has neither a resource nor an end time, but it still sends msgIDs although no ids
    // were passed.
    const Outcome<QList<ChatMessage>> leak = drive(ChatApi::instance().checkLeakMsgs(100));
    ASSERT_TRUE(leak.value);
    keys.clear();
    for (const auto& [key, value] : server.lastRequest().query)
        keys << key;
    EXPECT_EQ(keys, (QStringList{"type", "username", "begin_msg_time", "msgIDs"}));
}

TEST_F(ChatApiUploadTest, OfflineAnswersThatAreNoListGiveNothing)
{
    // Empty text, text that is not JSON, a map and a bare number. They count as an empty list and
    // not as an error, unlike a failed transport.
    const QByteArray answers[] = {"", "{result\xc2\xa7:success}", R"({"a": 1})", "42"};
    for (const QByteArray& answer : answers) {
        server.onServlet("chat", [answer](const StandinRequest&) { return StandinReply::text(answer); });
        const Outcome<QList<ChatMessage>> out = drive(ChatApi::instance().checkLeakMsgs(1, "x"));
        ASSERT_TRUE(out.value) << answer.toStdString();
        EXPECT_TRUE(out.value->isEmpty());
    }
    server.onServlet("chat", [](const StandinRequest&) { return StandinReply::withStatus(500); });
    // No pauses are listed here either, so the query has to report the failure without waiting on
    // the clock for another try.
    EXPECT_TRUE(drive(ChatApi::instance().checkLeakMsgs(1)).error); // transport failures pass on
}

TEST_F(ChatApiUploadTest, AnAnswerCutOffMidBodyIsAnUnknownFailureAndIsRetried)
{
    server.onServlet("upload", [](const StandinRequest&) {
        // Complete, this answer would be a success. Because the body breaks off, the upload treats
        // it as a failed transport and tries again, unlike the complete but unusable answers
        // above.
        return StandinReply::truncated(R"({"result":true,"content":"/cut.jpg"})", 10);
    });
    const Outcome<QString> out = drive(ChatApi::instance().uploadMedia(file("p.jpg"), "n.jpg", "img"), {1000, 2000});
    ASSERT_TRUE(out.error);
    EXPECT_EQ(arrivals.size(), 3);
    try {
        std::rethrow_exception(out.error);
    } catch (const ApiException& e) {
        // The ApiException of the used-up retries keeps the last transport error as its cause. The
        // null check has to come before the next line reads through the pointer.
        ASSERT_NE(e.causeAs<TransportError>(), nullptr);
        EXPECT_EQ(e.causeAs<TransportError>()->kind(), TransportError::Kind::Unknown);
    }
}
