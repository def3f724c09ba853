#include "features/abo/abo_edit_state.h"

#include "core/storage/app_prefs.h"
#include "features/abo/abo_controller.h"

#include "support/account_fixture.h"
#include "support/env_scope.h"
#include "support/fake_clock.h"
#include "support/standin_abo_model.h"
#include "support/standin_server.h"
#include "support/kept_fake.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <ctime>

namespace {

struct AboEditStateTest : ::testing::Test {
    EnvScope tz{"TZ", "Asia/Shanghai"};
    AccountFixture account;
    // 2024-05-03 09:33:20.123 in Shanghai.
    FakeClock clock{1'714'700'000'123};
    StandinServer server;
    // Members are built in this order and destroyed in reverse, so the server exists before the
    // model that refers to it, and the controller outlives the services made from its raw pointer.
    StandinAboModel model{server};
    std::unique_ptr<AboController> controller = std::make_unique<AboController>();
    AboPageServices services = AboPageServices::forApp(controller.get());
    bool mayChange = true;

    void SetUp() override
    {
        // TZ is already set by the member initialiser at this point; tzset makes the C runtime
        // read it before a time is formatted.
        tzset();
        ASSERT_TRUE(server.isListening());
        account.setAccount(QStringLiteral("me"));
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))));
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
        // The fake reads mayChange when it is called, so a case can switch the right after SetUp.
        services.canChangeAbo = keptFake([this]() -> QCoro::Task<bool> { co_return mayChange; });
    }
    void TearDown() override { tzset(); }

    std::unique_ptr<AboEditState> editor(const QString& plate, std::optional<AboItem> item = {},
                                         const QString& user = {})
    {
        auto state = std::make_unique<AboEditState>(services);
        state->setPlate(AboPlate::byKey(plate));
        state->setItem(std::move(item));
        state->setUsername(user);
        return state;
    }
    // Gives id and itemId different values, so code that mixes up the two shows in a comparison.
    static AboItem stored(const QString& content, const QString& editTime = {}, const QString& come = {})
    {
        AboItem item;
        item.id = 7;
        item.itemId = 42;
        item.username = QStringLiteral("me");
        item.content = content;
        item.createTime = QStringLiteral("1714000000000");
        item.editTime = editTime;
        item.come = come;
        return item;
    }
};

TEST_F(AboEditStateTest, TitlesAndTimeLines)
{
    struct Case {
        std::optional<AboItem> item;
        const char* language;
        const char* title;
        const char* timeLine;
    };
    // The title is the first line of the content, and an empty first line gives "(Empty)" even
    // when text follows. An ISO edit time keeps its digits and loses just the T, while epoch
    // milliseconds are formatted in local time with slashes: 1714700000000 is 01:33:20 UTC, so
    // 09:33:20 in Shanghai.
    const Case cases[] = {
        {std::nullopt, "en", "Add Daily Action", ""},
        {std::nullopt, "zh", "新增ABO12", ""},
        {stored("First line\nsecond", "2024-05-03T08:05:00.123"), "en", "First line", "2024-05-03 08:05:00.123"},
        {stored("\nsecond", "2024-05-03"), "en", "(Empty)", "2024-05-03"},
        {stored("x", "1714700000000"), "en", "x", "2024/05/03 09:33:20"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QString::fromLatin1(c.language))));
        auto state = editor("Abo12", c.item);
        EXPECT_EQ(state->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(state->timeLine(), QString::fromLatin1(c.timeLine));
    }
}

TEST_F(AboEditStateTest, ANewNoteIsBuiltTrimmedAndStored)
{
    auto state = editor("Abo12");
    QSignalSpy closed(state.get(), &AboEditState::closeRequested);
    ASSERT_TRUE(runVoidTask(state->runSave(QStringLiteral(" hello \n"))));
    ASSERT_EQ(closed.size(), 1);
    const auto notes = model.notes("me", "Abo12");
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.front().content, "hello");
    const QList<AboItem> held = controller->itemsOf("Abo12");
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held.front().come, "Abo12");
    // A new note takes the clock's milliseconds as its local id, and the same instant appears in
    // the sent JSON as local time with milliseconds.
    EXPECT_EQ(held.front().id, 1'714'700'000'123);
    // The list is held in a local because form below is a reference into it.
    const QList<StandinRequest> requests = server.requests();
    const auto& form = requests.back().form;
    const auto field = std::find_if(form.begin(), form.end(), [](const auto& p) { return p.first == "jsonStr"; });
    ASSERT_NE(field, form.end());
    EXPECT_TRUE(field->second.contains("2024-05-03T09:33:20.123")) << field->second.toStdString();
}

TEST_F(AboEditStateTest, AChangedNoteKeepsItsIdsCreationAndOrigin)
{
    model.addNotes("me", "Results", {"crossed"});
    const auto before = model.notes("me", "Results").front();
    AboItem item = stored("crossed", {}, QStringLiteral("Goal"));
    // The note on the server has its own itemId, so the local copy takes it over; with 42 the save
    // would not address that note. Origin "Goal" differs from the plate "Results", which shows
    // that an edit does not overwrite come with the plate.
    item.itemId = before.itemId;
    auto state = editor("Results", item);
    ASSERT_TRUE(runVoidTask(state->runSave(QStringLiteral("crossed, then edited"))));
    const auto notes = model.notes("me", "Results");
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.front().itemId, before.itemId);
    EXPECT_EQ(notes.front().content, "crossed, then edited");
    EXPECT_EQ(notes.front().come, "Goal");
}

TEST_F(AboEditStateTest, RefusalsSendNothingAndAFailedSaveKeepsTheEditorOpen)
{
    struct Case {
        const char* user;
        bool mayChange;
        QString text;
        bool refusePosts;
        const char* toast;
    };
    // The first three are refused before a request goes out: blank text, a missing right, and text
    // containing "§§". The last is sent and refused by the server. A null toast stands for any
    // message starting with "Save failed: ".
    const Case cases[] = {
        {"", true, QStringLiteral("  \n "), false, "Content required"},
        {"bob", false, QStringLiteral("hi"), false, "User is restricted"},
        {"", true, QStringLiteral("a§§b"), false, nullptr},
        {"", true, QStringLiteral("fine"), true, nullptr},
    };
    for (const Case& c : cases) {
        mayChange = c.mayChange;
        model.setRefusePosts(c.refusePosts);
        auto state = editor("Goal", std::nullopt, QString::fromLatin1(c.user));
        QSignalSpy toasts(state.get(), &AboEditState::toastRequested);
        QSignalSpy closed(state.get(), &AboEditState::closeRequested);
        // Counted after the editor exists, so the comparison below covers the save alone.
        const qsizetype requests = server.requests().size();
        // The task itself finishes normally even when the save fails; the failure is reported
        // through the toast.
        ASSERT_TRUE(runVoidTask(state->runSave(c.text)));
        ASSERT_EQ(toasts.size(), 1) << c.text.toStdString();
        if (c.toast)
            EXPECT_EQ(toasts.at(0).at(0).toString(), QString::fromLatin1(c.toast));
        else
            EXPECT_TRUE(toasts.at(0).at(0).toString().startsWith("Save failed: ")) << c.text.toStdString();
        EXPECT_TRUE(closed.isEmpty());
        EXPECT_FALSE(state->saving()) << "the save button is usable again";
        if (!c.refusePosts) {
            EXPECT_EQ(server.requests().size(), requests) << c.text.toStdString() << ": nothing is sent";
        }
    }
    EXPECT_TRUE(model.notes("me", "Goal").isEmpty());
}

TEST_F(AboEditStateTest, AHugeNoteSaves)
{
    QStringList lines;
    for (int i = 0; i < 5000; ++i)
        lines << QStringLiteral("line %1 ").arg(i, 5, 10, QLatin1Char('0')).leftJustified(19, QLatin1Char('x'));
    const QString text = lines.join(QLatin1Char('\n'));
    ASSERT_EQ(text.size(), 5000 * 20 - 1);
    auto state = editor("Wisdom");
    ASSERT_TRUE(runVoidTask(state->runSave(text)));
    ASSERT_EQ(model.notes("me", "Wisdom").size(), 1);
    EXPECT_EQ(model.notes("me", "Wisdom").front().content, text);
}

} // namespace
