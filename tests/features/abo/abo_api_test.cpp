/*
 * Runs AboApi calls against a test server and checks both ends: the request that went out, and the
 * value or exception that came back. By default StandinAboModel answers and stores notes and
 * happiness tests, so later calls can read back what earlier ones saved. Where a test needs an
 * answer of a special shape, it puts a fixed reply in place of the servlet's handler. The account
 * and the server host must be set before the first call, which SetUp does.
 */
#include "features/abo/abo_api.h"

#include "core/l10n/app_strings.h"
#include "core/network/api_exception.h"
#include "core/storage/app_prefs.h"
#include "core/utils/tv_json.h"
#include "features/abo/models/record_fields.h"

#include "support/account_fixture.h"
#include "support/standin_abo_model.h"
#include "support/standin_server.h"

#include <gtest/gtest.h>

namespace {

using json = nlohmann::ordered_json;

struct AboApiTest : ::testing::Test {
    AccountFixture account;
    StandinServer server;
    StandinAboModel model{server};
    // The instance is shared by the tests in this process; the server and its model are new for
    // each test, and SetUp points the stored host at them.
    AboApi& api = AboApi::instance();

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        account.setAccount(QStringLiteral("me"));
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
    }

    // A post carries its fields as one TvJson text in the form value "jsonStr". The ordered JSON
    // type keeps the fields in the order they were sent, so tests can compare that too.
    json payloadOf(const StandinRequest& r) { return TvJson::decode(r.formValue(QStringLiteral("jsonStr"))); }
    // Keeps only the writes, in the order they arrived, so that a test can count them and tell the
    // first step from the second.
    QList<StandinRequest> posts() const
    {
        QList<StandinRequest> out;
        for (const StandinRequest& r : server.requests()) {
            if (r.method == QLatin1String("POST"))
                out << r;
        }
        return out;
    }
    void answerAbo(const QByteArray& body)
    {
        // The handler runs later, when a request comes in, so it holds its own copy of the body.
        server.onServlet(QStringLiteral("abo"), [body](const StandinRequest&) { return StandinReply::json(body); });
    }
    void answerHappy(const QByteArray& body)
    {
        server.onServlet(QStringLiteral("happy"), [body](const StandinRequest&) { return StandinReply::json(body); });
    }
};

// An itemId of 0 means that the server has not stored the note yet; a save then sends "Add", and
// with any other id used here "Edit".
AboItem note(const QString& username, const QString& content, qint64 itemId = 0)
{
    AboItem item;
    item.username = username;
    item.content = content;
    item.itemId = itemId;
    item.createTime = QStringLiteral("1700000000000");
    item.token = QStringLiteral("1700000000001");
    return item;
}

} // namespace

TEST(AboApiReadersTest, ToIntSplitAndAt)
{
    struct Case {
        json value;
        std::optional<qint64> expected;
    };
    // Numbers are cut towards zero (12.5 gives 12, -12.9 gives -12), but a text must be a whole
    // number: "17" is read, "12.5" is not. Null, empty text and booleans give no value, so a
    // caller can tell them from a real 0.
    const std::vector<Case> cases{{nullptr, std::nullopt}, {"", std::nullopt},   {12.5, 12}, {-12.9, -12},
                                  {"12.5", std::nullopt},  {true, std::nullopt}, {"17", 17}, {42, 42},
                                  {"x1", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(AboApi::toInt(c.value), c.expected) << c.value.dump();

    EXPECT_EQ(AboApi::split(json(nullptr)), QStringList());
    EXPECT_EQ(AboApi::split(json("")), QStringList());
    // The empty part in the middle is kept, so an entry holds its position; only a null or an
    // empty text gives a list without entries. A plain number is read as its text.
    EXPECT_EQ(AboApi::split(json("5§§7")), (QStringList{"5", "", "7"}));
    EXPECT_EQ(AboApi::split(json(80)), QStringList{"80"});
    EXPECT_EQ(AboApi::at({"a"}, 0), "a");
    // An index past the end gives an empty text, which lets lists of unequal length be read side
    // by side.
    EXPECT_EQ(AboApi::at({"a"}, 3), "");
}

TEST_F(AboApiTest, APlateQueryEncodesEveryValueAndReadsThePageInServerOrder)
{
    // The contents are deliberately out of alphabetical order: "z" in front and id 3 at the end
    // show that the API does not sort.
    model.addNotes("a b", "Goal", {"z", "a", "m"});
    const auto items = runTask(api.getAllAbosFromWeb("Goal", "a b", 1));
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 3);
    EXPECT_EQ((*items)[0].content, "z");
    EXPECT_EQ((*items)[2].itemId, 3);

    runTask(api.getAllAbosFromWeb("Goal", "a b", 3));
    EXPECT_TRUE(server.lastRequest().target.endsWith("username=a+b&plate=Goal&page=3&pageSize=50"))
        << server.lastRequest().target.toStdString();

    // A plate key from a route cannot add parameters of its own.
    runTask(api.getAllAbosFromWeb("Goal&page=9=", "me", 1));
    // Had the key gone out unencoded, the server would have read the plate as "Goal" and seen a
    // second page parameter of 9.
    EXPECT_EQ(server.lastRequest().queryValue("plate"), "Goal&page=9=");
    EXPECT_EQ(server.lastRequest().queryValue("page"), "1");
}

TEST_F(AboApiTest, PlateAnswersOfOtherShapes)
{
    struct Case {
        QByteArray body;
        qsizetype count;
    };
    // Ten notes more than a page holds; the API keeps the first 50 even when the server sends
    // more.
    QByteArray sixty = "[";
    for (int i = 0; i < 60; ++i)
        sixty += (i ? "," : "") + QByteArray(R"({"content":"n"})");
    sixty += "]";
    // An object where a list is expected reads as an empty page. Entries that are no objects still
    // count, so the third body gives four items.
    const std::vector<Case> cases{
        {"[]", 0}, {R"({"list": []})", 0}, {R"([{"content":"x"}, 5, "s", null])", 4}, {sixty, 50}};
    for (const Case& c : cases) {
        answerAbo(c.body);
        const auto items = runTask(api.getAllAbosFromWeb("Goal", "me", 1));
        ASSERT_TRUE(items.has_value());
        EXPECT_EQ(items->size(), c.count) << c.body.left(40).toStdString();
    }
    answerAbo(R"([{"content":"x"}, 5])");
    // Such an entry becomes a default AboItem in its place in the list.
    EXPECT_EQ(runTask(api.getAllAbosFromWeb("Goal", "me", 1))->at(1), AboItem());

    // Unlike an odd entry, a body that cannot be parsed and a field of the wrong type fail the
    // whole call.
    answerAbo("oops");
    EXPECT_THROW(runTask(api.getAllAbosFromWeb("Goal", "me", 1)), std::runtime_error);
    answerAbo(R"([{"content":5}])");
    EXPECT_THROW(runTask(api.getAllAbosFromWeb("Goal", "me", 1)), abo_fields::FieldTypeError);
}

TEST_F(AboApiTest, SavesSendAddOrEditWithTheOwnerFields)
{
    const auto added = runTask(api.saveAboToWeb("Goal", note("me", "first")));
    ASSERT_TRUE(added.has_value());
    json sent = payloadOf(server.lastRequest());
    EXPECT_EQ(server.lastRequest().formValue("type"), "save");
    std::vector<std::string> keys;
    for (auto it = sent.begin(); it != sent.end(); ++it)
        keys.push_back(it.key());
    // An "Add" has neither item_id nor edit_user, and "come" is left out as long as it is empty.
    EXPECT_EQ(keys, (std::vector<std::string>{"plate", "username", "content", "create_time", "token", "action",
                                              "OtherChange"}));
    EXPECT_EQ(sent["action"], "Add");
    EXPECT_EQ(sent["OtherChange"], "false");
    EXPECT_EQ(added->itemId, 1);
    EXPECT_EQ(model.notes("me", "Goal").size(), 1);

    // Ids run on across members: "first" took id 1, so bob's note gets 2, the id used in the edit
    // below.
    model.addNotes("bob", "Goal", {"bob's"});
    runTask(api.saveAboToWeb("Goal", note("bob", "changed by me", 2)));
    sent = payloadOf(server.lastRequest());
    EXPECT_EQ(sent["action"], "Edit");
    EXPECT_EQ(sent["item_id"], "2");
    // The note stays under its owner bob, while edit_user names the account that made the change.
    EXPECT_EQ(sent["OtherChange"], "true");
    EXPECT_EQ(sent["edit_user"], "me");
    EXPECT_FALSE(sent.contains("come"));
    EXPECT_EQ(model.notes("bob", "Goal")[0].content, "changed by me");

    AboItem result = note("me", "done");
    result.come = "Abo12";
    runTask(api.saveAboToWeb("Results", result));
    EXPECT_EQ(payloadOf(server.lastRequest())["come"], "Abo12");
}

TEST_F(AboApiTest, ASaveAnswerWithoutFieldsGivesTheValuesSent)
{
    // The answer names no id and no times, so the result takes them from the item that was sent.
    answerAbo(R"({"ok":1})");
    AboItem item = note("me", "x", 9);
    item.editTime = "e";
    const auto result = runTask(api.saveAboToWeb("Goal", item));
    EXPECT_EQ(result->itemId, 9);
    EXPECT_EQ(result->createTime, "1700000000000");
    EXPECT_EQ(result->editTime, "e");

    // Each field falls back by itself: "12.5" is no whole number, so id 9 stays; the number 170 is
    // taken as text; a null edit time leaves the "e" that was sent.
    answerAbo(R"({"item_id":"12.5","create_time":170,"edit_time":null})");
    const auto odd = runTask(api.saveAboToWeb("Goal", item));
    EXPECT_EQ(odd->itemId, 9);
    EXPECT_EQ(odd->createTime, "170");
    EXPECT_EQ(odd->editTime, "e");
}

TEST_F(AboApiTest, ARefusedMemberTextSendsNothing)
{
    // The first two contain the marks that TvJson puts between fields and between a key and its
    // value, as in the answer "{result§:true§§hv_ids§:3...}" further down. Sent as they are, they
    // would split the payload in the wrong places.
    for (const QString& content : {QStringLiteral("a§§b"), QStringLiteral("x§:y"), QStringLiteral("卐")})
        EXPECT_THROW(runTask(api.saveAboToWeb("Goal", note("me", content))), ApiException);
    HappyTestInput input;
    input.username = "me";
    input.hbMoney = "1§§2";
    EXPECT_THROW(runTask(api.saveHappyTest(input)), ApiException);
    // The check comes before any request, for notes and for happiness tests alike.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AboApiTest, ACrossOutCopiesToResultsThenDeletes)
{
    model.addNotes("me", "Abo12", {"run"});
    AboItem item = note("me", "run", 1);
    item.author = "me";
    ASSERT_TRUE(runVoidTask(api.finishAboFromWeb(item, "Abo12")));
    const QList<StandinRequest> sent = posts();
    // The order matters: the copy goes to Results first and the delete follows. If the second step
    // fails, the note exists twice; the other way round it would be lost.
    ASSERT_EQ(sent.size(), 2);
    const json copy = payloadOf(sent[0]);
    EXPECT_EQ(copy["plate"], "Results");
    EXPECT_EQ(copy["action"], "Add");
    EXPECT_EQ(copy["come"], "Abo12");
    EXPECT_EQ(sent[1].formValue("type"), "delAboFromWebForItemID");
    EXPECT_EQ(payloadOf(sent[1])["item_id"], "1");
    EXPECT_TRUE(model.notes("me", "Abo12").isEmpty());
    ASSERT_EQ(model.notes("me", "Results").size(), 1);
    EXPECT_EQ(model.notes("me", "Results")[0].come, "Abo12");

    server.clearRequests();
    // This note has id 0, so there is nothing on the server to delete and the copy is the only
    // post.
    ASSERT_TRUE(runVoidTask(api.finishAboFromWeb(note("me", "never stored"), "Todo")));
    EXPECT_EQ(posts().size(), 1) << "a note without a server id sends no delete";
}

TEST_F(AboApiTest, AFailedCopySendsNoDelete)
{
    model.addNotes("me", "Abo12", {"run"});
    // The model refuses the copy, and the one post counted is that copy; the exception keeps the
    // delete from going out.
    model.setRefusePosts(true);
    EXPECT_THROW(runVoidTask(api.finishAboFromWeb(note("me", "run", 1), "Abo12")), ApiException);
    EXPECT_EQ(posts().size(), 1);

    model.setRefusePosts(false);
    server.clearRequests();
    // The same with a plain HTTP error in place of a refusal. This handler takes over from the
    // model's for the rest of the test.
    server.onServlet("abo", [](const StandinRequest&) { return StandinReply::withStatus(500); });
    EXPECT_THROW(runVoidTask(api.finishAboFromWeb(note("me", "run", 1), "Abo12")), ApiException);
    EXPECT_EQ(posts().size(), 1);
}

TEST_F(AboApiTest, AResultOfFalseFailsEveryPost)
{
    // The server's refusal may come as a boolean or as text, and both have to count.
    for (const QByteArray& body : {QByteArray(R"({"result":false})"), QByteArray(R"({"result":"false"})")}) {
        answerAbo(body);
        answerHappy(body);
        // Written out as try and catch because the message is checked as well; ADD_FAILURE is
        // reached only if nothing was thrown.
        try {
            runTask(api.saveAboToWeb("Goal", note("me", "x")));
            ADD_FAILURE() << "save";
        } catch (const ApiException& e) {
            EXPECT_EQ(e.message(), AppStrings::serverRefused());
        }
        EXPECT_THROW(runVoidTask(api.delAboFromWebForItemID("Goal", 3)), ApiException);
        EXPECT_THROW(runVoidTask(api.finishAboFromWeb(note("me", "x", 4), "Abo12")), ApiException);
        EXPECT_THROW(runTask(api.saveHappyTest(HappyTestInput{"me"})), ApiException);
    }
    // The second step of a cross-out refused: the copy stands, the call fails.
    int calls = 0;
    // The first call, the copy, is accepted and the second, the delete, is refused. The count of 2
    // shows that the delete was really tried.
    server.onServlet("abo", [&](const StandinRequest&) {
        return StandinReply::json(++calls == 1 ? R"({"result":true,"item_id":8})" : R"({"result":false})");
    });
    EXPECT_THROW(runVoidTask(api.finishAboFromWeb(note("me", "x", 4), "Abo12")), ApiException);
    EXPECT_EQ(calls, 2);
}

TEST_F(AboApiTest, HappinessListsAreReadByTheIdList)
{
    // The id list alone decides how many items there are. Two ids and one value give two items,
    // the second with an empty value; the user name comes from the call, not from the answer.
    answerHappy(R"({"result":true,"hv_ids":"5§7","values":"80"})");
    auto values = runTask(api.getHappyItemsFromWeb("a b"));
    ASSERT_EQ(values->size(), 2);
    EXPECT_EQ((*values)[0].hvId, 5);
    EXPECT_EQ((*values)[1].hvId, 7);
    EXPECT_EQ((*values)[0].value, "80");
    EXPECT_EQ((*values)[1].value, "");
    EXPECT_EQ((*values)[1].username, "a b");
    EXPECT_TRUE(server.lastRequest().target.endsWith("type=getHappyItemsFromWeb&username=a+b&last_time=0"));

    // An id that is no number becomes 0 and keeps its place. The third person has no id beside it
    // and is dropped.
    answerHappy(R"({"result":"true","hb_ids":"x§2","persons":"10§20§30","moneys":"1"})");
    auto bases = runTask(api.getHappyBaseFromWeb("me"));
    ASSERT_EQ(bases->size(), 2);
    EXPECT_EQ((*bases)[0].hbId, 0);
    EXPECT_EQ((*bases)[1].person, "20");
    EXPECT_EQ((*bases)[1].money, "");

    // The TvJson form of the same answer.
    answerHappy("{result§:true§§hv_ids§:3§§values§:55.5}");
    values = runTask(api.getHappyItemsFromWeb("me"));
    ASSERT_EQ(values->size(), 1);
    EXPECT_EQ((*values)[0].value, "55.5");

    // Reading is more lenient than posting: a false or missing result, a list in place of an
    // object, or an empty id list gives an empty list and no exception.
    for (const QByteArray& body : {QByteArray(R"({"result":"false","hv_ids":"1"})"), QByteArray(R"({"hv_ids":"1"})"),
                                   QByteArray("[1,2]"), QByteArray(R"({"result":true,"hv_ids":""})")}) {
        answerHappy(body);
        EXPECT_TRUE(runTask(api.getHappyItemsFromWeb("me"))->isEmpty()) << body.toStdString();
    }
}

TEST_F(AboApiTest, AHappinessTestIsStoredAndItsIndexComesFromTheServer)
{
    // The values after the name are six importances (person, family, friend, money, help, hobby),
    // then the scores for meaning and efficiency, then six scores in the same order as the
    // importances.
    const HappyTestInput input{"me", "30", "20", "10", "20", "10", "10", "8", "7", "9", "8", "7", "6", "5", "4"};
    const auto saved = runTask(api.saveHappyTest(input));
    const json sent = payloadOf(server.lastRequest());
    std::vector<std::string> keys;
    for (auto it = sent.begin(); it != sent.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"username", "hb_person", "hb_family", "hb_friend", "hb_money", "hb_help",
                                              "hb_hobby", "hv_meaning", "hv_efficiency", "hv_person", "hv_family",
                                              "hv_friend", "hv_money", "hv_help", "hv_hobby"}));
    // The importance set and the scores are stored as two records that draw on one run of ids,
    // hence 1 and 2.
    EXPECT_EQ(saved->hbId, 1);
    EXPECT_EQ(saved->hvId, 2);
    // person 30×9 + family 20×8 + friend 10×7 + help 10×5 + money 20×6 + hobby 10×4 = 710.
    EXPECT_EQ(saved->hvValue, "71.0");
    // Reads the test back from the server; money is the score 6 here, not the importance 20.
    const auto values = runTask(api.getHappyItemsFromWeb("me"));
    ASSERT_EQ(values->size(), 1);
    EXPECT_EQ((*values)[0].value, "71.0");
    EXPECT_EQ((*values)[0].money, "6");
}
