#include "features/abo/abo_list_page_state.h"

#include "core/network/api_exception.h"
#include "core/storage/app_prefs.h"
#include "features/abo/abo_controller.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/standin_abo_model.h"
#include "support/standin_server.h"
#include "support/kept_fake.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Numbers start at 1 and are padded to three digits, "note 001" to "note 120", so order by text
// and order by number agree up to 999.
QStringList numberedNotes(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("note %1").arg(i + 1, 3, 10, QLatin1Char('0'));
    return out;
}

struct AboListPageStateTest : ::testing::Test {
    AccountFixture account;
    FakeClock clock{1'714'700'000'000};
    StandinServer server;
    StandinAboModel model{server};
    std::unique_ptr<AboController> controller = std::make_unique<AboController>();
    AboPageServices services = AboPageServices::forApp(controller.get());
    QStringList seenChecks;
    QMap<QString, bool> rights;

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        account.setAccount(QStringLiteral("me"));
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))));
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
        services.canSee = keptFake([this](QString member, QString key) -> QCoro::Task<bool> {
            seenChecks << member + ":" + key;
            if (key == "todo")
                throw ApiException(QStringLiteral("perm store down"));
            co_return rights.value(key, false);
        });
    }

    // A started page of the plate, its first page loaded.
    std::unique_ptr<AboListPageState> open(const QString& plate, const QString& user = {})
    {
        // The page gets its services here, so a test that replaces one has to do it before calling
        // open(). Plate and user are set before start(), which begins the load.
        auto state = std::make_unique<AboListPageState>(services);
        state->setPlate(AboPlate::byKey(plate));
        state->setUsername(user);
        state->start();
        EXPECT_TRUE(waitUntil([&] { return !state->loading(); }));
        return state;
    }
    qint64 idOf(const QString& user, const QString& plate, const QString& content) const
    {
        // Looks at the server's notes, where contents() below reads the controller's. The first
        // note with this text wins, so texts within a plate should be unique; -1 means there is
        // none.
        for (const auto& note : model.notes(user, plate)) {
            if (note.content == content)
                return note.itemId;
        }
        return -1;
    }
    QStringList contents(const QString& plate) const
    {
        QStringList out;
        for (const AboItem& item : controller->itemsOf(plate))
            out << item.content;
        return out;
    }
    QString rowRole(AboListPageState& state, int row, int role) const
    {
        // A boolean role comes back as the text "true" or "false".
        return state.rows()->data(state.rows()->index(row), role).toString();
    }
};

TEST_F(AboListPageStateTest, APlateOf120LoadsThreePagesThenAPullStartsAgain)
{
    model.addNotes("me", "Goal", numberedNotes(120));
    auto state = open("Goal");
    EXPECT_EQ(state->rows()->count(), 50);
    EXPECT_EQ(state->countText(), "[ 50 ]");

    // Pages hold 50 notes, so 120 fill 50, 100 and then 120 rows. The repeated last pair is a call
    // after the end, which must change neither the rows nor the counter.
    for (const auto& [rows, counter] : {std::pair{100, 2}, std::pair{120, 3}, std::pair{120, 3}}) {
        ASSERT_TRUE(runVoidTask(state->loadMore()));
        EXPECT_EQ(state->rows()->count(), rows);
        EXPECT_EQ(state->pageCounter(), counter);
    }
    // One request comes from open() and two from the loop; its third pass sent nothing.
    EXPECT_EQ(server.requests().size(), 3) << "no fourth page is asked for";

    QSignalSpy ended(state.get(), &AboListPageState::refreshEnded);
    ASSERT_TRUE(runVoidTask(state->runRefresh()));
    EXPECT_EQ(ended.size(), 1);
    EXPECT_EQ(state->pageCounter(), 1);
    EXPECT_EQ(state->rows()->count(), 50);
    // The end of the list reached before the pull must be forgotten, or this call would load
    // nothing and the rows would stay at 50.
    ASSERT_TRUE(runVoidTask(state->loadMore()));
    EXPECT_EQ(state->pageCounter(), 2);
    EXPECT_EQ(state->rows()->count(), 100);
}

TEST_F(AboListPageStateTest, AFailedFurtherPageIsAskedAgainAtTheNextScroll)
{
    model.addNotes("me", "Goal", numberedNotes(60));
    auto state = open("Goal");
    model.setUnavailable(true);
    ASSERT_TRUE(runVoidTask(state->loadMore()));
    // The counter moves on only after a page has arrived. Had the failure raised it to 2, the next
    // call would ask for page 3 and the last 10 of the 60 notes would be missing.
    EXPECT_EQ(state->pageCounter(), 1);
    EXPECT_EQ(state->rows()->count(), 50);
    model.setUnavailable(false);
    ASSERT_TRUE(runVoidTask(state->loadMore()));
    EXPECT_EQ(state->pageCounter(), 2);
    EXPECT_EQ(state->rows()->count(), 60);
}

TEST_F(AboListPageStateTest, AnotherMembersPlateIsReadOnlyWithoutMultiSelect)
{
    model.addNotes("bob", "Goal", {"bob's goal"});
    // The own plate holds a note as well, so a load that ignores the user would show "my goal"
    // instead.
    model.addNotes("me", "Goal", {"my goal"});
    auto state = open("Goal", "bob");
    EXPECT_TRUE(state->viewingOther());
    EXPECT_FALSE(state->canEdit());
    // Multi-select leads to crossing out and deleting, so a long press does nothing on a plate
    // that can't be edited. A tap still opens the note.
    state->longPressRow(0);
    EXPECT_FALSE(state->multiSelect());

    QSignalSpy editor(state.get(), &AboListPageState::editorRequested);
    state->tapRow(0);
    ASSERT_EQ(editor.size(), 1);
    EXPECT_EQ(editor.at(0).at(0).value<AboItem>().content, "bob's goal");

    // A pull reloads bob's plate, not the own one.
    model.addNotes("bob", "Goal", {"another"});
    ASSERT_TRUE(runVoidTask(state->runRefresh()));
    EXPECT_EQ(state->rows()->count(), 2);
    EXPECT_TRUE(server.requests().back().query.contains({QStringLiteral("username"), QStringLiteral("bob")}));
    EXPECT_TRUE(server.requests().back().query.contains({QStringLiteral("page"), QStringLiteral("1")}));
}

TEST_F(AboListPageStateTest, CrossOutSkipsCrossedOutNotesAndDeleteShrinksTheStoredSet)
{
    model.addNotes("me", "Abo12", {"a first", "b second", "c third"});
    const qint64 first = idOf("me", "Abo12", "a first");
    // The key is made of the user and the plate, and the value is a JSON array of item ids. It has
    // to be stored before open() for the row to appear struck through.
    ASSERT_TRUE(
        runVoidTask(AppPrefs::setValue(QStringLiteral("abo_finished_me_Abo12"), QStringLiteral("[%1]").arg(first))));
    auto state = open("Abo12");
    EXPECT_EQ(rowRole(*state, 0, AboNoteListModel::CrossedOutRole), "true");
    EXPECT_EQ(rowRole(*state, 1, AboNoteListModel::CrossedOutRole), "false");

    QSignalSpy toasts(state.get(), &AboListPageState::toastRequested);
    state->askCrossOut();
    // takeFirst empties the spy, so the next check sees its own toast and not this one.
    EXPECT_EQ(toasts.takeFirst().at(0).toString(), "No item selected");

    // Only the crossed-out note selected: nothing to ask, multi-select ends.
    state->longPressRow(0);
    state->setRowSelected(0, true);
    state->askCrossOut();
    EXPECT_EQ(toasts.takeFirst().at(0).toString(), "Selected items are already Crossed Out");
    EXPECT_FALSE(state->multiSelect());
    EXPECT_EQ(state->dialog(), "");

    // Both selected: only the open one is crossed out.
    state->longPressRow(0);
    state->setRowSelected(0, true);
    state->setRowSelected(1, true);
    state->askCrossOut();
    EXPECT_EQ(state->dialog(), "crossOut");
    state->answerCrossOut(0);
    EXPECT_TRUE(state->multiSelect()) << "Cancel keeps the selection";
    EXPECT_EQ(state->selection().size(), 2);
    // Awaited directly instead of through answerCrossOut, so the checks run after the server has
    // answered. Crossing out an open note moves it from its plate to Results: "b second" leaves
    // Abo12, while "a first", already crossed out, is passed over and stays.
    ASSERT_TRUE(runVoidTask(state->runCrossOut()));
    EXPECT_EQ(contents("Abo12"), (QStringList{"a first", "c third"}));
    ASSERT_EQ(model.notes("me", "Results").size(), 1);
    EXPECT_EQ(model.notes("me", "Results").front().content, "b second");
    EXPECT_FALSE(state->multiSelect());

    // Deleting the struck-through note takes its id out of the stored array.
    state->longPressRow(0);
    state->setRowSelected(0, true);
    state->askDelete();
    EXPECT_EQ(state->dialog(), "delete");
    // Declining must leave the selection alone, as runDelete below works on it.
    state->answerDelete(false);
    ASSERT_TRUE(runVoidTask(state->runDelete()));
    // Flushed first so that the value read next includes the change made by the delete.
    ASSERT_TRUE(runVoidTask(AppPrefs::flush()));
    EXPECT_EQ(AppPrefs::value("abo_finished_me_Abo12").toString(), "[]");
    EXPECT_EQ(contents("Abo12"), QStringList{"c third"});
    EXPECT_TRUE(state->crossedOut().isEmpty());
    EXPECT_FALSE(state->multiSelect());
}

TEST_F(AboListPageStateTest, AFailureInTheMiddleOfARunStopsThereAndSaysSo)
{
    model.addNotes("me", "Goal", {"a", "b", "c"});
    const qint64 b = idOf("me", "Goal", "b");
    const qint64 c = idOf("me", "Goal", "c");
    ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QStringLiteral("abo_finished_me_Goal"),
                                               QStringLiteral("[%1,%2]").arg(idOf("me", "Goal", "a")).arg(c))));
    // Fails for b alone and passes other notes to the real controller. The parameters are taken by
    // value because a coroutine keeps its own copies of them across co_await, where a reference
    // could outlive its object.
    services.deleteItem = keptFake([this, b](QString plate, AboItem item) -> QCoro::Task<> {
        if (item.itemId == b)
            throw ApiException(QStringLiteral("server busy"));
        co_await controller->deleteItem(plate, item);
    });
    auto state = open("Goal");
    state->longPressRow(0);
    state->toggleSelectAll();
    EXPECT_TRUE(state->allSelected());
    QSignalSpy toasts(state.get(), &AboListPageState::toastRequested);
    ASSERT_TRUE(runVoidTask(state->runDelete()));

    // The run deletes a, stops at b and never tries c. What is left stays selected, so the user
    // can try again, and the stored set follows the real deletions: [a, c] becomes [c].
    EXPECT_EQ(contents("Goal"), (QStringList{"b", "c"}));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.at(0).at(0).toString(), "Save failed: server busy");
    EXPECT_TRUE(state->multiSelect());
    EXPECT_EQ(state->selection(), (QSet<qint64>{b, c}));
    ASSERT_TRUE(runVoidTask(AppPrefs::flush()));
    EXPECT_EQ(AppPrefs::value("abo_finished_me_Goal").toString(), QStringLiteral("[%1]").arg(c));
}

TEST_F(AboListPageStateTest, TheStoredCrossedOutSetIsReadLeniently)
{
    model.addNotes("me", "Goal", {"a"});
    const qint64 a = idOf("me", "Goal", "a");
    // Text that isn't a JSON array gives an empty set. Within an array, entries that aren't whole
    // numbers are dropped one by one: "7" is a string, 2.5 a fraction and null no number, which
    // leaves a and 9. An id needs no matching note on the page to be kept.
    const std::pair<QString, QSet<qint64>> cases[] = {
        {QStringLiteral("{\"ids\": [1]}"), {}},
        {QStringLiteral("not json"), {}},
        {QStringLiteral("[%1, \"7\", 2.5, null, 9]").arg(a), {a, 9}},
    };
    for (const auto& [stored, expected] : cases) {
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QStringLiteral("abo_finished_me_Goal"), stored)));
        // The set is read when a page opens, so each case needs a new page after its value is
        // stored.
        auto state = open("Goal");
        EXPECT_EQ(state->crossedOut(), expected) << stored.toStdString();
    }
}

TEST_F(AboListPageStateTest, SearchIsExactAndCaseSensitive)
{
    model.addNotes("me", "Goal", {"Goal setting", "zz other"});
    auto state = open("Goal");
    QSignalSpy scrolls(state.get(), &AboListPageState::scrollToRequested);
    QSignalSpy toasts(state.get(), &AboListPageState::toastRequested);
    // Differs from "Goal setting" in the case of one letter, which is enough for no match. The
    // next search, "al s", is found inside the same note across the space, so any part of the text
    // can match.
    state->search("goal");
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.at(0).at(0).toString(), "Not found");
    state->search("al s");
    ASSERT_EQ(scrolls.size(), 1);
    EXPECT_EQ(scrolls.at(0).at(0).toInt(), 0);
    state->search("other");
    EXPECT_EQ(scrolls.at(1).at(0).toInt(), 1);
}

TEST_F(AboListPageStateTest, TheMenuAsksTheNineChecksInOrderOnlyForAnotherMember)
{
    auto own = open("Goal");
    const auto ownEntries = runTask(own->menuEntries());
    ASSERT_TRUE(ownEntries);
    // The own menu has eight entries and asks for no rights at all.
    EXPECT_EQ(ownEntries->size(), 8);
    EXPECT_TRUE(seenChecks.isEmpty());

    rights = {{"happy", true}, {"story", true}, {"goal", true}};
    auto other = open("Goal", "bob");
    const auto entries = runTask(other->menuEntries());
    ASSERT_TRUE(entries);
    EXPECT_EQ(seenChecks, (QStringList{"bob:happy", "bob:story", "bob:story_note", "bob:goal", "bob:strategy",
                                       "bob:abo12", "bob:result", "bob:todo", "bob:wisdom"}));
    QStringList enabled;
    for (const QVariant& entry : *entries) {
        if (entry.toMap().value("enabled").toBool())
            enabled << entry.toMap().value("key").toString();
    }
    EXPECT_EQ(enabled, (QStringList{"happy", "story"}));

    QSignalSpy routes(other.get(), &AboListPageState::navigationRequested);
    QSignalSpy happy(own.get(), &AboListPageState::happyTestRequested);
    // For another member the choice becomes a route carrying the name, in the path for the
    // happiness test and in the query for a plate. On the own page the happiness test is announced
    // by its own signal instead.
    other->chooseMenu("happy");
    other->chooseMenu("wisdom");
    own->chooseMenu("happy");
    EXPECT_EQ(routes.at(0).at(0).toString(), "/user-happy/bob");
    EXPECT_EQ(routes.at(1).at(0).toString(), "/abo/Wisdom?username=bob");
    EXPECT_EQ(happy.size(), 1);
}

} // namespace
