#include "features/mine/edit_user_info_state.h"

#include "core/storage/app_prefs.h"
#include "core/utils/tv_json.h"
#include "features/contacts/user_dao.h"
#include "features/mine/basic_db.h"

#include "support/account_fixture.h"
#include "support/pause_gate.h"
#include "support/run_task.h"
#include "support/standin_server.h"
#include "support/kept_fake.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

using json = nlohmann::ordered_json;

// The server's record of alice: member record and self-description in one map, as getUserFromWeb answers.
json serverRecord()
{
    return {{"username", "alice"},
            {"nickname", "Server Alice"},
            {"mobile", "5550100"},
            {"sex", 2},
            {"born", "1990-01-02"},
            {"marital", 1},
            {"avatar", "avatar/a.jpg"},
            {"locked", 0},
            {"roleid", 3},
            {"score", 42},
            {"level", 5},
            {"plate", 1},
            {"email", "alice@example.test"},
            {"create_time", "2024-01-01 10:00:00"},
            {"edit_time", "2024-02-01 10:00:00"},
            {"intro", "server intro"},
            {"height", "180cm"},
            {"weight", "60kg"},
            {"country", 1},
            {"nation", 1},
            {"profession", 3},
            {"now_address", "Server Street"},
            {"temper", 4}};
}

struct EditUserInfoTest : ::testing::Test {
    AccountFixture account;
    StandinServer server;
    // Uses the account's data folder, so it has to be declared after account. It turns the codes
    // of the record into the names the rows show.
    BasicDb basic{BasicDb::Sources{.folder = account.dataPath()}};
    json record = serverRecord();
    // The servlet handler reads this and record at the time of a request, so a test can change
    // either without registering the handler again.
    StandinReply saveReply = StandinReply::json(R"({"result":"true"})");
    PauseGate saveGate;
    std::unique_ptr<EditUserInfoState> state;

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        account.setAccount("alice");
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));
        // The load names its type in the query; everything else on this servlet is answered as a
        // save.
        server.onServlet("user", [this](const StandinRequest& r) {
            if (r.queryValue("type") == "getUserFromWeb")
                return StandinReply::json(QByteArray::fromStdString(record.dump()));
            return saveReply;
        });
    }
    void TearDown() override
    {
        // The state holds a pointer to basic, so it goes before basic is closed. UserDao is a
        // shared instance that outlives the test, so its database is closed here as well.
        state.reset();
        runVoidTask(basic.close());
        runVoidTask(UserDao::instance().close());
    }

    ProfileEditorServices services()
    {
        ProfileEditorServices s;
        s.basic = &basic;
        // The gate lets a test hold a save in flight before the real request is sent. Both records
        // are taken by value, so the coroutine has its own copies and does not depend on the page
        // while it waits.
        s.save = keptFake([this](User user, UserInfo info) -> QCoro::Task<> {
            co_await saveGate.pass();
            co_await StoryApi::instance().saveUserToWeb(user, info);
        });
        return s;
    }
    EditUserInfoState& loaded()
    {
        // Replaces the previous state, so references from an earlier loaded() are dead after this.
        // The check below is an EXPECT because ASSERT cannot be used in a function that returns a
        // value.
        state = std::make_unique<EditUserInfoState>(services());
        EXPECT_TRUE(runVoidTask(state->load()));
        return *state;
    }
    QString value(const QString& key) const
    {
        for (const QVariant& row : state->rows()) {
            if (row.toMap().value("key") == key)
                return row.toMap().value("value").toString();
        }
        // Differs from an empty string, so a missing row cannot pass for a row with no value.
        return "<no row>";
    }
    static void store(const char* key, const QString& text)
    {
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(key), text)));
    }
    QList<StandinRequest> saves() const
    {
        QList<StandinRequest> found;
        // The log also holds the load's requests. A save carries its type in the form, not in the
        // query.
        for (const StandinRequest& r : server.requests()) {
            if (r.formValue("type") == "saveUserToWeb")
                found << r;
        }
        return found;
    }
};

} // namespace

TEST_F(EditUserInfoTest, StoredFieldsWinWhereSetAndEverythingElseComesFromTheServer)
{
    struct Case {
        const char* name;
        QString userJson, infoJson;
        QString nickname, height, nowAddress, country;
    };
    // Its level, score and email differ from the server's on purpose, to show that these stored
    // values lose.
    const QString localUser = R"({"username":"alice","nickname":"Local Alice","sex":1,"level":1,"score":1,)"
                              R"("email":"old@example.test"})";
    // In "both stored" the nickname, height and country 2 are taken from the preferences, but the
    // empty now_address counts as not set and the server's street fills it. Text that is not JSON,
    // or JSON that is not an object, is treated like nothing stored and does not fail the load.
    const QList<Case> cases = {
        {"nothing stored", "", "", "Server Alice", "180cm", "Server Street", "中国"},
        {"both stored", localUser, R"({"height":"170cm","now_address":"","country":2})", "Local Alice", "170cm",
         "Server Street", "美国"},
        {"not JSON", "{nickname", "170cm", "Server Alice", "180cm", "Server Street", "中国"},
        {"not objects", "[1]", R"("text")", "Server Alice", "180cm", "Server Street", "中国"},
    };
    for (const Case& c : cases) {
        store(AppPrefs::kUserJson, c.userJson);
        store(AppPrefs::kUserInfoJson, c.infoJson);
        EditUserInfoState& page = loaded();
        EXPECT_TRUE(page.canSave()) << c.name;
        EXPECT_EQ(value("nickname"), c.nickname) << c.name;
        EXPECT_EQ(value("height"), c.height) << c.name;
        EXPECT_EQ(value("nowAddress"), c.nowAddress) << c.name;
        EXPECT_EQ(value("country"), c.country) << c.name;
        // The fields the page does not edit are the server's, whatever is stored.
        EXPECT_EQ(value("level"), "5") << c.name;
        EXPECT_EQ(page.user().score, 42) << c.name;
        EXPECT_EQ(page.user().email, "alice@example.test") << c.name;
        EXPECT_EQ(page.info().intro, "server intro") << c.name;
        EXPECT_EQ(page.info().temper, 4) << c.name;
        // Neither stored record has a profession, so this is the name of the server's code 3.
        EXPECT_EQ(value("profession"), "前端工程师") << c.name;
    }
}

TEST_F(EditUserInfoTest, AMemberWithNothingSetSeesPlaceholdersAndZeroes)
{
    // Replaced before loaded(), which is when the record is fetched. Every field but the username
    // is then missing, and the page has to open on defaults.
    record = {{"username", "alice"}};
    EditUserInfoState& page = loaded();
    const QVariantList rows = page.rows();
    // Section rows count here too, though their values are skipped below.
    ASSERT_EQ(rows.size(), 26);
    int tappable = 0;
    for (const QVariant& row : rows) {
        const QVariantMap r = row.toMap();
        tappable += r.value("tappable").toBool();
        const QString key = r.value("key").toString();
        if (r.value("section").toBool())
            continue;
        // Free text and the birthday show as empty, height and weight as 0 with their unit, the
        // level as 0, and all remaining rows, which show names for codes, as the placeholder.
        if (key == "nickname" || key == "born" || key == "bornAddress" || key == "nowAddress")
            EXPECT_EQ(r.value("value").toString(), "") << key.toStdString();
        else if (key == "height")
            EXPECT_EQ(r.value("value").toString(), "0cm");
        else if (key == "weight")
            EXPECT_EQ(r.value("value").toString(), "0kg");
        else if (key == "level")
            EXPECT_EQ(r.value("value").toString(), "0");
        else
            EXPECT_EQ(r.value("value").toString(), BasicDb::placeholder()) << key.toStdString();
    }
    EXPECT_EQ(tappable, 23);
}

TEST_F(EditUserInfoTest, WheelsOpenOnTheCurrentNameAndStoreTheChosenCode)
{
    EditUserInfoState& page = loaded();
    QSignalSpy wheels(&page, &EditUserInfoState::wheelRequested);
    ASSERT_TRUE(runVoidTask(page.runTap("sex")));
    ASSERT_EQ(wheels.size(), 1);
    EXPECT_EQ(wheels[0][1].toString(), "Sex");
    const QStringList options = wheels[0][2].toStringList();
    EXPECT_EQ(options.first(), BasicDb::placeholder());
    // The wheel opens by index: the record's sex code 2 has been turned into its name and then
    // found in the options.
    EXPECT_EQ(options.value(wheels[0][3].toInt()), "女");

    ASSERT_TRUE(runVoidTask(page.runWheelAnswer("sex", BasicDb::placeholder())));
    // Choosing the placeholder stores code 0, which is how a field is cleared.
    EXPECT_EQ(page.user().sex, 0);
    EXPECT_EQ(value("sex"), BasicDb::placeholder());
    ASSERT_TRUE(runVoidTask(page.runWheelAnswer("character", "幽默")));
    // The row key is "character" but the code goes into the field disposition, so the two names
    // have to stay paired.
    EXPECT_EQ(page.info().disposition, 6);
    EXPECT_EQ(value("character"), "幽默");

    ASSERT_TRUE(runVoidTask(page.runTap("height")));
    EXPECT_EQ(wheels.last()[2].toStringList(), BasicDb::heights());
    EXPECT_EQ(wheels.last()[3].toInt(), BasicDb::heights().indexOf("180cm"));
    ASSERT_TRUE(runVoidTask(page.runWheelAnswer("height", BasicDb::placeholder())));
    // Height and weight are stored as text and not as codes, so clearing gives an empty string,
    // which the row shows as 0cm.
    EXPECT_EQ(page.info().height, "");
    EXPECT_EQ(value("height"), "0cm");
    ASSERT_TRUE(runVoidTask(page.runWheelAnswer("weight", "72kg")));
    EXPECT_EQ(page.info().weight, "72kg");

    // The birthday has its own signal, with the stored date first and the year list among the
    // other arguments.
    QSignalSpy births(&page, &EditUserInfoState::birthdayRequested);
    ASSERT_TRUE(runVoidTask(page.runTap("born")));
    ASSERT_EQ(births.size(), 1);
    EXPECT_EQ(births[0][0].toString(), "1990-01-02");
    EXPECT_TRUE(births[0][2].toStringList().contains("2000"));
    page.answerBirthday("2024-02-29");
    EXPECT_EQ(value("born"), "2024-02-29");
    ASSERT_TRUE(runVoidTask(page.runTap("level")));
    // Still the two wheels of sex and height: the birthday did not use this signal, and the level
    // cannot be edited.
    EXPECT_EQ(wheels.size(), 2);
}

TEST_F(EditUserInfoTest, DialogAnswersAreTrimmedAndEmptyOrUnsafeTextIsRefused)
{
    EditUserInfoState& page = loaded();
    QSignalSpy toasts(&page, &EditUserInfoState::toastRequested);
    QSignalSpy texts(&page, &EditUserInfoState::textRequested);
    ASSERT_TRUE(runVoidTask(page.runTap("nickname")));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0][1].toString(), "Edit Nickname");
    EXPECT_EQ(texts[0][2].toString(), "Server Alice");

    // A null answer means no text came back and changes nothing without a toast. The three answers
    // after it are refused with one toast each.
    page.answerText("nickname", QVariant());
    page.answerText("nickname", "   ");
    // The saved record is sent as text with § between keys, values and fields and 卐 for an empty
    // text, so either sign inside a value would be read as part of the format.
    page.answerText("bornAddress", "a§§b");
    page.answerText("nowAddress", QString::fromUtf8("卐"));
    EXPECT_EQ(page.user().nickname, "Server Alice");
    EXPECT_EQ(page.info().bornAddress, "");
    EXPECT_EQ(page.info().nowAddress, "Server Street");
    ASSERT_EQ(toasts.size(), 3);
    EXPECT_EQ(toasts[0][0].toString(), "Content cannot be empty");

    page.answerText("nickname", "  Alice B  ");
    page.answerText("bornAddress", " Harbour Road 1 ");
    EXPECT_EQ(page.user().nickname, "Alice B");
    EXPECT_EQ(page.info().bornAddress, "Harbour Road 1");
}

TEST_F(EditUserInfoTest, AProfessionAnswerShowsItsNamesAndStoresTheLastCode)
{
    EditUserInfoState& page = loaded();
    struct Case {
        QVariant answer;
        QString shown;
        qint64 code;
    };
    // An answer is a chain of name%code parts joined by "-": the names are shown and the last code
    // is stored. The cases share one page, so the null answer and "no code" must leave the A-B and
    // 7 of the first case. In "C%x" the code is no number and becomes 0; "D%5%6" has two percent
    // signs, so that part is dropped and only E with 8 remains.
    const QList<Case> cases = {
        {"A%3-B%7", "A-B", 7}, {QVariant(), "A-B", 7}, {"no code", "A-B", 7},
        {"C%x", "C", 0},       {"D%5%6-E%8", "E", 8},  {"后端工程师%4", "后端工程师", 4},
    };
    for (const Case& c : cases) {
        page.answerProfession(c.answer);
        EXPECT_EQ(value("profession"), c.shown) << c.answer.toString().toStdString();
        EXPECT_EQ(page.info().profession, c.code) << c.answer.toString().toStdString();
    }
}

TEST_F(EditUserInfoTest, SaveStoresBothRecordsSendsThemAndClosesOnceTheServerTookThem)
{
    EditUserInfoState& page = loaded();
    page.answerText("nickname", "Alice B");
    ASSERT_TRUE(runVoidTask(page.runWheelAnswer("sex", "男")));
    page.answerBirthday("2024-02-29");
    page.answerProfession("后端工程师%4");
    page.answerText("nowAddress", "New Street 2");
    QSignalSpy closes(&page, &EditUserInfoState::closeRequested);
    QSignalSpy toasts(&page, &EditUserInfoState::toastRequested);
    ASSERT_TRUE(runVoidTask(page.runSave()));

    ASSERT_EQ(saves().size(), 1);
    const QString sent = saves().first().formValue("jsonStr");
    // The whole text is compared because the format depends on the order of the fields, on "§:"
    // after a key and on "§§" between fields. Empty texts go out as 卐, unset codes as 0 and the
    // id_card as null. The email is not sent, though the stored copy below keeps it.
    const QString expected =
        "{user§:true§§username§:alice§§nickname§:Alice B§§plate§:1§§mobile§:5550100§§sex§:1§§born§:2024-02-29§§"
        "marital§:1§§avatar§:avatar/a.jpg§§locked§:0§§roleid§:3§§score§:42§§level§:5§§"
        "create_time§:2024-01-01 10:00:00§§edit_time§:2024-02-01 10:00:00§§userInfo§:true§§id_card§:null§§"
        "intro§:server intro§§my_goal§:卐§§support_mission§:卐§§height§:180cm§§weight§:60kg§§shape§:0§§"
        "disposition§:0§§now_address§:New Street 2§§born_address§:卐§§origin§:0§§nation§:1§§country§:1§§city§:0§§"
        "constellation§:0§§profession§:4§§education§:0§§sport§:0§§movie§:0§§music§:0§§isSmoke§:0§§isDrink§:0§§"
        "salary§:0§§isChildren§:0§§house§:0§§car§:0§§howMarital§:0§§wantChildren§:0§§houseword§:0§§pet§:0§§"
        "temper§:4}";
    EXPECT_EQ(sent, expected);
    ASSERT_EQ(closes.size(), 1);
    EXPECT_TRUE(closes[0][0].toBool());
    EXPECT_EQ(toasts.last()[0].toString(), "Saved");

    const json storedUser = json::parse(AppPrefs::userJson().toStdString());
    EXPECT_EQ(storedUser.value("nickname", ""), "Alice B");
    EXPECT_EQ(storedUser.value("email", ""), "alice@example.test");
    EXPECT_EQ(storedUser.value("score", 0), 42);
    const json storedInfo = json::parse(AppPrefs::userInfoJson().toStdString());
    EXPECT_EQ(storedInfo.value("profession", 0), 4);

    // The next load shows the same names, the profession through its code.
    EditUserInfoState& again = loaded();
    EXPECT_EQ(value("profession"), "后端工程师");
    EXPECT_EQ(value("sex"), "男");
    EXPECT_EQ(value("born"), "2024-02-29");
    EXPECT_EQ(again.user().nickname, "Alice B");
}

TEST_F(EditUserInfoTest, AServerFailureKeepsThePageOpenWithTheEditsAndSaysWhy)
{
    EditUserInfoState& page = loaded();
    page.answerText("nickname", "Alice B");
    saveReply = StandinReply::withStatus(500);
    QSignalSpy closes(&page, &EditUserInfoState::closeRequested);
    QSignalSpy toasts(&page, &EditUserInfoState::toastRequested);
    ASSERT_TRUE(runVoidTask(page.runSave()));
    EXPECT_TRUE(closes.isEmpty());
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts[0][0].toString().startsWith("Save failed: ")) << toasts[0][0].toString().toStdString();
    // The reason from below may already carry this prefix, and it must not be shown twice.
    EXPECT_FALSE(toasts[0][0].toString().startsWith("Save failed: Save failed"))
        << toasts[0][0].toString().toStdString();
    EXPECT_TRUE(page.canSave());
    EXPECT_EQ(page.user().nickname, "Alice B");
    // The edits are stored locally before the server's answer is known, so a failed save does not
    // lose them.
    EXPECT_TRUE(AppPrefs::userJson().contains("Alice B"));

    // A reply with status 200 can still refuse the save; the result field decides, and the page
    // stays open as with an error status.
    saveReply = StandinReply::json(R"({"result":"false"})");
    ASSERT_TRUE(runVoidTask(page.runSave()));
    EXPECT_TRUE(closes.isEmpty());
    EXPECT_FALSE(toasts.last()[0].toString().startsWith("Save failed: Save failed"));

    saveReply = StandinReply::json(R"({"result":"true"})");
    // The same page saves again with the same edits, so a failure must not leave it stuck in the
    // saving state.
    ASSERT_TRUE(runVoidTask(page.runSave()));
    EXPECT_EQ(closes.size(), 1);
}

TEST_F(EditUserInfoTest, AFailedLoadShowsItsErrorAndNeverSavesBlankRecords)
{
    store(AppPrefs::kUserJson, R"({"username":"alice","nickname":"Kept"})");
    // Replaces the handler from SetUp(), so the load gets no answer. load() still finishes
    // normally and reports the failure through errorText().
    server.onServlet("user", [](const StandinRequest&) { return StandinReply::drop(); });
    EditUserInfoState& page = loaded();
    EXPECT_FALSE(page.loading());
    EXPECT_FALSE(page.errorText().isEmpty());
    EXPECT_FALSE(page.canSave());
    QSignalSpy wheels(&page, &EditUserInfoState::wheelRequested);
    ASSERT_TRUE(runVoidTask(page.runTap("sex")));
    EXPECT_TRUE(wheels.isEmpty());
    // Nothing was loaded, so a save now would write empty fields over the member's record. It has
    // to leave the stored JSON as it was and send no request.
    ASSERT_TRUE(runVoidTask(page.runSave()));
    EXPECT_EQ(AppPrefs::userJson(), R"({"username":"alice","nickname":"Kept"})");
    EXPECT_EQ(AppPrefs::userInfoJson(), "");
    EXPECT_TRUE(saves().isEmpty());
}

TEST_F(EditUserInfoTest, AHeldSaveIgnoresASecondTapAndStillReachesTheServerAfterThePageCloses)
{
    EditUserInfoState& page = loaded();
    page.answerText("nickname", "Alice B");
    // Closed before the save starts, so the request is held before it reaches the server.
    saveGate.close();
    page.save();
    page.save();
    // Had the second tap started its own save, two would be waiting at the gate.
    ASSERT_TRUE(waitUntil([&] { return saveGate.held() == 1; }));
    EXPECT_TRUE(page.saving());
    EXPECT_FALSE(page.canSave());
    page.save();
    EXPECT_EQ(saveGate.held(), 1);

    state.reset(); // the member leaves while the server is asked
    // Opened only after the state is destroyed, so the rest of the save has to run without the
    // page.
    saveGate.open();
    // The load made the first request and the save makes the second.
    ASSERT_TRUE(server.waitForRequests(2));
    ASSERT_EQ(saves().size(), 1);
    EXPECT_TRUE(saves().first().formValue("jsonStr").contains("nickname§:Alice B"));
}
