#include "support/standin_server.h"

#include "core/config/app_config.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Returns the pointer it was given, so the result can go straight into a unique_ptr that owns the
// reply. There is no time limit: a reply that does not finish hangs the test.
QNetworkReply* waitFor(QNetworkReply* reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished does not emit the signal again, so entering the loop then
    // would not return.
    if (!reply->isFinished())
        loop.exec();
    return reply;
}

} // namespace

TEST(StandinServerTest, RecordsAFormPostAndAnswersTheScriptedBody)
{
    StandinServer server;
    ASSERT_TRUE(server.isListening());
    // The answers are used up in order: the first post below gets the JSON body, the second the
    // 502.
    server.onServlet(QStringLiteral("user"),
                     sequence({StandinReply::json(R"({"result":"success"})"), StandinReply::withStatus(502)}));
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(server.pluginBaseUrl() + QStringLiteral("user")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));

    // The body mixes escapes and a plus sign: %7B is {, %C2%A7 is the two UTF-8 bytes of §, %3A is
    // a colon, %7D is } and + is a space, so jsonStr has to decode to {a§:b} x.
    std::unique_ptr<QNetworkReply> first(
        waitFor(nam.post(request, QByteArray("type=checkAccount&jsonStr=%7Ba%C2%A7%3Ab%7D+x"))));
    EXPECT_EQ(first->readAll(), QByteArray(R"({"result":"success"})"));
    std::unique_ptr<QNetworkReply> second(waitFor(nam.post(request, QByteArray("type=again"))));
    EXPECT_EQ(second->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 502);

    ASSERT_EQ(server.requests().size(), 2);
    const StandinRequest r = server.requests().first();
    EXPECT_EQ(r.method, QStringLiteral("POST"));
    EXPECT_EQ(r.port, AppConfig::pluginPort());
    EXPECT_EQ(r.formValue(QStringLiteral("type")), QStringLiteral("checkAccount"));
    EXPECT_EQ(r.formValue(QStringLiteral("jsonStr")), QStringLiteral("{a§:b} x"));
}

TEST(StandinServerTest, ParsesMultipartPartsAndServesStaticFilesOnTheFilesPort)
{
    StandinServer server;
    server.onStatic(QStringLiteral("a/b.jpg"), QByteArray("JPEGDATA"), "image/jpeg");
    server.onServlet(QStringLiteral("upload"), [](const StandinRequest&) { return StandinReply::text("ok"); });
    QNetworkAccessManager nam;

    std::unique_ptr<QNetworkReply> image(
        waitFor(nam.get(QNetworkRequest(QUrl(server.filesUrl(QStringLiteral("/images/a/b.jpg")))))));
    EXPECT_EQ(image->readAll(), QByteArray("JPEGDATA"));
    EXPECT_EQ(server.lastRequest().port, AppConfig::filesPort());

    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QVariant(QByteArray(R"(form-data; name="file"; filename="v.mp4")")));
    file.setHeader(QNetworkRequest::ContentTypeHeader, QVariant(QByteArray("video/mp4")));
    // Starts with a line break and a line that looks like a delimiter. A parser that splits on
    // leading dashes or trims line ends would fail the byte comparison below.
    file.setBody(QByteArray("\r\n--not-a-boundary\r\nbinary"));
    multi->append(file);
    QHttpPart field;
    field.setHeader(QNetworkRequest::ContentDispositionHeader, QVariant(QByteArray(R"(form-data; name="username")")));
    field.setBody("alice");
    multi->append(field);
    std::unique_ptr<QNetworkReply> upload(
        waitFor(nam.post(QNetworkRequest(QUrl(server.pluginBaseUrl() + QStringLiteral("upload"))), multi)));
    // The manager reads the multipart while sending, so it has to outlive the transfer; as a child
    // of the reply it is deleted along with it.
    multi->setParent(upload.get());
    EXPECT_EQ(upload->readAll(), QByteArray("ok"));

    const StandinRequest r = server.lastRequest();
    ASSERT_EQ(r.parts.size(), 2);
    ASSERT_NE(r.part(QStringLiteral("file")), nullptr);
    EXPECT_EQ(r.part(QStringLiteral("file"))->filename, QStringLiteral("v.mp4"));
    EXPECT_EQ(r.part(QStringLiteral("file"))->contentType, QStringLiteral("video/mp4"));
    EXPECT_EQ(r.part(QStringLiteral("file"))->data, QByteArray("\r\n--not-a-boundary\r\nbinary"));
    EXPECT_EQ(r.part(QStringLiteral("username"))->data, QByteArray("alice"));
}

TEST(StandinServerTest, DroppedAndTruncatedAnswersReachTheClientAsErrors)
{
    StandinServer server;
    server.on(QStringLiteral("/drop"), [](const StandinRequest&) { return StandinReply::drop(); });
    server.on(QStringLiteral("/cut"),
              [](const StandinRequest&) { return StandinReply::truncated(QByteArray(1000, 'a'), 10); });
    QNetworkAccessManager nam;
    std::unique_ptr<QNetworkReply> dropped(
        waitFor(nam.get(QNetworkRequest(QUrl(server.filesUrl(QStringLiteral("/drop")))))));
    // Some error is enough here; the test does not pin which code a broken answer gives.
    EXPECT_NE(dropped->error(), QNetworkReply::NoError);
    std::unique_ptr<QNetworkReply> cut(
        waitFor(nam.get(QNetworkRequest(QUrl(server.filesUrl(QStringLiteral("/cut")))))));
    EXPECT_NE(cut->error(), QNetworkReply::NoError);
}

TEST(StandinServerTest, EachPathIsAnsweredOnlyOnItsOwnPort)
{
    StandinServer server;
    server.onServlet(QStringLiteral("basic"), [](const StandinRequest&) { return StandinReply::json("{}"); });
    server.onStatic(QStringLiteral("a.jpg"), QByteArray("JPEGDATA"), "image/jpeg");
    const QString pluginRoot = QStringLiteral("http://%1:%2").arg(server.host()).arg(AppConfig::pluginPort());
    struct Case {
        QString url;
        int status;
    };
    // Both paths are asked for on both ports: 200 where the path belongs, 404 on the other port.
    const std::vector<Case> cases = {
        {server.pluginBaseUrl() + QStringLiteral("basic"), 200},
        {server.filesUrl(QStringLiteral("/plugins/SkelbyPlugin/basic")), 404},
        {server.filesUrl(QStringLiteral("/images/a.jpg")), 200},
        {pluginRoot + QStringLiteral("/images/a.jpg"), 404},
    };
    QNetworkAccessManager nam;
    for (const Case& c : cases) {
        std::unique_ptr<QNetworkReply> reply(waitFor(nam.get(QNetworkRequest(QUrl(c.url)))));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), c.status) << c.url.toStdString();
    }
}

TEST(StandinServerTest, EachServerGetsALoopbackAddressOfItsOwn)
{
    // The ports come from AppConfig, not from the server object, so the address is what keeps two
    // servers apart.
    const QString a = StandinServer::freshLoopbackHost();
    const QString b = StandinServer::freshLoopbackHost();
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(QStringLiteral("127.")));
    EXPECT_NE(a, QStringLiteral("127.0.0.1"));
}
