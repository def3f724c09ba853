/*
 * Drives AboController through real API calls to a test server and checks the state it holds for
 * each plate and member: items, further pages, loading, error and whether the cache is shown. A
 * test usually fills the model, loads a plate or the dashboard and then reads the controller. When
 * the server is made unavailable, entries in AppPrefs decide whether a load shows stored data or
 * an error. Checks on the model tell what reached the server, checks on the controller what a page
 * would show.
 */
#include "features/abo/abo_controller.h"

#include "core/network/api_exception.h"
#include "core/storage/app_prefs.h"
#include "core/utils/abo_sort.h"
#include "core/utils/async.h"
#include "features/login/account_logout.h"
#include "models/abo_plate.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/standin_abo_model.h"
#include "support/standin_server.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

namespace {

using json = nlohmann::ordered_json;

struct AboControllerTest : ::testing::Test {
    AccountFixture account;
    FakeClock clock{1'714'700'000'000};
    StandinServer server;
    StandinAboModel model{server};
    // Built before SetUp sets the account and the host, so the controller cannot take either of
    // them at construction.
    std::unique_ptr<AboController> controller = std::make_unique<AboController>();

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        account.setAccount(QStringLiteral("me"));
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
    }

    // A load also finishes normally when the server cannot be reached; the failure shows only in
    // errorOf, so this assertion holds in the offline tests too. An empty user stands for the own
    // account.
    void load(const QString& plate, int page, const QString& user = {})
    {
        ASSERT_TRUE(runVoidTask(controller->loadPlate(plate, page, user)));
    }
    void loadDashboard(const QString& user = {}) { ASSERT_TRUE(runVoidTask(controller->loadDashboard(user))); }
    // Writes the text as it is, which lets tests plant broken entries as well as good ones.
    void cache(const QString& name, const QString& text) { runVoidTask(AppPrefs::setCachedJson(name, text)); }

    QStringList contents(const QString& plate, const QString& user = {}) const
    {
        QStringList out;
        for (const AboItem& item : controller->itemsOf(plate, user))
            out << item.content;
        return out;
    }
};

// Counts down, so numberedNotes(120) starts with "note 120" and ends with "note 001". The server's
// order is thus the reverse of the sorted one, and a plate that was not sorted would be noticed.
// The leading zeros make text order and number order agree.
QStringList numberedNotes(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("note %1").arg(count - i, 3, 10, QLatin1Char('0'));
    return out;
}

// Compares neighbours by the application's own rule. Equal texts may follow each other, and a list
// of none or one is sorted.
bool isSorted(const QStringList& texts)
{
    for (qsizetype i = 1; i < texts.size(); ++i) {
        if (compareAboContent(texts[i - 1], texts[i]) > 0)
            return false;
    }
    return true;
}

AboItem newNote(const QString& content, const QString& user = QStringLiteral("me"))
{
    AboItem item;
    item.username = user;
    item.content = content;
    // Set to something other than 0, so that a test can see a save bring it back to 0.
    item.state = 1;
    return item;
}

} // namespace

TEST_F(AboControllerTest, PagesOfFiftyLoadInTurnAndThePlateKeepsItsOrder)
{
    model.addNotes("me", "Goal", numberedNotes(120));
    // A plate that was never loaded says that there is more, although nothing is known about it
    // yet.
    EXPECT_TRUE(controller->hasMoreOf("Goal"));
    EXPECT_FALSE(controller->loadingOf("Goal"));

    int changes = 0;
    QObject::connect(controller.get(), &AboController::changed, [&] { ++changes; });
    // With 120 notes the pages bring 50, 50 and 20; the last is shorter than a full page, so
    // nothing more is expected.
    const std::vector<std::pair<int, bool>> pages{{50, true}, {100, true}, {120, false}};
    for (int page = 1; page <= 3; ++page) {
        load("Goal", page);
        EXPECT_EQ(controller->itemsOf("Goal").size(), pages[size_t(page - 1)].first);
        EXPECT_EQ(controller->hasMoreOf("Goal"), pages[size_t(page - 1)].second);
        EXPECT_FALSE(controller->loadingOf("Goal"));
    }
    // Three loads with two signals each.
    EXPECT_EQ(changes, 6);
    EXPECT_TRUE(isSorted(contents("Goal")));
    EXPECT_EQ(contents("Goal").front(), "note 001");
    EXPECT_EQ(controller->itemsOf("Goal", "me").size(), 120) << "the own name and the empty name are one member";

    // The cache holds the first page as fetched, sorted.
    const json cached = json::parse(AppPrefs::getCachedJson("abo_list_Goal_me")->toStdString());
    // The first page is the first 50 notes in the server's order, 120 down to 071, and sorting
    // puts 071 in front. Pages 2 and 3 have not changed the entry.
    ASSERT_EQ(cached.size(), 50u);
    EXPECT_EQ(cached[0]["content"], "note 071");
    EXPECT_EQ(cached[49]["content"], "note 120");
}

TEST_F(AboControllerTest, ASecondLoadOfARunningPlateDoesNothing)
{
    model.addNotes("me", "Goal", {"a"});
    // A QCoro task starts running when it is called, up to its first wait, so the plate is already
    // loading when this returns.
    QCoro::Task<> first = controller->loadPlate("Goal", 1);
    EXPECT_TRUE(controller->loadingOf("Goal"));
    // Finishes without a request because the plate is busy; the single request counted below
    // belongs to the first load.
    EXPECT_TRUE(runVoidTask(controller->loadPlate("Goal", 2)));
    EXPECT_TRUE(runVoidTask(std::move(first)));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(contents("Goal"), QStringList{"a"});
}

TEST_F(AboControllerTest, AFailedFirstPageFallsBackToTheCacheOrTellsTheError)
{
    model.setUnavailable(true);
    load("Goal", 1);
    ASSERT_TRUE(controller->errorOf("Goal").has_value());
    EXPECT_FALSE(controller->errorOf("Goal")->isEmpty());
    EXPECT_FALSE(controller->usingCacheOf("Goal"));

    AboItem b = newNote("b");
    AboItem a = newNote("A");
    // Stored out of order on purpose: the load sorts cached notes too. The key holds both the
    // plate and the member.
    cache("abo_list_Goal_me", QString::fromStdString(json::array({b.toJson(), a.toJson()}).dump()));
    load("Goal", 1);
    EXPECT_EQ(contents("Goal"), (QStringList{"A", "b"}));
    EXPECT_TRUE(controller->usingCacheOf("Goal"));
    // Only one page is ever cached, so there is nothing more to offer offline; the error is gone
    // because there is something to show.
    EXPECT_FALSE(controller->hasMoreOf("Goal"));
    EXPECT_FALSE(controller->errorOf("Goal").has_value());
}

TEST_F(AboControllerTest, BadCacheEntriesAreNoCache)
{
    model.setUnavailable(true);
    // Broken JSON, an object in place of a list, an empty list, entries that are no objects, a
    // field of the wrong type and an empty text. Each has to end like a missing entry: with the
    // error and nothing shown.
    const QStringList entries{"not json", R"({"content":"x"})", "[]", "[1, \"x\"]", R"([{"content":5}])", ""};
    for (const QString& entry : entries) {
        cache("abo_list_Todo_me", entry);
        load("Todo", 1);
        EXPECT_TRUE(controller->itemsOf("Todo").isEmpty()) << entry.toStdString();
        EXPECT_TRUE(controller->errorOf("Todo").has_value()) << entry.toStdString();
        EXPECT_FALSE(controller->usingCacheOf("Todo")) << entry.toStdString();

        cache("happy_dashboard", entry);
        loadDashboard();
        EXPECT_TRUE(controller->dashboard().error.has_value()) << entry.toStdString();
        EXPECT_FALSE(controller->dashboard().offline) << entry.toStdString();
    }
    // "values" that is not an array spoils the entry; a lone importance set is enough to show.
    const std::vector<std::pair<QString, bool>> shapes{{R"({"values":{},"bases":[{}]})", false},
                                                       {R"({"bases":[{}]})", true}};
    for (const auto& [entry, shown] : shapes) {
        cache("happy_dashboard", entry);
        loadDashboard();
        EXPECT_EQ(controller->dashboard().offline, shown) << entry.toStdString();
        EXPECT_EQ(controller->dashboard().error.has_value(), !shown) << entry.toStdString();
    }
}

TEST_F(AboControllerTest, AFailedLaterPageKeepsWhatIsHeld)
{
    model.addNotes("me", "Goal", numberedNotes(60));
    load("Goal", 1);
    model.setUnavailable(true);
    load("Goal", 2);
    // The failed page costs nothing already held, and "more" stays true so that the page can be
    // asked for again. The cache written by page 1 is not brought in, since it holds less than the
    // plate does.
    EXPECT_EQ(controller->itemsOf("Goal").size(), 50);
    EXPECT_TRUE(controller->hasMoreOf("Goal"));
    EXPECT_TRUE(controller->errorOf("Goal").has_value());
    EXPECT_FALSE(controller->usingCacheOf("Goal"));
}

TEST_F(AboControllerTest, ASaveAppendsThenReplacesAndADeleteOfIdZeroSendsNothing)
{
    model.addNotes("me", "Goal", {"old"});
    load("Goal", 1);
    AboItem item = newNote("new");
    item.token = controller->newToken();
    EXPECT_EQ(item.token, "1714700000000");
    ASSERT_TRUE(runVoidTask(controller->saveItem("Goal", item)));
    ASSERT_EQ(controller->itemsOf("Goal").size(), 2);
    // "new" is in front because it sorts before "old"; its id is 2 because "old" took 1.
    const AboItem stored = controller->itemsOf("Goal")[0];
    EXPECT_EQ(stored.content, "new");
    EXPECT_EQ(stored.itemId, 2);
    EXPECT_EQ(stored.state, 0);

    AboItem changed = stored;
    changed.content = "new, changed";
    ASSERT_TRUE(runVoidTask(controller->saveItem("Goal", changed)));
    EXPECT_EQ(contents("Goal"), (QStringList{"new, changed", "old"}));
    // The model keeps the order of arrival, so the note that is first in the controller is second
    // here. The edit replaced it in both places and added no second one.
    EXPECT_EQ(model.notes("me", "Goal")[1].content, "new, changed");

    model.setRefusePosts(true);
    changed.content = "refused";
    // The exception reaches the caller, and the plate keeps the last text that the server
    // accepted.
    EXPECT_THROW(runVoidTask(controller->saveItem("Goal", changed)), ApiException);
    EXPECT_EQ(contents("Goal"), (QStringList{"new, changed", "old"}));
    model.setRefusePosts(false);

    // Two unsaved notes held (as a failed save's caller might leave them) both go.
    cache("abo_list_Todo_me",
          QString::fromStdString(json::array({newNote("x").toJson(), newNote("y").toJson()}).dump()));
    // An offline load from the cache is the way to get notes without a server id into the
    // controller.
    model.setUnavailable(true);
    load("Todo", 1);
    model.setUnavailable(false);
    ASSERT_EQ(controller->itemsOf("Todo").size(), 2);
    server.clearRequests();
    // Notes are matched by id and both of these have 0, so deleting "x" takes "y" along. The
    // requests were cleared before, so an empty list proves that no delete was sent.
    ASSERT_TRUE(runVoidTask(controller->deleteItem("Todo", newNote("x"))));
    EXPECT_TRUE(controller->itemsOf("Todo").isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AboControllerTest, ACrossOutLeavesThePlateAndReachesResults)
{
    model.addNotes("me", "Abo12", {"run", "read"});
    load("Abo12", 1);
    // "run" was added first but sorts after "read", hence index 1.
    const AboItem run = controller->itemsOf("Abo12")[1];
    ASSERT_EQ(run.content, "run");
    ASSERT_TRUE(runVoidTask(controller->finishItem("Abo12", run)));
    EXPECT_EQ(contents("Abo12"), QStringList{"read"});
    // Crossing out does not touch the Results held here; the copy is on the server and appears
    // with the next load.
    EXPECT_TRUE(controller->itemsOf("Results").isEmpty());
    load("Results", 1);
    ASSERT_EQ(controller->itemsOf("Results").size(), 1);
    EXPECT_EQ(controller->itemsOf("Results")[0].come, "Abo12");
    EXPECT_EQ(controller->noteRows("Results")[0].toMap().value("comeTitle"), AboPlate::byKey("Abo12").displayTitle());
}

TEST_F(AboControllerTest, LabelsCountResultsPerLocalDay)
{
    // The time zone belongs to the whole process, so it is put back at the end. tzset makes the C
    // library read the changed variable.
    const QByteArray savedTz = qgetenv("TZ");
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    // The importances add up to 100 and each score is 5, so the sum is 500 and the total, a tenth
    // of it, is the "50.0" checked below.
    const QStringList bases{"20", "20", "20", "20", "10", "10"};
    const QStringList scores{"5", "5", "5", "5", "5", "5"};
    // 00:30 and 23:50 of 3 May, 00:10 of 4 May, noon of 3 May (UTC+8).
    for (qint64 ms : {1714667400000, 1714751400000, 1714752600000, 1714708800000})
        model.addHappyTest("me", bases, scores, ms);
    // A time so far off that its label has no date and keeps only the count.
    model.addHappyTest("me", bases, scores, 9'000'000'000'000'000);
    loadDashboard();
    const QList<QStringList> labels = controller->dimensionLabels();
    ASSERT_EQ(labels.size(), 9);
    // The count looks only at the entry before: the second 3 May test gets (2), 4 May starts again
    // at (1), and the 3 May test after it is (1) once more, not (3).
    EXPECT_EQ(labels[4], (QStringList{"05-03(1)", "05-03(2)", "05-04(1)", "05-03(1)", "(1)"}));
    const QList<QStringList> series = controller->dimensionSeries();
    ASSERT_EQ(series.size(), 9);
    EXPECT_EQ(series[0][0], "50.0");
    EXPECT_EQ(series[1][0], "8");
    // Each happiness test takes two ids, one for the importances and one for the scores, so the
    // fifth ends at 10.
    EXPECT_EQ(controller->latest()->hvId, 10);
    const QVariantMap view = controller->dashboardView();
    EXPECT_TRUE(view.value("hasLatest").toBool());
    EXPECT_EQ(view.value("latest").toMap().value("meaning"), "8");
    EXPECT_EQ(view.value("labels").toList().value(0).toStringList().value(2), "05-04(1)");
    // A null value means that the variable was not set at all, which is not the same as set to an
    // empty text.
    if (savedTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedTz);
    tzset();
}

TEST_F(AboControllerTest, AnEmptyDashboardHasNineEmptySeries)
{
    loadDashboard();
    EXPECT_FALSE(controller->latest().has_value());
    // Nine empty lists and not an empty list, so the dimensions can be read by index without data.
    EXPECT_EQ(controller->dimensionSeries(), QList<QStringList>(9));
    EXPECT_EQ(controller->dimensionLabels(), QList<QStringList>(9));
    EXPECT_FALSE(controller->dashboard().offline);
    // An empty answer is a success and is cached like any other.
    EXPECT_EQ(AppPrefs::getCachedJson("happy_dashboard"), QString(R"({"values":[],"bases":[]})"));
}

TEST_F(AboControllerTest, TheLocalHappyBaseFillsOnlyTheOwnDashboardWhenOffline)
{
    // This is the locally saved importance set, kept apart from the cached dashboard, of which
    // there is none in this test.
    runVoidTask(AppPrefs::saveHappyBase(
        json{{"person", "30"}, {"family", "20"}, {"friend", "10"}, {"money", "20"}, {"help", "10"}, {"hobby", "10"}}));
    model.setUnavailable(true);
    loadDashboard();
    const AboController::Dashboard own = controller->dashboard();
    ASSERT_EQ(own.bases.size(), 1);
    EXPECT_EQ(own.bases[0].username, "me");
    EXPECT_EQ(own.bases[0].money, "20");
    EXPECT_TRUE(own.values.isEmpty());
    EXPECT_TRUE(own.offline);
    EXPECT_FALSE(own.error.has_value());

    // The local set belongs to the own account, so for another member it is not used and the error
    // stands.
    loadDashboard("bob");
    EXPECT_TRUE(controller->dashboard("bob").bases.isEmpty());
    EXPECT_TRUE(controller->dashboard("bob").error.has_value());
}

TEST_F(AboControllerTest, AnotherMembersFailureNeverShowsTheFirstMembersData)
{
    model.addNotes("ann", "Goal", {"ann's goal"});
    model.addHappyTest("ann", {"50", "10", "10", "10", "10", "10"}, {"9", "9", "9", "9", "9", "9"}, 1714667400000);
    load("Goal", 1, "ann");
    loadDashboard("ann");
    ASSERT_EQ(contents("Goal", "ann"), QStringList{"ann's goal"});
    ASSERT_EQ(controller->dashboard("ann").values.size(), 1);

    // From here on ann's data is both held in memory and cached, which makes it the wrong data
    // that could turn up for ben.
    model.setUnavailable(true);
    load("Goal", 1, "ben");
    loadDashboard("ben");
    EXPECT_TRUE(controller->itemsOf("Goal", "ben").isEmpty());
    EXPECT_TRUE(controller->errorOf("Goal", "ben").has_value());
    EXPECT_FALSE(controller->usingCacheOf("Goal", "ben"));
    EXPECT_TRUE(controller->dashboard("ben").values.isEmpty());
    EXPECT_TRUE(controller->dashboard("ben").error.has_value());
    EXPECT_FALSE(controller->latest("ben").has_value());
    EXPECT_TRUE(AppPrefs::getCachedJson("happy_dashboard_ann").has_value());
    // The key without a name is the own dashboard's; loading ann's must not fill it.
    EXPECT_FALSE(AppPrefs::getCachedJson("happy_dashboard").has_value());

    // Ann's data stays hers.
    EXPECT_EQ(contents("Goal", "ann"), QStringList{"ann's goal"});
    EXPECT_FALSE(controller->errorOf("Goal", "ann").has_value());
}

TEST_F(AboControllerTest, ALogOutDropsEverythingAndTheAnswersStillOnTheirWay)
{
    model.addNotes("me", "Goal", {"mine"});
    model.addNotes("me", "Wisdom", {"wise"});
    model.addHappyTest("me", {"50", "10", "10", "10", "10", "10"}, {"9", "9", "9", "9", "9", "9"}, 1714667400000);
    load("Goal", 1);
    loadDashboard();
    ASSERT_FALSE(controller->itemsOf("Goal").isEmpty());

    // The log-out lands while the Wisdom page is on its way.
    bool loggedOut = false;
    const QMetaObject::Connection during =
        QObject::connect(&server, &StandinServer::requestReceived, [&](const StandinRequest& r) {
            if (!loggedOut && r.queryValue("plate") == "Wisdom") {
                // Set before the log-out starts, so that another request for this plate could not
                // start a second one.
                loggedOut = true;
                spawn(AccountLogout::instance().logout(LogoutReason::OtherLogin), "test logout");
            }
        });
    // The member is named because an empty name stands for the account, which the log-out takes
    // away while this load is running.
    load("Wisdom", 1, "me");
    // The handler refers to a local variable, so it must not outlive this part of the test.
    QObject::disconnect(during);
    ASSERT_TRUE(loggedOut);

    EXPECT_TRUE(controller->itemsOf("Goal", "me").isEmpty());
    // The server had a note for this page, yet the answer belongs to the time before the log-out
    // and must not be stored. The loading mark has to be cleared all the same.
    EXPECT_TRUE(controller->itemsOf("Wisdom", "me").isEmpty());
    EXPECT_FALSE(controller->loadingOf("Wisdom", "me"));
    EXPECT_TRUE(controller->dashboard("me").values.isEmpty());
    EXPECT_FALSE(controller->latest("me").has_value());
}
