#include "features/abo/happy_test_state.h"

#include "core/storage/app_prefs.h"
#include "features/abo/abo_controller.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/standin_abo_model.h"
#include "support/standin_server.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using json = nlohmann::ordered_json;

// Members are built in the order they are declared, so the server exists before the model that
// takes it.
struct HappyTestStateTest : ::testing::Test {
    AccountFixture account;
    FakeClock clock{1'714'700'000'000};
    StandinServer server;
    StandinAboModel model{server};
    AboPageServices services = AboPageServices::forApp(nullptr);
    int baseCalls = 0;

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        account.setAccount(QStringLiteral("me"));
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))));
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
        services.controller = {};
        // The original function is copied out before the slot is overwritten, and the lambda holds
        // that copy. If it called through services instead, it would call itself without end.
        const auto real = services.happyBaseFromWeb;
        services.happyBaseFromWeb = [this, real](QString user) {
            ++baseCalls;
            return real(std::move(user));
        };
    }
    // A failed ASSERT in here leaves this helper but not the test that called it.
    void storeBase(const json& base) { ASSERT_TRUE(runVoidTask(AppPrefs::saveHappyBase(base))); }
    // The index order is person, family, friend, money, help, hobby. The server's lists have help
    // before money, so the two orders must not be mixed.
    static void fill(HappyTestState& state, const QStringList& texts)
    {
        for (int i = 0; i < texts.size(); ++i)
            state.setImportance(i, texts[i]);
    }
};

// The check needs more than a right total. "abc" counts as 0 and the other five plates give 100,
// yet the step is refused; -10 and 110 are refused too, although their rows also add up to 100. An
// empty plate is reported by its name, ahead of the message about the total.
TEST_F(HappyTestStateTest, TheSixPlateCheckStopsAtTheFirstFault)
{
    struct Case {
        QStringList fields;
        const char* toast; // nullptr: passes
        int total;
    };
    const Case cases[] = {
        {{"30", "", "20", "10", "5", "35"}, "Family importance cannot be empty", 100},
        {{"30", "30", "20", "10", "5", "4"}, "Six plates must total 100%", 99},
        {{"abc", "30", "20", "10", "5", "35"}, "Six plates must total 100%", 100},
        {{"-10", "40", "20", "10", "5", "35"}, "Six plates must total 100%", 100},
        {{"110", "-10", "0", "0", "0", "0"}, "Six plates must total 100%", 100},
        {{" 30", "30", "20", "10", "5", "5"}, nullptr, 100},
    };
    for (const Case& c : cases) {
        // An empty base is stored for each case, because the case before it has left its own
        // plates in AppPrefs.
        storeBase(json::object());
        HappyTestState state(services);
        state.next();
        ASSERT_EQ(state.step(), 1);
        fill(state, c.fields);
        EXPECT_EQ(state.total(), c.total) << c.fields.join(',').toStdString();
        // The spy starts after the plates are filled in, so the one toast it counts comes from
        // next() itself.
        QSignalSpy toasts(&state, &HappyTestState::toastRequested);
        state.next();
        if (c.toast) {
            ASSERT_EQ(toasts.size(), 1) << c.fields.join(',').toStdString();
            EXPECT_EQ(toasts.at(0).at(0).toString(), QString::fromLatin1(c.toast));
            EXPECT_EQ(state.step(), 1);
        } else {
            EXPECT_TRUE(toasts.isEmpty());
            EXPECT_EQ(state.step(), 2);
        }
    }
    // Each change stored the base as sent: trimmed, "0" for empty.
    EXPECT_EQ(AppPrefs::happyBase().value("person", ""), "30");
}

TEST_F(HappyTestStateTest, StepsMoveByNextAndBackWhichCloseOnlyOnTheFirst)
{
    // The plates add up to 50 + 50 = 100, so the check on step 1 lets next() through. The four "0"
    // entries count as filled in, which is why no server call follows.
    storeBase(json{{"person", "50"}, {"family", "50"}, {"friend", "0"}, {"money", "0"}, {"help", "0"}, {"hobby", "0"}});
    HappyTestState state(services);
    EXPECT_EQ(state.title(), "Meaning & Efficiency");
    state.next();
    EXPECT_EQ(state.step(), 1) << "step 0 has no check";
    EXPECT_EQ(state.title(), "Six Plates");
    state.next();
    EXPECT_EQ(state.title(), "Score Today");
    // backRequested() returns true when the page should close. From step 2 it takes two calls
    // returning false to reach step 0, and the third returns true.
    EXPECT_FALSE(state.backRequested());
    EXPECT_EQ(state.step(), 1);
    EXPECT_FALSE(state.backRequested());
    EXPECT_EQ(state.step(), 0);
    EXPECT_TRUE(state.backRequested());
    EXPECT_EQ(baseCalls, 0) << "a complete stored base asks nothing";
}

TEST_F(HappyTestStateTest, ScoresMustAllBeAboveZero)
{
    // The submit is run straight from step 0, which shows that the score check belongs to
    // runSubmit() and does not rely on the steps before it.
    HappyTestState state(services);
    // Five scores are valid and the last is 0, so the toast has to name the sixth plate, hobby.
    const QList<double> scores{10, 20, 30, 40, 50, 0};
    for (int i = 0; i < 6; ++i)
        state.setScore(i, scores[i]);
    QSignalSpy toasts(&state, &HappyTestState::toastRequested);
    ASSERT_TRUE(runVoidTask(state.runSubmit()));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.at(0).at(0).toString(), "Hobby satisfaction cannot be 0");
    // The refusal comes before anything is posted: the server has no test for this account.
    EXPECT_TRUE(model.happyTests("me").isEmpty());
}

TEST_F(HappyTestStateTest, ASubmitShowsTheServersIndexStoresTheBaseAndStays)
{
    storeBase(json::object());
    HappyTestState state(services);
    // Values are rounded to whole numbers when sent: 49.5 goes out as 50 and 80.4 as 80. The
    // scores below all end in .5 and round up, so 52.5 becomes 53.
    state.setMeaning(49.5);
    state.setEfficiency(80.4);
    fill(state, {"30", "30", "20", "10", "5", "5"});
    state.next();
    state.next();
    for (int i = 0; i < 6; ++i)
        state.setScore(i, 50 + i + 0.5);
    ASSERT_TRUE(runVoidTask(state.runSubmit()));

    const auto tests = model.happyTests("me");
    ASSERT_EQ(tests.size(), 1);
    EXPECT_EQ(tests.front().meaning, "50");
    EXPECT_EQ(tests.front().efficiency, "80");
    // Money is index 3 with 53.5 and help is index 4 with 54.5. The server's list has help first,
    // so 55 comes before 54.
    EXPECT_EQ(tests.front().scores, (QStringList{"51", "52", "53", "55", "54", "56"})) << "help and money swap";
    EXPECT_EQ(state.resultText(), tests.front().value);
    EXPECT_FALSE(state.resultText().isEmpty());
    EXPECT_EQ(state.step(), 2);
    EXPECT_FALSE(state.saving());
    ASSERT_TRUE(runVoidTask(AppPrefs::flush()));
    // Comparing the dumped text checks the order of the keys as well as their values.
    EXPECT_EQ(AppPrefs::happyBase().dump(),
              R"({"person":"30","family":"30","friend":"20","money":"10","help":"5","hobby":"5"})");

    // The refused submit must still end normally, with one toast and the saving flag cleared. If
    // the flag stayed set, the user could not try again.
    model.setRefusePosts(true);
    QSignalSpy toasts(&state, &HappyTestState::toastRequested);
    ASSERT_TRUE(runVoidTask(state.runSubmit()));
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_FALSE(state.saving()) << "the button is usable again";
}

TEST_F(HappyTestStateTest, AnIncompleteStoredBaseIsFilledOnceFromTheNewestServerBase)
{
    // The times are 1000, 2000 and 1500, so the newest base is neither the first nor the last
    // added. Picking by position would give the wrong one.
    model.addHappyTest("me", {"1", "1", "1", "1", "1", "1"}, {"5", "5", "5", "5", "5", "5"}, 1'000);
    model.addHappyTest("me", {"40", "20", "10", "5", "15", "10"}, {"5", "5", "5", "5", "5", "5"}, 2'000);
    model.addHappyTest("me", {"9", "9", "9", "9", "9", "9"}, {"5", "5", "5", "5", "5", "5"}, 1'500);
    // A blank entry and a missing key both count as gaps, while the four held values must survive
    // the fill.
    storeBase(json{{"person", "35"}, {"family", "25"}, {"friend", " "}, {"help", "15"}, {"hobby", "10"}});

    HappyTestState first(services);
    // The stand-in lists help before money: the newest base has help 5, money 15.
    ASSERT_TRUE(waitUntil([&] { return first.importance().at(3) == "15"; }));
    // Held values stay; friend (blank) and money (missing) come from the newest base.
    EXPECT_EQ(first.importance(), (QStringList{"35", "25", "10", "15", "15", "10"}));
    ASSERT_TRUE(runVoidTask(AppPrefs::flush()));
    // Friend keeps its place because its key was already there; money was missing and is appended
    // at the end.
    EXPECT_EQ(AppPrefs::happyBase().dump(),
              R"({"person":"35","family":"25","friend":"10","help":"15","hobby":"10","money":"15"})");
    EXPECT_EQ(baseCalls, 1);

    HappyTestState second(services);
    EXPECT_EQ(second.importance(), first.importance());
    EXPECT_EQ(baseCalls, 1) << "a complete stored base makes no second call";
}

TEST_F(HappyTestStateTest, AStoredBaseThatIsNoObjectReadsEmpty)
{
    // The value is written under the raw key because saveHappyBase() is the way in for proper
    // bases. The text is valid JSON but an array, and it must be treated like an empty base: six
    // blank plates and one request.
    ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QStringLiteral("HAPPY_BASE_me"), QStringLiteral("[1,2]"))));
    HappyTestState state(services);
    EXPECT_EQ(state.importance(), QStringList(6, QString()));
    EXPECT_EQ(baseCalls, 1);
}

} // namespace
