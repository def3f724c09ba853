/*
 * Checks the client of the book service: the addresses it asks for, the records it reads, the
 * bodies it posts and the text a member sees when a call fails. Most tests set a reply for the
 * ebook servlet, run a call to its end, and look at its result or at the last request the server
 * saw. Host and user name come from the stored preferences, so SetUp writes both before a call is
 * made. The last two tests need no server, since they cover the error texts and the building of
 * picture and cover addresses.
 */
#include "features/ebook/ebook_api.h"

#include "core/config/app_config.h"
#include "core/l10n/app_strings.h"
#include "core/network/api_exception.h"
#include "core/network/transport_error.h"
#include "core/storage/app_prefs.h"
#include "features/ebook/ebook_api_exception.h"
#include "features/ebook/ebook_error_text.h"

#include "support/account_fixture.h"
#include "support/standin_server.h"

#include <gtest/gtest.h>

namespace {

using json = nlohmann::ordered_json;

struct EbookApiTest : ::testing::Test {
    AccountFixture account;
    StandinServer server;
    EbookApi& api = EbookApi::instance();

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        // The space and the ampersand are there on purpose: a name left unencoded, or encoded
        // twice, would give a different address.
        account.setAccount(QStringLiteral("a b&c"));
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
        // Some expected texts are written out in English, such as "Server error: 500".
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));
    }
    // The reply is captured by value, so a temporary may be passed and the same answer serves one
    // call after another until the next answer().
    void answer(const StandinReply& reply)
    {
        server.onServlet(QStringLiteral("ebook"), [reply](const StandinRequest&) { return reply; });
    }
    // The member's text for a call that must fail.
    template <typename T>
    QString failureText(QCoro::Task<T> task)
    {
        try {
            // A task without a value needs the other helper: saveProgress takes the first branch,
            // fetchBooks the second. The branch is chosen at compile time, so the unused one is
            // not built for that type.
            if constexpr (std::is_void_v<T>)
                runVoidTask(std::move(task));
            else
                runTask(std::move(task));
        } catch (...) {
            // Catching everything and passing on the exception pointer leaves the sorting by type
            // to ebookErrorText, which is what is being tested.
            return ebookErrorText(std::current_exception());
        }
        // Records the failure without leaving the function, so the empty text goes back to the
        // caller.
        ADD_FAILURE() << "the call did not fail";
        return {};
    }
    QString lastTarget() const { return server.lastRequest().target; }
};

} // namespace

TEST_F(EbookApiTest, EveryReadNamesTheEncodedUserOnce)
{
    // An empty list suits the three list calls. The chapter and the progress are read from an
    // object, so the answer changes to {} before them.
    answer(StandinReply::json("[]"));
    runTask(api.fetchBooks());
    EXPECT_TRUE(lastTarget().endsWith("/plugins/SkelbyPlugin/ebook?action=books&username=a+b%26c"))
        << lastTarget().toStdString();
    // The server decodes a+b%26c back to the stored name, which shows that it was encoded exactly
    // once.
    EXPECT_EQ(server.lastRequest().queryValue("username"), "a b&c");
    runTask(api.fetchToc(12));
    EXPECT_TRUE(lastTarget().endsWith("ebook?action=toc&fileId=12&username=a+b%26c")) << lastTarget().toStdString();
    runTask(api.fetchBookmarks(12));
    EXPECT_TRUE(lastTarget().endsWith("ebook?action=bookmarks&username=a+b%26c&bookId=12"))
        << lastTarget().toStdString();
    answer(StandinReply::json("{}"));
    runTask(api.fetchChapter(12));
    // The chapter index was not given and goes out as 0. The comparison also fixes the order of
    // the parameters, which differs between calls: username comes last here but before bookId for
    // bookmarks and progress.
    EXPECT_TRUE(lastTarget().endsWith("ebook?action=chapter&bookId=12&chapterIndex=0&username=a+b%26c"))
        << lastTarget().toStdString();
    runTask(api.fetchProgress(3));
    EXPECT_TRUE(lastTarget().endsWith("ebook?action=progress&username=a+b%26c&bookId=3")) << lastTarget().toStdString();

    // Without a stored user the parameter is still sent, empty.
    ASSERT_TRUE(runVoidTask(AppPrefs::remove(QString::fromLatin1(AppPrefs::kUserName))));
    runTask(api.fetchBooks());
    EXPECT_TRUE(lastTarget().endsWith("ebook?action=books&username=")) << lastTarget().toStdString();
    // A query that already names a user is left as it is, so the parameter is not added twice.
    EXPECT_EQ(EbookApi::withUser("action=x&username=q"), "action=x&username=q");
}

TEST_F(EbookApiTest, AnswersAreReadIntoRecords)
{
    answer(StandinReply::json(R"( [{"id":1,"title":"Walden","rating":4.5}, 7] )"));
    const auto books = runTask(api.fetchBooks());
    ASSERT_EQ(books->size(), 2);
    EXPECT_EQ(books->at(0).title, "Walden");
    // The 7 is no object, yet it becomes a default Book and is not dropped, so later entries keep
    // their places.
    EXPECT_EQ(books->at(1), Book());
    answer(StandinReply::json("{}"));
    EXPECT_TRUE(runTask(api.fetchBooks())->isEmpty()); // an empty object is an empty list
    EXPECT_TRUE(runTask(api.fetchToc(1))->isEmpty());

    answer(StandinReply::json(R"([{"id":"a1","title":"One","level":"1"}])"));
    // The level arrives as the text "1" and is read as the number 1.
    EXPECT_EQ(runTask(api.fetchToc(1))->at(0), (TocEntry{"a1", "One", 1}));

    answer(StandinReply::json(R"({"paragraphIndex":"12"})"));
    // Without a position object, paragraphIndex stands in for the block index, even as text: "12"
    // gives block 12.
    EXPECT_EQ(*runTask(api.fetchProgress(1)), (EbookProgress{"", {0, 12, 0, 0.0}}));
    answer(StandinReply::json(R"({"anchorId":"p9","position":{"blockIndex":9,"percent":0.5},"paragraphIndex":1})"));
    // With both present the position wins: block 9 is taken and paragraphIndex 1 is ignored.
    EXPECT_EQ(*runTask(api.fetchProgress(1)), (EbookProgress{"p9", {0, 9, 0, 0.5}}));

    answer(StandinReply::json(R"([{"id":"bm_1","bookId":1,"anchorId":"a","blockIndex":5}])"));
    // A bookmark may carry its block index directly, with no position object around it.
    EXPECT_EQ(runTask(api.fetchBookmarks(1))->at(0).position, (ReaderPosition{0, 5, 0, 0.0}));
}

TEST_F(EbookApiTest, AFiveMegabyteChapterArrivesWhole)
{
    json blocks = json::array();
    // 500 characters in 10,000 blocks make 5,000,000 before the JSON around them. The last anchor,
    // p9999, shows that the end arrived too.
    const std::string text(500, 'x');
    for (int i = 0; i < 10000; ++i)
        blocks.push_back({{"type", "text"}, {"text", text}, {"anchorId", "p" + std::to_string(i)}});
    const json chapter = {{"bookId", 1}, {"chapterIndex", 0}, {"title", "Big"}, {"blocks", blocks}};
    answer(StandinReply::json(QByteArray::fromStdString(chapter.dump())));
    const auto read = runTask(api.fetchChapter(1));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->blocks.size(), 10000);
    EXPECT_EQ(read->blocks.last().anchorId, "p9999");
}

TEST_F(EbookApiTest, WritesSendJsonBodiesAndReadOk)
{
    // The white space around OK must not matter. This answer also serves the bookmark calls below,
    // which return true for it.
    answer(StandinReply::text(" OK \n"));
    runVoidTask(api.saveProgress("p3", 12, {0, 3, 0, 0.25}));
    StandinRequest sent = server.lastRequest();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_TRUE(sent.target.endsWith("ebook?action=progress&username=a+b%26c")) << sent.target.toStdString();
    EXPECT_TRUE(sent.header("content-type").startsWith("application/json"));
    json body = json::parse(sent.body.toStdString());
    // The ordered JSON type keeps the keys as they were sent, so comparing the text checks their
    // order as well. The block index 3 goes out twice, inside position and as paragraphIndex.
    EXPECT_EQ(
        body.dump(),
        R"({"username":"a b&c","bookId":12,"anchorId":"p3","position":{"chapterIndex":0,"blockIndex":3,"charOffset":0,"percent":0.25},"paragraphIndex":3})");

    const Bookmark mark{"bm_5", 12, {0, 3, 0, 0.25}, "p3", "Title", "", 5};
    EXPECT_EQ(runTask(api.saveBookmark(mark)), true);
    body = json::parse(server.lastRequest().body.toStdString());
    EXPECT_EQ(body, mark.toCloudJson("a b&c"));
    EXPECT_TRUE(server.lastRequest().target.endsWith("?action=bookmarks&username=a+b%26c"));

    // With an id the body names the bookmark by that alone. Without one, the book and the anchor
    // have to identify it.
    EXPECT_EQ(runTask(api.deleteBookmark("p3", 12, "bm_5")), true);
    EXPECT_EQ(server.lastRequest().body, R"({"username":"a b&c","id":"bm_5"})");
    EXPECT_EQ(runTask(api.deleteBookmark("p3", 12)), true);
    EXPECT_EQ(server.lastRequest().body, R"({"username":"a b&c","bookId":12,"anchorId":"p3"})");

    // An answer other than OK makes these two calls return false and not throw. The comparison is
    // exact about case, so "ok" is a refusal, and so is an OK wrapped in JSON.
    for (const QByteArray& refusal :
         {QByteArray("FAIL"), QByteArray("ok"), QByteArray(""), QByteArray("{\"r\":\"OK\"}")}) {
        answer(StandinReply::text(refusal));
        EXPECT_EQ(runTask(api.saveBookmark(mark)), false) << refusal.toStdString();
        EXPECT_EQ(runTask(api.deleteBookmark("p3", 12)), false) << refusal.toStdString();
    }
}

TEST_F(EbookApiTest, FailuresBecomeTheMembersTexts)
{
    struct Case {
        StandinReply reply;
        QString text;
    };
    // A status decides first. An answer that is HTML, plain text or blank is taken as a sign that
    // the plugin is not there, while JSON that breaks off gives the book format text, even for the
    // chapter call.
    const std::vector<Case> cases{
        {StandinReply::withStatus(401), AppStrings::ebookServiceAuthBlocked()},
        {StandinReply::withStatus(403), AppStrings::ebookNoPermission()},
        {StandinReply::withStatus(404), AppStrings::ebookBookNotFound()},
        {StandinReply::withStatus(500), "Server error: 500"},
        {StandinReply::bytes("<html><body>Not here</body></html>", "text/html"), AppStrings::ebookServiceNotDeployed()},
        {StandinReply::text("Service down"), AppStrings::ebookServiceNotDeployed()},
        {StandinReply::text("  \n "), AppStrings::ebookServiceNotDeployed()},
        {StandinReply::json(R"([{"id":1,"title":"Wal)"), AppStrings::ebookErrBookFormat()},
    };
    for (const Case& c : cases) {
        answer(c.reply);
        EXPECT_EQ(failureText(api.fetchBooks()), c.text) << c.reply.body.left(30).toStdString();
        EXPECT_EQ(failureText(api.fetchChapter(1)), c.text) << c.reply.body.left(30).toStdString();
    }
    // A number where a text belongs.
    answer(StandinReply::json(R"([{"id":1,"title":5}])"));
    // The JSON is well formed but a field has the wrong type. That gives the general text, not a
    // format one.
    EXPECT_EQ(failureText(api.fetchBooks()), AppStrings::ebookServiceUnavailable());
    answer(StandinReply::json(R"({"title":5,"blocks":[]})"));
    EXPECT_EQ(failureText(api.fetchChapter(1)), AppStrings::ebookServiceUnavailable());
    answer(StandinReply::json("[1,2]"));
    // A list where the chapter object belongs has a text of its own, unlike the broken JSON above.
    EXPECT_EQ(failureText(api.fetchChapter(1)), AppStrings::ebookErrChapterFormat());
    answer(StandinReply::withStatus(500));
    // A failed status throws for a write too, so it does not pass for a refusal.
    EXPECT_EQ(failureText(api.saveProgress("a", 1, {})), "Server error: 500");

    // Nobody listens on this address: the connection is refused.
    ASSERT_TRUE(runVoidTask(
        AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), StandinServer::freshLoopbackHost())));
    // No status ever arrives, so the text is the network one. The delete throws here as well and
    // does not return false.
    EXPECT_EQ(failureText(api.fetchBooks()), AppStrings::ebookErrNetwork());
    EXPECT_EQ(failureText(api.deleteBookmark("a", 1)), AppStrings::ebookErrNetwork());
}

TEST(EbookErrorTextTest, TheTableInOrderAndInBothLanguages)
{
    AccountFixture account;
    // Taking the error as auto keeps its exact type in the exception pointer, so the table can
    // tell the types apart.
    const auto textOf = [](auto error) { return ebookErrorText(std::make_exception_ptr(error)); };
    ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("zh")));
    EXPECT_EQ(textOf(EbookApiException(EbookApiException::Reason::EmptyResponse)),
              "图书服务未部署到服务器，请联系管理员更新 SkelbyPlugin");
    EXPECT_EQ(textOf(EbookApiException(EbookApiException::Reason::ChapterFormat)), "章节服务返回数据格式异常");
    // The cause inside the ApiException picks the text: a bad response shows its status, 502 here,
    // while a timeout or no cause at all gives the network text.
    EXPECT_EQ(textOf(ApiException("x", std::make_shared<TransportError>(TransportError::Kind::BadResponse, "", 502))),
              "服务器响应错误: 502");
    EXPECT_EQ(textOf(ApiException("x", std::make_shared<TransportError>(TransportError::Kind::ReceiveTimeout, ""))),
              "网络连接失败，请稍后重试");
    EXPECT_EQ(textOf(ApiException("x")), "网络连接失败，请稍后重试");
    EXPECT_EQ(textOf(std::runtime_error("x")), "图书服务暂不可用，请检查服务端插件是否已部署");
    // A thrown int is no std::exception, yet it must still give the general text.
    EXPECT_EQ(ebookErrorText(std::make_exception_ptr(42)), "图书服务暂不可用，请检查服务端插件是否已部署");
    ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));
    EXPECT_EQ(textOf(EbookApiException(EbookApiException::Reason::ServiceUnavailable)),
              "Book service is not deployed on the server. Please ask the admin to update SkelbyPlugin.");
}

TEST(EbookUrlTest, PictureAndCoverPaths)
{
    AccountFixture account;
    account.setAccount("a b");
    // The host only has to be stored: these functions build strings and send nothing.
    ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), "127.0.0.9")));
    const QString base = EbookApi::base();
    EXPECT_EQ(base, AppConfig::pluginUrl("127.0.0.9") + "ebook");
    struct Case {
        QString stored;
        QString url;
    };
    // In the first row the backslashes become slashes and book/book_images/ is dropped. 12 is then
    // the book id, and the rest, img/a b.png, goes out encoded as img%2Fa+b.png. The third row
    // shows that spaces around both parts are trimmed. A complete web address passes unchanged. An
    // id that is no number, or a file part that is blank or not there, gives an empty address.
    const std::vector<Case> pictures{
        {R"(book\book_images\12\img\a b.png)", base + "?action=image&bookId=12&file=img%2Fa+b.png&username=a+b"},
        {"/book/book_images/3/p.jpg", base + "?action=image&bookId=3&file=p.jpg&username=a+b"},
        {" 4 /x.png ", base + "?action=image&bookId=4&file=x.png&username=a+b"},
        {"http://elsewhere/p.png", "http://elsewhere/p.png"},
        {"x/pic.png", ""},
        {"12", ""},
        {"12/ ", ""},
        {"book/book_images/", ""},
        {"", ""},
    };
    for (const Case& c : pictures)
        EXPECT_EQ(EbookApi::imageUrl(c.stored), c.url) << c.stored.toStdString();

    const QString root = AppConfig::rootUrl("127.0.0.9");
    // Covers go below the server's root and not through the ebook servlet. A leading slash and the
    // images/ folder are removed first, so /images/book/book_images/7/c.jpg ends as
    // /book/book_images/7/c.jpg. An empty path stays empty and does not turn into the bare root.
    const std::vector<Case> covers{
        {"/images/book/book_images/7/c.jpg", root + "/book/book_images/7/c.jpg"},
        {R"(covers\a.jpg)", root + "/covers/a.jpg"},
        {"https://cdn/c.jpg", "https://cdn/c.jpg"},
        {"images/book/book_images/7/c.jpg", root + "/book/book_images/7/c.jpg"},
        {"", ""},
    };
    for (const Case& c : covers)
        EXPECT_EQ(EbookApi::coverUrl(c.stored), c.url) << c.stored.toStdString();
}
