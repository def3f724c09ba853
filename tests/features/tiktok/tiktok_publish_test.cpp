#include "features/tiktok/tiktok_api.h"

#include "core/l10n/app_strings.h"
#include "core/network/api_exception.h"
#include "core/network/transport_error.h"
#include "core/storage/app_prefs.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/standin_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kUploadPath = QStringLiteral("/plugins/SkelbyPlugin/fileupload");

struct TikTokPublishTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;
    StandinServer server;
    QTemporaryDir dir;
    QString video;
    QString cover;
    // Collects the reports of each publish() in a test and is not cleared between calls.
    QList<double> progress;

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        account.setAccount(QStringLiteral("me"));
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
        // The two files differ in size and in byte, so a test can tell which one a request
        // carried.
        video = write(QStringLiteral("clip.mp4"), QByteArray(300'000, 'v'));
        cover = write(QStringLiteral("shot 1.jpg"), QByteArray(20'000, 'c'));
    }

    // The QFile closes when the function returns, so the bytes are on disk before the caller uses
    // the path. Empty bytes still create a file.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Calling this again replaces the earlier replies, which the table tests rely on.
    void answerWith(std::vector<StandinReply> replies) { server.on(kUploadPath, sequence(std::move(replies))); }

    VideoPublication publication(bool withCover) const
    {
        VideoPublication p;
        if (withCover)
            p.coverPath = cover;
        p.fileName = QStringLiteral("clip.mp4");
        p.filePath = video;
        p.visibility = 2;
        p.title = QStringLiteral("A walk");
        p.categoryCode = QStringLiteral("7");
        return p;
    }

    // Errors of the upload come out of this call as exceptions, so tests catch them around it.
    std::optional<QMap<QString, QString>> publish(VideoPublication p)
    {
        return runTask(TikTokApi::instance().publishVideo(std::move(p), [this](double v) { progress << v; }));
    }

    QStringList fieldNames(const StandinRequest& r) const
    {
        QStringList names;
        for (const auto& part : r.parts)
            names << part.name;
        return names;
    }
    // Returns a marker for an absent part, so that it cannot be mistaken for a part that is there
    // but empty.
    QString field(const StandinRequest& r, const char* name) const
    {
        const auto* part = r.part(QString::fromLatin1(name));
        return part ? QString::fromUtf8(part->data) : QStringLiteral("<missing>");
    }
};

} // namespace

TEST_F(TikTokPublishTest, WithoutCoverOneRequestCarriesTheVideo)
{
    answerWith({StandinReply::json(R"({"result":"true","publish":"1"})")});
    const auto result = publish(publication(false));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (QMap<QString, QString>{{"result", "true"}, {"publish", "1"}}));

    const auto requests = server.requestsTo(kUploadPath);
    ASSERT_EQ(requests.size(), 1);
    const StandinRequest& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    // The comparison covers the order too: the text fields come first and the file's bytes last.
    EXPECT_EQ(fieldNames(r), (QStringList{"type", "username", "token", "totalFiles", "upload_id", "file_id",
                                          "file_name", "origi_path", "title", "hide", "video_type", "files"}));
    // The fake clock stands still during the upload, so the time read here equals the one used for
    // the ids.
    const QString id = QString::number(clock.nowMs());
    EXPECT_EQ(field(r, "type"), "tiktok");
    EXPECT_EQ(field(r, "username"), "me");
    EXPECT_EQ(field(r, "token"), id);
    EXPECT_EQ(field(r, "upload_id"), id);
    EXPECT_EQ(field(r, "totalFiles"), "1");
    // The file's index is appended as text, not added: an id of 5000 would give "50000".
    EXPECT_EQ(field(r, "file_id"), id + "0");
    EXPECT_EQ(field(r, "file_name"), "clip.mp4");
    EXPECT_EQ(field(r, "origi_path"), video);
    EXPECT_EQ(field(r, "title"), "A walk");
    EXPECT_EQ(field(r, "hide"), "2");
    EXPECT_EQ(field(r, "video_type"), "7");
    EXPECT_EQ(r.part("files")->filename, "clip.mp4");
    EXPECT_EQ(r.part("files")->data.size(), 300'000);
}

TEST_F(TikTokPublishTest, CoverGoesFirstAndProgressRisesAcrossBothFiles)
{
    // One reply serves both requests here. Its publish is a number, while other tests send it as a
    // string.
    answerWith({StandinReply::json(R"({"publish":0})")});
    const auto result = publish(publication(true));
    ASSERT_TRUE(result);
    const auto requests = server.requestsTo(kUploadPath);
    ASSERT_EQ(requests.size(), 2);
    const QString id = QString::number(clock.nowMs());
    // Both requests carry the same token and upload_id, and the index at the end of file_id tells
    // the cover, 0, from the video, 1.
    EXPECT_EQ(field(requests[0], "file_id"), id + "0");
    EXPECT_EQ(field(requests[1], "file_id"), id + "1");
    for (const auto& r : requests) {
        EXPECT_EQ(field(r, "totalFiles"), "2");
        EXPECT_EQ(field(r, "token"), id);
        EXPECT_EQ(field(r, "upload_id"), id);
    }
    EXPECT_EQ(field(requests[0], "file_name"), "shot 1.jpg");
    EXPECT_EQ(requests[0].part("files")->data, QByteArray(20'000, 'c'));
    EXPECT_EQ(requests[1].part("files")->filename, "clip.mp4");

    ASSERT_FALSE(progress.isEmpty());
    // Strictly rising over the whole list means that the video does not start again from zero
    // after the cover and that 1.0 is not reported twice.
    for (qsizetype i = 0; i < progress.size(); ++i) {
        EXPECT_GT(progress[i], 0.0);
        EXPECT_LE(progress[i], 1.0);
        if (i > 0) {
            EXPECT_GT(progress[i], progress[i - 1]);
        }
    }
    EXPECT_DOUBLE_EQ(progress.last(), 1.0); // framing counted: the last report is clamped
    // There must be a report from the middle, not just from the ends. By size the cover is 20,000
    // of 320,000 bytes, about 0.06 of the whole.
    EXPECT_TRUE(std::any_of(progress.cbegin(), progress.cend(), [](double v) { return v > 0.05 && v < 0.95; }));
}

TEST_F(TikTokPublishTest, PublishIsTheLastReadableAnswers)
{
    struct Case {
        QByteArray cover;
        QByteArray video;
        QByteArray videoType;
        QString publish;
    };
    // After a cover answer of publish 1, a bare 1 or a JSON string from the video still ends in
    // "1", but plain words, a list or an object without publish end in "0". In the last case the
    // cover's list says nothing and the video's "2" counts.
    const std::vector<Case> cases{
        {R"({"publish":1})", "1", "application/json", "1"},
        {R"({"publish":1})", "plain words", "text/plain", "0"},
        {R"({"publish":1})", "[1,2]", "application/json", "0"},
        {R"({"publish":1})", R"("text")", "application/json", "1"},
        {R"({"publish":"1"})", R"({"result":"true"})", "application/json", "0"},
        {"7", "true", "application/json", "0"},
        {"[]", R"({"publish":"2"})", "application/json", "2"},
    };
    for (const Case& c : cases) {
        answerWith({StandinReply::bytes(c.cover, "application/json"), StandinReply::bytes(c.video, c.videoType)});
        const auto result = publish(publication(true));
        ASSERT_TRUE(result) << c.video.toStdString();
        EXPECT_EQ(result->value("publish"), c.publish) << c.cover.toStdString() << " / " << c.video.toStdString();
        // True in each case, though most of these answers do not contain a result at all.
        EXPECT_EQ(result->value("result"), "true");
    }
}

TEST_F(TikTokPublishTest, ARedirectIsFetchedOnlyToHttp)
{
    server.on(QStringLiteral("/plugins/SkelbyPlugin/done"),
              [](const StandinRequest&) { return StandinReply::json(R"({"publish":"1"})"); });
    StandinReply relative = StandinReply::withStatus(302);
    // A relative target is resolved against the upload's own address, so done replaces fileupload
    // in the path and the query is kept.
    relative.headers = {{"Location", "done?x=1"}};
    answerWith({relative});
    const auto result = publish(publication(false));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value("publish"), "1");
    const auto followed = server.requestsTo(QStringLiteral("/plugins/SkelbyPlugin/done"));
    ASSERT_EQ(followed.size(), 1);
    EXPECT_EQ(followed[0].method, "GET");
    EXPECT_EQ(followed[0].queryValue("x"), "1");
    EXPECT_EQ(server.requestsTo(kUploadPath).size(), 1); // the upload itself is not sent again

    server.clearRequests();
    StandinReply elsewhere = StandinReply::withStatus(302);
    // A target with another scheme must end as an upload failure without being opened.
    elsewhere.headers = {{"Location", "file:///etc/passwd"}};
    answerWith({elsewhere});
    try {
        publish(publication(false));
        ADD_FAILURE() << "a redirect to file: was followed";
    } catch (const ApiException& e) {
        // The message made with an empty detail serves as the prefix, so the test does not depend
        // on the detail's wording.
        EXPECT_TRUE(e.message().startsWith(AppStrings::workUploadFail(QString()))) << e.message().toStdString();
    }
    // The list was cleared above, so the one request is the upload itself.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(TikTokPublishTest, BadAnswersFailThePublication)
{
    struct Case {
        const char* name;
        StandinReply reply;
        QString apiMessage;                            // an ApiException with this message
        std::optional<TransportError::Kind> transport; // else a transport failure of this kind
    };
    // The body alone would read as a success, so this case shows that a redirect without a target
    // fails whatever its body says.
    StandinReply noLocation = StandinReply::withStatus(302, R"({"publish":"1"})");
    const std::vector<Case> cases{
        {"302 without location", noLocation, AppStrings::workUploadFail(QStringLiteral("HTTP 302")), {}},
        {"500", StandinReply::withStatus(500, "oops"), {}, TransportError::Kind::BadResponse},
        {"empty body", StandinReply::bytes({}, "application/json"), AppStrings::workUploadEmpty(), {}},
        {"dropped", StandinReply::drop(), {}, TransportError::Kind::Unknown},
    };
    for (const Case& c : cases) {
        answerWith({c.reply});
        // Cleared for each case, so the check of the parts below sees this case's requests and no
        // earlier ones.
        server.clearRequests();
        try {
            publish(publication(false));
            ADD_FAILURE() << c.name << " passed";
        } catch (const ApiException& e) {
            EXPECT_EQ(e.message(), c.apiMessage) << c.name;
        } catch (const TransportError& e) {
            ASSERT_TRUE(c.transport) << c.name << ": " << e.what();
            // Unknown in the table means that any kind of transport failure will do; other kinds
            // must match exactly.
            if (*c.transport != TransportError::Kind::Unknown) {
                EXPECT_EQ(e.kind(), *c.transport) << c.name;
            }
        }
        // A socket failure is the publication's failure: no bodiless post is sent in its place.
        for (const StandinRequest& r : server.requestsTo(kUploadPath))
            EXPECT_NE(r.part("files"), nullptr) << c.name;
    }

    // The byte 0xff never occurs in valid UTF-8, so the body cannot be decoded and the publication
    // must fail, although the rest looks like a proper answer.
    answerWith({StandinReply::bytes("{\"publish\":\"\xff\"}", "application/json")});
    EXPECT_THROW(publish(publication(false)), std::runtime_error);
}

TEST_F(TikTokPublishTest, AStalledAnswerTimesOutOnTheClock)
{
    answerWith({StandinReply::stall()});
    // The publication is a parameter, not a capture, so it lives in the coroutine's own frame
    // after the temporary lambda is gone. The progress callback is empty here, and the upload has
    // to cope with that.
    const auto state = startTask([](VideoPublication p) -> QCoro::Task<> {
        co_await TikTokApi::instance().publishVideo(std::move(p), {});
    }(publication(false)));
    ASSERT_TRUE(server.waitForRequests(1));
    // The clock may move only once the timeout is armed; an earlier advance would not count
    // towards it.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() > 0; }, 5000));
    // 29 s must not be enough and 29 + 1.5 = 30.5 s must be, so the limit lies between the two.
    clock.advance(29'000);
    // Lets queued events run, so that a timeout which came too early would show in the next check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(state->done);
    clock.advance(1'500);
    ASSERT_TRUE(waitUntil([&] { return state->done; }, 5000));
    try {
        std::rethrow_exception(state->error);
    } catch (const TransportError& e) {
        EXPECT_EQ(e.kind(), TransportError::Kind::ReceiveTimeout);
    }
}

TEST_F(TikTokPublishTest, FileNamesCannotBreakTheFraming)
{
    answerWith({StandinReply::json(R"({"publish":"1"})")});
    VideoPublication p = publication(false);
    // A quote would end the filename and a line break would start a new header, if they went out
    // as they are.
    p.fileName = QStringLiteral("a\"b\r\nContent-Type: x.mp4");
    const auto result = publish(p);
    ASSERT_TRUE(result);
    const StandinRequest r = server.lastRequest();
    ASSERT_NE(r.part("files"), nullptr);
    // The quote, CR and LF arrive percent-encoded, so the rest stays plain text inside the name.
    EXPECT_EQ(r.part("files")->filename, "a%22b%0D%0AContent-Type: x.mp4");
    EXPECT_EQ(r.part("files")->data.size(), 300'000);
    EXPECT_EQ(field(r, "video_type"), "7");
}

TEST_F(TikTokPublishTest, AVideoGoneOrEmptyIsNotSent)
{
    answerWith({StandinReply::json(R"({"publish":"1"})")});
    // This one has a good cover, so the video must be checked before the cover is sent; otherwise
    // the server would get half a publication.
    VideoPublication gone = publication(true);
    gone.filePath = dir.filePath(QStringLiteral("deleted.mp4"));
    EXPECT_THROW(publish(gone), std::runtime_error);
    VideoPublication empty = publication(false);
    empty.filePath = write(QStringLiteral("empty.mp4"), {});
    EXPECT_THROW(publish(empty), std::runtime_error);
    // Covers both attempts: neither the missing video nor the empty one led to a request.
    EXPECT_TRUE(server.requests().isEmpty());
}
