/*
 * Tests the page's logic alone, with its services replaced by plain values and recorded calls. A
 * test sets fields of the fake, lets page() build the state on first use, then drives it with
 * activate() and answer() and compares dialogs, toasts and calls. Coroutines that stand for slow
 * work wait at a shared gate, so a test can close it, change the world while a call is held, and
 * open it again. The table tests drop the page between rows, so no dialog or busy mark carries
 * over. The version texts are checked directly at the end.
 */
#include "features/mine/build_info.h"
#include "features/mine/mine_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/network/api_exception.h"
#include "core/storage/app_prefs.h"

#include "support/account_fixture.h"
#include "support/env_scope.h"
#include "support/fake_clock.h"
#include "support/pause_gate.h"
#include "support/run_task.h"
#include "support/kept_fake.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// The page's outside world as plain values; every call is recorded in `calls`.
struct FakeMine {
    // None and an empty string are different cases: no password held at all, or an empty one held.
    // The page must refuse an empty answer in both.
    std::optional<QString> held = QStringLiteral("pw");
    QString account = QStringLiteral("alice");
    QString country;
    QStringList blocked;
    bool phoneStyle = true;
    qint64 cacheBytes = 1600;
    bool clearOk = true;
    // What the password change answers: true, false, or an error when `error` is set.
    bool changeAnswer = true;
    QString error;
    // Only the password change and the cache measuring wait here. Clearing, logging out and
    // switching server run straight through.
    PauseGate serverGate;
    QStringList calls;
    QStringList log;
    // The listener that the page registers; a test calls it to play a change of the blocked list
    // made elsewhere.
    std::function<void()> onBlockedChange;

    // The callbacks capture this object, so it has to outlive the page built from them, including
    // calls still held at the gate.
    MineServices services()
    {
        MineServices s;
        s.heldPassword = [this] { return held; };
        s.signedInAccount = [this] { return account; };
        s.changePassword = keptFake([this](QString password) -> QCoro::Task<bool> {
            // Recorded before the gate, so a call that is still waiting already shows in the list.
            calls << "changePassword " + password;
            co_await serverGate.pass();
            // Looked at after the gate, so the outcome is decided when the gate opens, not when
            // the call starts.
            if (!error.isEmpty())
                throw ApiException(error);
            co_return changeAnswer;
        });
        s.cacheSize = keptFake([this]() -> QCoro::Task<qint64> {
            calls << QStringLiteral("cacheSize");
            co_await serverGate.pass();
            co_return cacheBytes;
        });
        s.clearCaches = keptFake([this]() -> QCoro::Task<bool> {
            calls << QStringLiteral("clearCaches");
            co_return clearOk;
        });
        s.country = [this] { return country; };
        s.logout = keptFake([this]() -> QCoro::Task<> {
            calls << QStringLiteral("logout");
            // Leaving the account empties the name, so the page sees itself signed out as soon as
            // this call returns.
            account.clear();
            co_return;
        });
        s.switchServer = keptFake([this](QString host) -> QCoro::Task<> {
            calls << "switchServer " + host;
            account.clear();
            co_return;
        });
        s.blockedUsers = [this] { return blocked; };
        // The context object is ignored, so the listener stays here after its page is gone; it may
        // only be called while that page lives.
        s.listenBlocked = [this](QObject*, std::function<void()> onChange) { onBlockedChange = std::move(onChange); };
        s.isPhoneStyleBuild = [this] { return phoneStyle; };
        s.logToFile = [this](const QString& line) { log << line; };
        s.location = [] { return QStringLiteral("/login"); };
        return s;
    }
};

struct MinePageStateTest : ::testing::Test {
    FakeClock clock;
    AccountFixture prefs;
    FakeMine fake;
    // Declared after the fake and therefore destroyed before it, which keeps the callbacks valid
    // for the page's whole life.
    std::unique_ptr<MinePageState> state;
    QStringList toasts;
    QStringList opened;

    void SetUp() override { ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en")))); }

    // Builds the page on first use, so a test can prepare the fake beforehand. After state.reset()
    // the next call makes a fresh page and connects it again, but the recorded toasts and opened
    // pages stay until the test clears them.
    MinePageState& page()
    {
        if (!state) {
            state = std::make_unique<MinePageState>(fake.services());
            QObject::connect(state.get(), &MinePageState::toastRequested,
                             [this](const QString& text) { toasts << text; });
            QObject::connect(state.get(), &MinePageState::openPage,
                             [this](const QString& name, const QVariantMap& properties) {
                                 // A page opened without a title leaves a blank at the end of its
                                 // line, as in "TvRulePage ".
                                 opened << name + " " + properties.value("title").toString();
                             });
        }
        return *state;
    }
    static QStringList keysOf(const QVariantList& list)
    {
        QStringList keys;
        for (const QVariant& item : list)
            keys << item.toMap().value("key").toString();
        return keys;
    }
    // An unknown key gives an empty map, so a comparison with an expected text fails instead of
    // crashing.
    static QVariantMap itemOf(const QVariantList& list, const QString& key)
    {
        for (const QVariant& item : list) {
            if (item.toMap().value("key") == key)
                return item.toMap();
        }
        return {};
    }
    // Lets spawned steps run their course.
    void settle()
    {
        // The condition never holds, so the event loop runs for the whole limit. This is for tests
        // that expect nothing to happen and have no state to wait for.
        waitUntil([] { return false; }, 20);
    }
};

TEST_F(MinePageStateTest, EntriesFollowTheBuildAndTheBlockedList)
{
    struct Case {
        const char* name;
        bool phoneStyle;
        QStringList blocked;
        QStringList entries;
        QStringList tiles;
    };
    // The blocked entry comes after "password" in the entries but after "cache" in the tiles. The
    // e-book entry is missing from the phone build, while the sections list it for both builds.
    const std::vector<Case> table = {
        {"phone build, nobody blocked",
         true,
         {},
         {"rule", "video", "password", "cache", "country", "logout"},
         {"password", "cache", "country", "logout"}},
        {"phone build, one blocked",
         true,
         {"bob"},
         {"rule", "video", "password", "block", "cache", "country", "logout"},
         {"password", "cache", "block", "country", "logout"}},
        {"desktop build",
         false,
         {},
         {"rule", "video", "ebook", "password", "cache", "country", "logout"},
         {"password", "cache", "country", "logout"}},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.name);
        state.reset();
        fake.phoneStyle = row.phoneStyle;
        fake.blocked = row.blocked;
        EXPECT_EQ(keysOf(page().entries()), row.entries);
        EXPECT_EQ(keysOf(page().tiles()), row.tiles);
        EXPECT_EQ(keysOf(page().sections()), (QStringList{"rule", "video", "ebook", "settings"}));
        // The permission rows wait for their check.
        EXPECT_EQ(itemOf(page().entries(), "country").value("gate"), "changeServer");
        EXPECT_EQ(itemOf(page().tiles(), "country").value("gate"), "changeServer");
        EXPECT_EQ(itemOf(page().sections(), "ebook").value("gate"), "readBook");
        EXPECT_EQ(itemOf(page().entries(), "password").value("gate"), "");
    }
    EXPECT_EQ(itemOf(page().entries(), "rule").value("label"), "House Rules");
    EXPECT_TRUE(
        itemOf(page().entries(), "rule").value("icon").toString().endsWith("assets/ui/icon_principle_icon.jpg"));
}

TEST_F(MinePageStateTest, BlockingElsewhereShowsTheEntryWithoutLeaving)
{
    // Calling page() here also registers the listener, which has to happen before the test can
    // fire it below.
    QSignalSpy changed(&page(), &MinePageState::entriesChanged);
    EXPECT_FALSE(keysOf(page().entries()).contains("block"));
    fake.blocked = {"bob"};
    ASSERT_TRUE(fake.onBlockedChange);
    fake.onBlockedChange();
    EXPECT_TRUE(keysOf(page().entries()).contains("block"));
    EXPECT_TRUE(keysOf(page().tiles()).contains("block"));
    fake.blocked.clear();
    fake.onBlockedChange();
    EXPECT_FALSE(keysOf(page().entries()).contains("block"));
    // One signal for each of the two changes, the entry appearing and disappearing again.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(MinePageStateTest, CountryTexts)
{
    struct Case {
        QString stored, entry, tile;
    };
    // An empty stored country is shown as China. The entry uses the English word, while the tile
    // shows the Chinese one even though the language is set to English.
    for (const Case& row :
         std::vector<Case>{{"", "China", "中国"}, {"China", "China", "中国"}, {"Overseas", "Overseas", "国际"}}) {
        SCOPED_TRACE(row.stored.toStdString());
        state.reset();
        fake.country = row.stored;
        EXPECT_EQ(itemOf(page().entries(), "country").value("trailing"), row.entry);
        EXPECT_EQ(itemOf(page().tiles(), "country").value("trailing"), row.tile);
    }
}

TEST_F(MinePageStateTest, DesktopWidths)
{
    struct Case {
        qreal window, stored, drag;
        qreal available, maxList, shown;
    };
    // In these rows the available width is the window less 68: 1100 gives 1032 and 900 gives 832.
    // The list may take 420 in the wide window but only 412 in the narrow one, and it never
    // shrinks below 150. A stored 500 is therefore shown as 420, and 160 dragged by -5 becomes
    // 155.
    const std::vector<Case> table = {
        {1100, 200, 0, 1032, 420, 200},  {1100, 500, 0, 1032, 420, 420},     {900, 200, 0, 832, 412, 200},
        {900, 500, 0, 832, 412, 412},    {1100, 200, -1000, 1032, 420, 150}, {1100, 200, 1000, 1032, 420, 420},
        {1100, 160, -5, 1032, 420, 155},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(row.window).arg(row.stored).arg(row.drag).toStdString());
        state.reset();
        // The window width comes first because the limit for the list depends on it.
        page().setWindowWidth(row.window);
        page().split()->setStoredWidth(row.stored);
        if (row.drag != 0)
            page().split()->drag(row.drag);
        EXPECT_EQ(page().available(), row.available);
        EXPECT_EQ(page().split()->maxWidth(), row.maxList);
        EXPECT_EQ(page().split()->shownWidth(), row.shown);
    }
    state.reset();
    // A new page starts with the default width, so the widths stored by the rows above have not
    // leaked into it.
    EXPECT_EQ(page().split()->storedWidth(), MinePageState::kStartListWidth);
    EXPECT_EQ(MinePageState::tileWidth(800), 170);
    EXPECT_EQ(MinePageState::tileWidth(410), 130);
}

TEST_F(MinePageStateTest, SelectedSection)
{
    EXPECT_EQ(page().selectedKey(), "rule");
    for (const char* key : {"video", "ebook", "settings", "rule"}) {
        page().select(key);
        EXPECT_EQ(page().selectedKey(), key);
    }
    // "password" is an entry and not a section of its own; selecting it lands on the section that
    // holds it.
    page().select("password");
    EXPECT_EQ(page().selectedKey(), "settings");
}

TEST_F(MinePageStateTest, EntriesOpenTheirPages)
{
    for (const char* key : {"rule", "video", "ebook", "block"})
        page().activate(key);
    EXPECT_EQ(opened, (QStringList{"TvRulePage ", "VideoManagePage ", "EbookListPage ", "BlockListPage "}));
    EXPECT_TRUE(fake.calls.isEmpty());
}

// One walk through the two questions. Where the walk ends before the server is asked, the answer
// and error fields have no effect.
struct PasswordCase {
    const char* name;
    std::optional<QString> held;
    std::optional<QString> oldAnswer; // none: cancelled
    std::optional<QString> newAnswer; // none: cancelled or never asked
    bool answer;
    QString error;
    QStringList calls;
    QStringList toasts;
};

TEST_F(MinePageStateTest, PasswordChange)
{
    const QString reserved = AppStrings::tvJsonReservedText();
    // The first nine rows end before a request is made, so their call lists are empty. The old
    // password must match exactly, blanks included, and an empty answer is wrong even when the
    // held password is empty. An empty new password ends the change silently, while one with
    // reserved marks gets a toast.
    const std::vector<PasswordCase> table = {
        {"old cancelled", "pw", std::nullopt, std::nullopt, true, {}, {}, {}},
        {"wrong old", "pw", "px", std::nullopt, true, {}, {}, {"Wrong password!"}},
        {"trailing blank", "pw", "pw ", std::nullopt, true, {}, {}, {"Wrong password!"}},
        {"none held, empty answer", std::nullopt, "", std::nullopt, true, {}, {}, {"Wrong password!"}},
        {"empty held, empty answer", "", "", std::nullopt, true, {}, {}, {"Wrong password!"}},
        {"new cancelled", "pw", "pw", std::nullopt, true, {}, {}, {}},
        {"new empty", "pw", "pw", "", true, {}, {}, {}},
        {"new with separator", "pw", "pw", "a§:b", true, {}, {}, {reserved}},
        {"new is the empty mark", "pw", "pw", "卐", true, {}, {}, {reserved}},
        {"refused", "pw", "pw", "new1", false, {}, {"changePassword new1"}, {"Failed!"}},
        {"server error",
         "pw",
         "pw",
         "new1",
         true,
         "Network request failed: connection error",
         {"changePassword new1"},
         {"Change failed: Network request failed: connection error"}},
        {"changed",
         "pw",
         "pw",
         "new 1",
         true,
         {},
         {"changePassword new 1", "logout"},
         {"Password changed, keep it in mind!"}},
    };
    for (const PasswordCase& row : table) {
        SCOPED_TRACE(row.name);
        state.reset();
        fake.calls.clear();
        toasts.clear();
        fake.held = row.held;
        // The fake's log out empties the account, so it is set again for each row; otherwise a row
        // after a successful change would start signed out.
        fake.account = "alice";
        fake.changeAnswer = row.answer;
        fake.error = row.error;

        page().activate("password");
        ASSERT_EQ(page().dialog(), "oldPassword");
        EXPECT_TRUE(page().dialogMasked());
        EXPECT_EQ(page().dialogTitle(), "Verify old password");
        EXPECT_EQ(page().dialogHint(), "Enter old password");
        page().answer(row.oldAnswer.has_value(), row.oldAnswer.value_or(""));
        // The second question appears only when the old password was right, so rows that fail
        // earlier skip this block.
        if (page().dialog() == "newPassword") {
            EXPECT_EQ(page().dialogTitle(), "New Password");
            EXPECT_EQ(page().dialogHint(), "Enter new password");
            page().answer(row.newAnswer.has_value(), row.newAnswer.value_or(""));
        }
        // Also covers rows that never asked the server; there the page is simply idle already.
        ASSERT_TRUE(waitUntil([&] { return !page().busy(); }));
        EXPECT_EQ(page().dialog(), "");
        EXPECT_EQ(fake.calls, row.calls);
        EXPECT_EQ(toasts, row.toasts);
    }
}

TEST_F(MinePageStateTest, ASecondTapWhileTheServerAnswersIsIgnored)
{
    fake.serverGate.close();
    page().activate("password");
    page().answer(true, "pw");
    page().answer(true, "new1");
    // Proves that the request has started and is waiting, so the taps below really meet a busy
    // page.
    ASSERT_EQ(fake.serverGate.held(), 1);
    // Not one of these keys may open a dialog, since a second action could overlap with the log
    // out that follows a successful change.
    for (const char* key : {"password", "cache", "country", "logout"}) {
        page().activate(key);
        EXPECT_EQ(page().dialog(), "") << key;
    }
    fake.serverGate.open();
    ASSERT_TRUE(waitUntil([&] { return !page().busy(); }));
    // The ignored taps left no trace, and the log out comes after the server's answer.
    EXPECT_EQ(fake.calls, (QStringList{"changePassword new1", "logout"}));
}

TEST_F(MinePageStateTest, AnAnswerAfterThePageWentChangesNothing)
{
    fake.serverGate.close();
    page().activate("password");
    page().answer(true, "pw");
    page().answer(true, "new1");
    ASSERT_EQ(fake.serverGate.held(), 1);
    // The page goes while its coroutine is still suspended. When the gate opens, the coroutine
    // resumes without a page, so it must not touch the state, show a toast or log out.
    state.reset();
    fake.serverGate.open();
    settle();
    EXPECT_EQ(fake.calls, QStringList{"changePassword new1"});
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(MinePageStateTest, AnAnswerAfterALogOutChangesNothing)
{
    fake.serverGate.close();
    page().activate("password");
    page().answer(true, "pw");
    page().answer(true, "new1");
    ASSERT_EQ(fake.serverGate.held(), 1);
    // The account was left another way (locked, logged in elsewhere) while the server answered.
    fake.account.clear();
    fake.serverGate.open();
    settle();
    EXPECT_EQ(fake.calls, QStringList{"changePassword new1"});
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(MinePageStateTest, ClearingTheCache)
{
    struct Case {
        const char* name;
        bool ok;
        bool clearOk;
        QStringList calls;
        QStringList toasts;
    };
    // Measuring comes before the question, so "cacheSize" is called even when the member cancels.
    // A clearing that leaves files behind still ends normally, only with another toast.
    const std::vector<Case> table = {
        {"cancelled", false, true, {"cacheSize"}, {}},
        {"cleared", true, true, {"cacheSize", "clearCaches"}, {"Cache cleared"}},
        {"files left", true, false, {"cacheSize", "clearCaches"}, {"Some cached files could not be deleted"}},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.name);
        state.reset();
        fake.calls.clear();
        toasts.clear();
        fake.clearOk = row.clearOk;
        page().activate("cache");
        // The dialog text contains the measured size, so the dialog opens only after the measuring
        // coroutine has finished and must be waited for.
        ASSERT_TRUE(waitUntil([&] { return page().dialog() == "clearCache"; }));
        EXPECT_FALSE(page().dialogMasked());
        EXPECT_EQ(page().dialogTitle(), "Clear Cache?");
        // The fake reports 1600 bytes, about 1.56 KB, shown as 2 KB.
        EXPECT_EQ(page().dialogText(), "Images and videos will reload after clearing cache\nCurrent usage: 2 KB");
        page().answer(row.ok);
        ASSERT_TRUE(waitUntil([&] { return !page().busy(); }));
        EXPECT_EQ(fake.calls, row.calls);
        EXPECT_EQ(toasts, row.toasts);
    }
}

TEST_F(MinePageStateTest, ThePageGoingWhileTheCacheIsMeasured)
{
    fake.serverGate.close();
    page().activate("cache");
    ASSERT_EQ(fake.serverGate.held(), 1);
    // A second tap while measuring must not start another measurement, so the gate still holds a
    // single call.
    page().activate("cache");
    EXPECT_EQ(fake.serverGate.held(), 1);
    state.reset();
    fake.serverGate.open();
    settle();
    // After the page has gone, the late size opens no dialog and nothing is cleared.
    EXPECT_EQ(fake.calls, QStringList{"cacheSize"});
}

TEST_F(MinePageStateTest, SwitchingCountry)
{
    // The two hosts come from the environment for the length of this test, so the expected
    // switchServer arguments are fixed.
    const EnvScope china("MARLOWFEN_CHINA_HOST", "127.0.0.21");
    const EnvScope overseas("MARLOWFEN_OVERSEAS_HOST", "127.0.0.22");
    struct Case {
        QString stored;
        bool ok;
        QString text;
        QStringList calls;
    };
    // The text and the target host both follow from the stored country, and an empty value counts
    // as China. The cancelled row makes no call.
    const std::vector<Case> table = {
        {"", true, "China → Overseas", {"switchServer 127.0.0.22"}},
        {"China", true, "China → Overseas", {"switchServer 127.0.0.22"}},
        {"Overseas", true, "Overseas → China", {"switchServer 127.0.0.21"}},
        {"China", false, "China → Overseas", {}},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.stored.toStdString());
        state.reset();
        fake.calls.clear();
        toasts.clear();
        fake.country = row.stored;
        page().activate("country");
        ASSERT_EQ(page().dialog(), "switchCountry");
        EXPECT_EQ(page().dialogTitle(), "Switch Country?");
        EXPECT_EQ(page().dialogText(),
                  "Switching country will log you out and reload the app. Continue?\n\n" + row.text);
        page().answer(row.ok);
        ASSERT_TRUE(waitUntil([&] { return !page().busy(); }));
        EXPECT_EQ(fake.calls, row.calls);
        EXPECT_EQ(toasts, row.ok ? QStringList{"Country switched, please log in again"} : QStringList{});
    }
}

TEST_F(MinePageStateTest, LoggingOut)
{
    page().activate("logout");
    ASSERT_EQ(page().dialog(), "logout");
    EXPECT_EQ(page().dialogTitle(), "Confirm Log Out");
    EXPECT_EQ(page().dialogText(), "Log out?");
    // Cancelling leaves neither a call nor a log line, because the first line is written only
    // after the confirmation.
    page().answer(false);
    EXPECT_FALSE(page().busy());
    EXPECT_TRUE(fake.calls.isEmpty());
    EXPECT_TRUE(fake.log.isEmpty());

    page().activate("logout");
    page().answer(true);
    ASSERT_TRUE(waitUntil([&] { return !page().busy(); }));
    // One way out: no second clearing of the preferences.
    EXPECT_EQ(fake.calls, QStringList{"logout"});
    EXPECT_EQ(toasts, QStringList{"Logged out"});
    // The location at the end of the last line is what the fake's location callback returns.
    EXPECT_EQ(fake.log, (QStringList{"[Mine] logout confirmed", "[Mine] logout done isLogined=false",
                                     "[Mine] go /login ok, loc=/login"}));
}

TEST_F(MinePageStateTest, VersionFooter)
{
    // The last of three parts is padded to two digits, so 4 becomes 04 while 12 stays. A version
    // with two parts is left as it is.
    EXPECT_EQ(BuildInfo::displayVersion("1.0.4"), "1.0.04");
    EXPECT_EQ(BuildInfo::displayVersion("1.0.12"), "1.0.12");
    EXPECT_EQ(BuildInfo::displayVersion("2.1"), "2.1");
    EXPECT_EQ(BuildInfo::dateOf(QDateTime(QDate(2026, 3, 7), QTime(23, 0))), "2026-03-07");
    // An invalid date gives an empty text, and versionText() then leaves out the brackets. With an
    // empty version the whole text is empty, even when there is a date.
    EXPECT_EQ(BuildInfo::dateOf(QDateTime()), "");
    EXPECT_EQ(BuildInfo::versionText("1.0.04", "2026-03-07"), "v1.0.04 (2026-03-07)");
    EXPECT_EQ(BuildInfo::versionText("1.0.04", ""), "v1.0.04");
    EXPECT_EQ(BuildInfo::versionText("", "2026-03-07"), "");
    // Only the start is compared, because the date inside the brackets is not fixed by the test.
    EXPECT_TRUE(page().versionText().startsWith("Version: v1.0.04 (")) << page().versionText().toStdString();
    EXPECT_EQ(page().notices().size(), 2);
}

} // namespace
