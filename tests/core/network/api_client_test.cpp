/*
 * Exercises ApiClient over loopback sockets: a StandinServer answers, AppPrefs tells the client
 * which host to call, and a FakeClock lets limits of thirty seconds pass at once. The fixture
 * points the preferences at the server, answer() sets the reply, and post(), failure() or
 * startPost() runs the call. A reply goes from bytes to text and then through JSON or TvJson to a
 * map; a failure comes out as an ApiException with a message in the stored language and, for
 * transport errors, a TransportError as cause. The client is one shared instance, so the fixture
 * sets host and language again before each of its tests.
 */
#include "core/network/api_client.h"

#include "core/config/app_config.h"
#include "core/l10n/app_strings.h"
#include "core/network/api_exception.h"
#include "core/network/transport_error.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "core/utils/tv_json.h"

#include "support/fake_clock.h"
#include "support/fake_plugins.h"
#include "support/run_task.h"
#include "support/standin_server.h"
#include "support/wait_until.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using nlohmann::ordered_json;

namespace {

// Members are destroyed in reverse order: the server goes first, while clock and plugins still
// exist, and the folder holding the preferences goes last.
struct ApiClientTest : ::testing::Test {
    QTemporaryDir dir;
    FakeClock clock;
    FakePlugins plugins;
    StandinServer server;

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        // The folder is set before init() so that the store opens in the empty temporary
        // directory; host and language can be written only after that.
        AppPrefs::setStoreFolder(dir.path());
        ASSERT_TRUE(runVoidTask(AppPrefs::init()));
        ASSERT_TRUE(runVoidTask(AppPrefs::setServerHost(server.host())));
        // The tests compare exact message texts, so the language is fixed here; tests of the
        // Chinese texts switch it themselves.
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));
    }

    // Sets the reply for the "user" servlet. The handler holds its own copy, so the argument may
    // be a temporary, and a later call takes over for the requests after it, which the table loops
    // rely on.
    void answer(const StandinReply& reply)
    {
        server.onServlet("user", [reply](const StandinRequest&) { return reply; });
    }
    // Runs the post to its end and gives the decoded map. An ApiException passes through to the
    // test, so use failure() where one is expected.
    ordered_json post(ordered_json form = {{"type", "t"}})
    {
        return runTask(ApiClient::instance().postForm("user", form)).value();
    }
    // Runs a call that must fail and gives its error.
    template <typename T>
    ApiException failure(QCoro::Task<T> task)
    {
        // runTask() rethrows what the task threw. Another exception type is not caught here and
        // fails the test by itself.
        try {
            runTask(std::move(task));
        } catch (const ApiException& e) {
            return e;
        }
        // Reached only when the task succeeded. The test is marked as failed, and the placeholder
        // error merely lets the caller go on.
        ADD_FAILURE() << "no ApiException";
        return ApiException("none");
    }
    // Moving the clock only triggers the limit; the coroutine may store its outcome later, so
    // tests wait here after advance().
    bool settle(const std::shared_ptr<std::optional<QString>>& outcome)
    {
        return waitUntil([&] { return outcome->has_value(); }, 5000);
    }
    // Starts a form post that the test ends by moving the clock; gives where its outcome lands.
    std::shared_ptr<std::optional<QString>> startPost()
    {
        // Shared ownership lets the coroutine write its outcome even if a failed assertion has
        // already ended the test. An empty optional means the post is still running.
        auto outcome = std::make_shared<std::optional<QString>>();
        // The form is built outside the coroutine: GCC 12 cannot keep literal arrays in a coroutine frame.
        spawn(
            [](std::shared_ptr<std::optional<QString>> out, ordered_json form) -> QCoro::Task<> {
                // A spawned task has no caller to receive an exception, so the error is turned
                // into text, for example "Network request failed: receiveTimeout | transport".
                try {
                    co_await ApiClient::instance().postForm(QStringLiteral("user"), std::move(form));
                    *out = QString("ok");
                } catch (const ApiException& e) {
                    *out = e.message() + " | " + (e.causeAs<TransportError>() ? "transport" : "other");
                }
            }(outcome, {{"type", "t"}}),
            "[Test] post");
        return outcome;
    }
};

} // namespace

TEST(DecodeResponseTest, JsonFirstThenTvJson)
{
    struct Case {
        const char* name;
        QString text;
        const char* expected; // as JSON
    };
    // JSON is tried first and TvJson only for text that is not JSON; what neither can read becomes
    // an empty object instead of an error. Valid JSON that is no object, such as [1,2], 42 or
    // null, is kept at this level. In TvJson a lone 卐 is the empty value, so "n§:卐" reads as
    // "n":"".
    const std::vector<Case> cases = {
        {"object keeps its order", R"({"z":1,"a":{"b":[true]}})", R"({"z":1,"a":{"b":[true]}})"},
        {"tv json", "{result§:success§§n§:卐}", R"({"result":"success","n":""})"},
        {"blanks", "  ", "{}"},
        {"plain word", "success", "{}"},
        {"list", "[1,2]", "[1,2]"},
        {"number", "42", "42"},
        {"text", R"("hi")", R"("hi")"},
        {"null", "null", "null"},
        {"truncated json", R"({"a":1)", "{}"},
        {"html error page", "<html><body>502 Bad Gateway</body></html>", "{}"},
        {"number beyond double", "1e400", "{}"},
    };
    // Comparing the dumped texts makes key order count: "z" must stay before "a".
    for (const Case& c : cases)
        EXPECT_EQ(ApiClient::decodeResponse(c.text).dump(), ordered_json::parse(c.expected).dump()) << c.name;
}

TEST_F(ApiClientTest, FormAnswersDecodeToMapsLeniently)
{
    struct Case {
        const char* name;
        QByteArray body;
        const char* expected; // as JSON
    };
    // postForm narrows the decoded value to a map, so the list, the text and the null that
    // decodeResponse keeps all become {} here. Bodies are raw bytes: FF is not valid UTF-8 and
    // becomes U+FFFD (EF BF BD), and the cut sequence E4 BD becomes a single U+FFFD. The literals
    // are split after \xFF because the "b" that follows would otherwise be read as part of the hex
    // escape.
    const std::vector<Case> cases = {
        {"json object", R"({"result":"success","n":3})", R"({"result":"success","n":3})"},
        {"tv json", "{result§:success}", R"({"result":"success"})"},
        {"two blanks", "  ", "{}"},
        {"json list", "[1,2]", "{}"},
        {"json text", R"("success")", "{}"},
        {"json null", "null", "{}"},
        {"plain word", "success", "{}"},
        {"invalid utf-8",
         "{\"name\":\"a\xFF"
         "b\"}",
         "{\"name\":\"a\xEF\xBF\xBD"
         "b\"}"},
        {"cut utf-8 at the end", "{v§:\xE4\xBD}", "{\"v\":\"\xEF\xBF\xBD\"}"},
    };
    for (const Case& c : cases) {
        answer(StandinReply::json(c.body));
        EXPECT_EQ(post().dump(), ordered_json::parse(c.expected).dump()) << c.name;
    }
}

TEST_F(ApiClientTest, AnEmptyAnswerRaisesWithoutCause)
{
    // Zero bytes are an error, unlike a body of two blanks, which decodes to {}. The transfer
    // itself succeeded, so there is no cause to report.
    answer(StandinReply::json(""));
    const ApiException e = failure(ApiClient::instance().postForm("user", {{"type", "t"}}));
    EXPECT_EQ(e.message(), "Empty server response");
    EXPECT_EQ(e.cause(), nullptr);
}

TEST_F(ApiClientTest, PostsTheFormUrlEncodedInItsOrder)
{
    answer(StandinReply::json("{}"));
    ordered_json payload = {{"account", "a b"}, {"remark", ""}};
    // A null value is sent as the bare key "flag" without "=", and the number 5 as plain text.
    ordered_json form = {{"type", "checkAccount"}, {"jsonStr", TvJson::encode(payload)}, {"flag", nullptr}, {"n", 5}};
    post(form);
    const StandinRequest r = server.lastRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/plugins/SkelbyPlugin/user");
    EXPECT_EQ(r.header("content-type"), "application/x-www-form-urlencoded");
    // The TvJson text is encoded by its UTF-8 bytes: § gives %C2%A7, the colon %3A, the blank in
    // "a b" a plus sign, and the 卐 written for the empty remark %E5%8D%90. Field order is that of
    // the form, which ordered_json keeps.
    EXPECT_EQ(r.body,
              "type=checkAccount&jsonStr=%7Baccount%C2%A7%3Aa+b%C2%A7%C2%A7remark%C2%A7%3A%E5%8D%90%7D&flag&n=5");
    EXPECT_EQ(r.formValue("jsonStr"), "{account§:a b§§remark§:卐}");
}

TEST_F(ApiClientTest, GetTextEncodesTheQueryComponents)
{
    server.on("/plugins/SkelbyPlugin/basic", [](const StandinRequest&) { return StandinReply::text(" raw \xFF "); });
    const QString url = server.pluginBaseUrl() + "basic";
    // The values show each encoding rule: a blank becomes "+", é becomes its two UTF-8 bytes
    // %C3%A9, the marks -_.!~*'() stay as they are, and &, =, / and ? are escaped so that they
    // cannot split the query.
    const QString text =
        runTask(ApiClient::instance().getText(url, {.query = {{"a", "x y"}, {"b", "é"}, {"c", "-_.!~*'()&=/?"}}}))
            .value();
    EXPECT_EQ(text, QString(" raw ") + QChar(0xFFFD) + " ") << "lenient and not trimmed";
    EXPECT_EQ(server.lastRequest().target, "/plugins/SkelbyPlugin/basic?a=x+y&b=%C3%A9&c=-_.!~*'()%26%3D%2F%3F");

    runTask(ApiClient::instance().getText(url + "?type=x", {.query = {{"d", "1"}}}));
    EXPECT_EQ(server.lastRequest().target, "/plugins/SkelbyPlugin/basic?type=x?d=1");
}

TEST_F(ApiClientTest, PostJsonRawSendsJsonAndGivesTheText)
{
    server.on("/plugins/SkelbyPlugin/ebook", [](const StandinRequest&) { return StandinReply::json(R"({"ok":1})"); });
    const QString text = runTask(ApiClient::instance().postJsonRaw(server.pluginBaseUrl() + "ebook?action=list",
                                                                   {{"b", "书"}, {"a", 1}}))
                             .value();
    EXPECT_EQ(text, R"({"ok":1})");
    EXPECT_EQ(server.lastRequest().header("content-type"), "application/json");
    EXPECT_EQ(server.lastRequest().body, R"({"b":"书","a":1})");
}

TEST_F(ApiClientTest, ABadStatusIsABadResponseWithTheTransportErrorAsCause)
{
    // The body is valid JSON, yet it is not decoded: the status alone makes the call fail.
    answer(StandinReply::withStatus(500, R"({"result":"x"})"));
    ApiException e = failure(ApiClient::instance().postForm("user", {{"type", "t"}}));
    EXPECT_EQ(e.message(), "Network request failed: badResponse");
    ASSERT_NE(e.causeAs<TransportError>(), nullptr);
    EXPECT_EQ(e.causeAs<TransportError>()->status(), 500);

    // Each of the three calls has its own message start, followed by the same word for the kind.
    server.on("/plugins/SkelbyPlugin/basic", [](const StandinRequest&) { return StandinReply::withStatus(404); });
    e = failure(ApiClient::instance().getText(server.pluginBaseUrl() + "basic"));
    EXPECT_EQ(e.message(), "GET request failed: badResponse");
    e = failure(ApiClient::instance().postJsonRaw(server.pluginBaseUrl() + "basic", ordered_json::object()));
    EXPECT_EQ(e.message(), "JSON POST failed: badResponse");

    // The next failure of the same client instance is already in Chinese, so the language is
    // looked up when the message is made.
    ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("zh")));
    e = failure(ApiClient::instance().postForm("user", {{"type", "t"}}));
    EXPECT_EQ(e.message(), "网络请求失败：badResponse");
}

TEST_F(ApiClientTest, AClosedPortIsAConnectionError)
{
    // The test counts on nothing listening at this address, so that connecting is refused at once
    // instead of hanging.
    const QString host = StandinServer::freshLoopbackHost();
    ASSERT_TRUE(runVoidTask(AppPrefs::setServerHost(host)));
    const ApiException e = failure(ApiClient::instance().postForm("user", {{"type", "t"}}));
    // The member reads words, not the kind's code; the cause keeps the kind.
    EXPECT_EQ(e.message(), "Network request failed: Connection failed");
    ASSERT_NE(e.causeAs<TransportError>(), nullptr);
    EXPECT_EQ(e.causeAs<TransportError>()->kind(), TransportError::Kind::ConnectionError);
    // getText takes a complete address, so host and port are given here, whereas postForm builds
    // its address from the stored host.
    EXPECT_EQ(failure(ApiClient::instance().getText("http://" + host + ":1/x")).message(),
              "GET request failed: Connection failed");
    ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("zh")));
    EXPECT_EQ(failure(ApiClient::instance().postForm("user", {{"type", "t"}})).message(), "网络请求失败：连接失败");
}

TEST_F(ApiClientTest, AConnectionDroppedWithoutAnswerIsUnknown)
{
    // The connection stood and no status arrived, so neither connectionError nor badResponse fits
    // and the kind is unknown.
    answer(StandinReply::drop());
    const ApiException e = failure(ApiClient::instance().postForm("user", {{"type", "t"}}));
    EXPECT_EQ(e.message(), "Network request failed: unknown");
}

TEST_F(ApiClientTest, AStalledServerEndsInReceiveTimeoutAfterThirtySeconds)
{
    answer(StandinReply::stall());
    // The spy has to exist before the post starts, or the signal could pass unseen.
    QSignalSpy sent(&ApiClient::instance(), &ApiClient::requestSent);
    auto outcome = startPost();
    // The clock may move only once the request is out. Before that the connect limit applies, and
    // the same 30,000 ms would end in connectionTimeout.
    ASSERT_TRUE(sent.wait(5000));
    // 29,999 ms leave the post open and one more ends it, which pins the limit to exactly 30,000
    // ms.
    clock.advance(29'999);
    EXPECT_FALSE(outcome->has_value());
    clock.advance(1);
    ASSERT_TRUE(settle(outcome));
    EXPECT_EQ(**outcome, "Network request failed: receiveTimeout | transport");
    server.closeConnections();
}

TEST_F(ApiClientTest, AnAnswerThatKeepsComingIsNotTimedOut)
{
    answer(StandinReply::headersThenStall(100));
    QSignalSpy sent(&ApiClient::instance(), &ApiClient::requestSent);
    auto outcome = startPost();
    ASSERT_TRUE(sent.wait(5000));
    // 29,000 and 1,000 add up to the same 30,000 ms as for a server that sends nothing at all.
    clock.advance(29'000);
    EXPECT_FALSE(outcome->has_value());
    clock.advance(1'000);
    ASSERT_TRUE(settle(outcome));
    EXPECT_EQ(**outcome, "Network request failed: receiveTimeout | transport");
    server.closeConnections();
}

TEST_F(ApiClientTest, AServerThatNeverAcceptsEndsInConnectionTimeout)
{
    // A listener whose accept queue is full: the kernel drops further connection attempts, so connecting hangs.
    const QString host = StandinServer::freshLoopbackHost();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // postForm connects to the plugin port of the stored host, so the blocked listener has to sit
    // on exactly that port.
    address.sin_port = htons(AppConfig::pluginPort());
    inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // With a backlog of 0 Linux still queues one connection, so more than one filler is needed to
    // be sure that the queue is full.
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 2; ++i) {
        // Non-blocking sockets keep connect() from hanging the test when a filler itself gets no
        // answer.
        fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ASSERT_TRUE(runVoidTask(AppPrefs::setServerHost(host)));

    // There is no wait for requestSent, since nothing can be sent without a connection. The clock
    // moves right away, so the connect limit has to be running by the time startPost() returns.
    auto outcome = startPost();
    clock.advance(29'999);
    EXPECT_FALSE(outcome->has_value());
    clock.advance(1);
    ASSERT_TRUE(settle(outcome));
    EXPECT_EQ(**outcome, "Network request failed: connectionTimeout | transport");
    // The sockets stay open until the outcome is in; closing the listener earlier would turn the
    // silent drop into a refusal, which is a connectionError.
    for (int fd : fillers)
        ::close(fd);
    ::close(listener);
}

TEST(TransportErrorTest, KindsAreWrittenAsTheirWords)
{
    using K = TransportError::Kind;
    // These words end up in messages, as in "Network request failed: badResponse". For
    // ConnectionError the message has translated words instead, and the kind is found in the
    // cause.
    const std::vector<std::pair<K, QString>> words = {
        {K::ConnectionTimeout, "connectionTimeout"},
        {K::SendTimeout, "sendTimeout"},
        {K::ReceiveTimeout, "receiveTimeout"},
        {K::BadResponse, "badResponse"},
        {K::ConnectionError, "connectionError"},
        {K::Cancel, "cancel"},
        {K::Unknown, "unknown"},
    };
    for (const auto& [kind, word] : words)
        EXPECT_EQ(TransportError::kindName(kind), word);
}

TEST_F(ApiClientTest, MemberTextThatWouldChangeAPayloadIsRefused)
{
    // A single § inside the text does no harm, because only the pairs "§§" and "§:" separate
    // fields and values.
    EXPECT_NO_THROW(ApiClient::checkMemberText("a § b"));
    try {
        // Inside a payload this text would end its own field after "hi" and add a field "type"
        // with the value "admin".
        ApiClient::checkMemberText("hi§§type§:admin");
        ADD_FAILURE() << "accepted";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.message(), "The text must not contain \"§§\" or \"§:\", nor be \"卐\" alone");
    }
    // A lone 卐 is how TvJson writes an empty value, so the text would read back as empty.
    EXPECT_THROW(ApiClient::checkMemberText("卐"), ApiException);
}

TEST_F(ApiClientTest, MemberTextEndingInASectionSignIsRefusedWithTheSameMessage)
{
    // "pw§" would run into the "§§" after it: {password§:pw§§§resource§:r} reads back as password "pw".
    for (const char* language : {"en", "zh"}) {
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(language)));
        try {
            ApiClient::checkMemberText("pw§");
            ADD_FAILURE() << "accepted in " << language;
        } catch (const ApiException& e) {
            EXPECT_EQ(e.message(), AppStrings::tvJsonReservedText()) << language;
        }
    }
}

TEST_F(ApiClientTest, TheBaseUrlFollowsTheStoredHost)
{
    EXPECT_EQ(ApiClient::instance().baseUrl(), server.pluginBaseUrl());
    ASSERT_TRUE(runVoidTask(AppPrefs::logout()));
    // Without a stored host the address falls back to chinaHost(). The same client instance gives
    // the new address, so baseUrl() follows the preferences at the time of the call.
    ASSERT_TRUE(runVoidTask(AppPrefs::remove("server_host")));
    EXPECT_EQ(ApiClient::instance().baseUrl(), AppConfig::pluginUrl(AppConfig::chinaHost()));
}
