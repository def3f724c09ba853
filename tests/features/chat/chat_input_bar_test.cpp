/*
 * Tests the input bar's logic on ChatPageState alone, without any QML: drafts, sending, the
 * panels, the chat permission and hold-to-talk recording. Each page gets services whose send
 * functions append to one shared list, and a recorder that the test keeps hold of, so results can
 * be read even after the page is gone. Drafts live in the preferences under a key made from the
 * chat name, which is how a reopened page finds its text. Gates stop a send or a recorder start
 * half way, so that a test can act in between.
 */
#include "features/chat/chat_page_state.h"
#include "features/media/voice_recorder.h"

#include "core/storage/app_prefs.h"

#include "chat_test_account.h"
#include "support/fake_clock.h"
#include "support/pause_gate.h"
#include "support/run_task.h"
#include "support/kept_fake.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kStart = 1'700'000'000'000;
// The token is 13 characters long, which the cursor positions below depend on.
const QString kKeai = QStringLiteral("[EXP/aa_keai]");

// A microphone that writes an empty clip file when it starts; its start can be held.
struct FakeRecorder : VoiceRecorder {
    bool permitted = true;
    bool startFails = false;
    bool stopFails = false;
    PauseGate startGate;
    // Paths of the starts that succeeded; a refused or failed start leaves no entry.
    QStringList started;
    int stops = 0;

    QCoro::Task<bool> hasPermission() override { co_return permitted; }
    QCoro::Task<> start(QString path) override
    {
        // The gate comes first, so a held start has neither failed nor made a file yet.
        co_await startGate.pass();
        if (startFails)
            throw std::runtime_error("no input device");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the clip");
        started << path;
    }
    QCoro::Task<> stop() override
    {
        // Counted before the failure is thrown, so a stop that fails counts too.
        ++stops;
        if (stopFails)
            throw std::runtime_error("stop failed");
        co_return;
    }
};

struct Sent {
    QString chatName;
    QString body; // the text, or the clip's path and seconds
};

struct ChatInputBarTest : ::testing::Test {
    FakeClock clock{kStart};
    QTemporaryDir clips;
    std::optional<EnglishTexts> english;
    // Shared with the page, so the counts stay readable whatever the page does.
    std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>();
    QList<Sent> sent;
    bool sendFails = false;
    bool canChat = true;
    PauseGate sendGate;

    void SetUp() override
    {
        useChatAccount(QStringLiteral("alice"));
        // Built after the account is set up; the tips are compared with their English wording.
        english.emplace();
    }

    ChatPageServices services()
    {
        ChatPageServices s;
        s.checkCanChat = keptFake([this](QString) -> QCoro::Task<bool> { co_return canChat; });
        s.sendText = keptFake([this](QString chatName, QString text) -> QCoro::Task<> {
            // Waits before anything is recorded: while the gate is closed the text is neither sent
            // nor refused, and sendFails is read only once it opens.
            co_await sendGate.pass();
            if (sendFails)
                throw std::runtime_error("connection lost");
            sent.append({chatName, text});
        });
        s.sendVoice = keptFake([this](QString chatName, QString path, QString seconds) -> QCoro::Task<> {
            // Path and seconds are joined into one string so that voice and text share a list;
            // "|3" at the end means a clip of three seconds.
            sent.append({chatName, path + "|" + seconds});
            co_return;
        });
        s.makeRecorder = [this] { return recorder; };
        s.voiceFolder = clips.path();
        return s;
    }

    // Every call makes a new page over the same preferences and recorder, so opening a chat twice
    // acts like leaving it and coming back.
    std::unique_ptr<ChatPageState> open(const QString& chatName = QStringLiteral("bob"))
    {
        auto page = std::make_unique<ChatPageState>(services(), chatName, QString());
        page->start();
        return page;
    }

    // Reads the preference itself, so a draft can be checked when no page is open.
    static QString draftOf(const QString& chatName)
    {
        return AppPrefs::value(QStringLiteral("temp_msg_") + chatName).toString();
    }
};

TEST_F(ChatInputBarTest, SendsTheTrimmedTextWithItsTokensThenClearsFieldDraftAndPanel)
{
    auto page = open();
    // Both selection ends are 4, a cursor behind "  hi", so the emoji goes in there.
    page->memberEdited(QStringLiteral("  hi"), 4, 4);
    page->onEmojiInsert(kKeai);
    // 22 is 4 for "  hi", 13 for the token and 5 for " you ".
    page->memberEdited("  hi" + kKeai + " you ", 22, 22);
    page->onEmojiTap();
    ASSERT_EQ(page->panel(), 1);
    EXPECT_EQ(page->sendIcon(), "send");
    // The draft keeps the outer blanks; they are trimmed only in what is sent.
    EXPECT_EQ(draftOf("bob"), "  hi" + kKeai + " you ");

    ASSERT_TRUE(runVoidTask(page->sendTyped()));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].chatName, "bob");
    EXPECT_EQ(sent[0].body, "hi" + kKeai + " you");
    // Field, draft, panel and icon are reset after the send has succeeded, not when it begins.
    EXPECT_EQ(page->input()->text(), "");
    EXPECT_EQ(draftOf("bob"), "");
    EXPECT_EQ(page->panel(), 0);
    EXPECT_EQ(page->sendIcon(), "voice");
}

TEST_F(ChatInputBarTest, BlanksDoNotSendAndTheButtonTurnsToVoiceMode)
{
    auto page = open();
    page->memberEdited(QStringLiteral("   "), 3, 3);
    EXPECT_EQ(page->sendIcon(), "voice");
    // Opened first to show that going into voice mode closes a panel.
    page->onMoreTap();
    page->onSendOrVoiceTap();
    EXPECT_TRUE(page->voiceMode());
    EXPECT_EQ(page->panel(), 0);
    EXPECT_EQ(page->sendIcon(), "key");
    EXPECT_TRUE(sent.isEmpty());
    page->onSendOrVoiceTap();
    EXPECT_FALSE(page->voiceMode());
}

TEST_F(ChatInputBarTest, AFailedSendKeepsTextAndDraftAndTheDraftComesBackOnReopening)
{
    sendFails = true;
    {
        // Slashes, dots and blanks in a chat name must work in the draft's key, and such a name
        // must not share a draft with the chat called "a".
        auto page = open(QStringLiteral("a/b ../c"));
        page->memberEdited(QStringLiteral("do not lose me"), 14, 14);
        // The task itself ends well: the page catches the error and turns it into a tip, with the
        // exception's text behind the prefix.
        ASSERT_TRUE(runVoidTask(page->sendTyped()));
        EXPECT_EQ(page->tipText(), "Send failed: connection lost");
        EXPECT_EQ(page->input()->text(), "do not lose me");
        EXPECT_FALSE(page->sending());
        page->memberEdited(QStringLiteral("do not lose me!"), 15, 15);
    }
    EXPECT_EQ(draftOf("a/b ../c"), "do not lose me!");
    auto again = open(QStringLiteral("a/b ../c"));
    EXPECT_EQ(again->input()->text(), "do not lose me!");
    // The cursor comes back at the end of the 15 characters, ready for typing on.
    EXPECT_EQ(again->input()->selectionStart(), 15);
    auto other = open(QStringLiteral("a"));
    EXPECT_EQ(other->input()->text(), "");
}

TEST_F(ChatInputBarTest, ASecondTapWhileSendingSendsNothingMoreAndTextTypedMeanwhileStays)
{
    auto page = open();
    page->memberEdited(QStringLiteral("once"), 4, 4);
    // With the gate closed the first send hangs, so the second tap meets a send in progress and is
    // dropped, not queued for later.
    sendGate.close();
    page->send();
    page->send();
    EXPECT_TRUE(page->sending());
    EXPECT_FALSE(page->sendEnabled());
    page->memberEdited(QStringLiteral("once more"), 9, 9);
    sendGate.open();
    ASSERT_TRUE(waitUntil([&] { return !page->sending(); }));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].body, "once");
    // The text was taken when the send began. The field is not cleared afterwards, because it no
    // longer holds what was sent.
    EXPECT_EQ(page->input()->text(), "once more");
}

TEST_F(ChatInputBarTest, WithoutChatPermissionPanelsAndSendsAnswerWithTheTip)
{
    canChat = false;
    auto page = open();
    // The permission is loaded asynchronously; waiting for it makes sure that the taps below meet
    // the refusal.
    ASSERT_TRUE(runVoidTask(page->loadPermissions()));
    EXPECT_FALSE(page->sendEnabled());
    page->onEmojiTap();
    EXPECT_EQ(page->panel(), 0);
    EXPECT_EQ(page->tipText(), "Permission restricted or system chat closed");
    page->memberEdited(QStringLiteral("hi"), 2, 2);
    // A refused send is not an error: the task completes and nothing reaches the service.
    ASSERT_TRUE(runVoidTask(page->sendTyped()));
    EXPECT_TRUE(sent.isEmpty());
    ASSERT_TRUE(runVoidTask(page->beginRecording()));
    EXPECT_TRUE(recorder->started.isEmpty());
}

TEST_F(ChatInputBarTest, PanelButtonsToggleAndReplaceEachOther)
{
    auto page = open();
    page->onEmojiTap();
    EXPECT_EQ(page->panel(), 1);
    page->onMoreTap();
    EXPECT_EQ(page->panel(), 2);
    // Choosing an item closes the panel it was chosen from.
    page->onMoreItemTap(QStringLiteral("sport48"));
    EXPECT_EQ(page->panel(), 0);
    page->onEmojiTap();
    page->onEmojiTap();
    EXPECT_EQ(page->panel(), 0);
}

TEST_F(ChatInputBarTest, OnlyCentreRoomsHaveNoInputBar)
{
    const struct {
        // A plain contact and a group get the bar; a centre room and an empty name do not.
        const char* name;
        bool bar;
    } cases[] = {{"bob", true}, {"my_group_1", true}, {"the_center_2", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(ChatPageState(services(), c.name, QString()).showInputBar(), c.bar) << c.name;
}

TEST_F(ChatInputBarTest, VoiceClipLengthIsCutDownAndUnderASecondSendsNothing)
{
    const struct {
        qint64 heldMs;
        QString tip;
        QString seconds; // empty: nothing sent
    } cases[] = {{900, "Release to cancel", ""}, {2500, "", "2"}, {1000, "", "1"}};
    // Whole seconds are counted and the rest is dropped, so 2500 ms gives 2. The limit is
    // inclusive: 1000 ms is sent as 1, while 900 ms gives the tip instead.
    for (const auto& c : cases) {
        // The list and the recorder outlast each round, so they are emptied to keep the expected
        // sizes at one.
        sent.clear();
        recorder->started.clear();
        auto page = open();
        ASSERT_TRUE(runVoidTask(page->beginRecording()));
        ASSERT_TRUE(page->recording()) << c.heldMs;
        ASSERT_EQ(recorder->started.size(), 1);
        const QString path = recorder->started.first();
        // The clip is named after the clock's time at the press.
        EXPECT_EQ(path, clips.filePath(QStringLiteral("voice_%1.m4a").arg(clock.nowMs())));
        clock.advance(c.heldMs);
        ASSERT_TRUE(runVoidTask(page->endRecording()));
        EXPECT_FALSE(page->recording());
        EXPECT_EQ(page->tipText(), c.tip) << c.heldMs;
        if (c.seconds.isEmpty()) {
            EXPECT_TRUE(sent.isEmpty()) << c.heldMs;
        } else {
            ASSERT_EQ(sent.size(), 1) << c.heldMs;
            EXPECT_EQ(sent[0].body, path + "|" + c.seconds);
        }
        // Moves on so that the next clip gets another name.
        clock.advance(5000);
    }
}

TEST_F(ChatInputBarTest, RecorderFailuresAndAMissingMicrophone)
{
    {
        recorder->permitted = false;
        auto page = open();
        ASSERT_TRUE(runVoidTask(page->beginRecording()));
        EXPECT_EQ(page->tipText(), "Recording permission needed");
        EXPECT_FALSE(page->recording());
        recorder->permitted = true;
    }
    {
        recorder->startFails = true;
        auto page = open();
        ASSERT_TRUE(runVoidTask(page->beginRecording()));
        EXPECT_FALSE(page->recording());
        EXPECT_EQ(page->tipText(), "Send failed: no input device");
        recorder->startFails = false;
    }
    {
        // A stop that fails still sends the clip that is there.
        recorder->stopFails = true;
        auto page = open();
        ASSERT_TRUE(runVoidTask(page->beginRecording()));
        clock.advance(3000);
        ASSERT_TRUE(runVoidTask(page->endRecording()));
        ASSERT_EQ(sent.size(), 1);
        EXPECT_TRUE(sent[0].body.endsWith("|3"));
    }
}

TEST_F(ChatInputBarTest, CancelSendsNothingAndAReleaseDuringTheStartStopsOnceStarted)
{
    auto page = open();
    ASSERT_TRUE(runVoidTask(page->beginRecording()));
    clock.advance(3000);
    // The page leaves the recording state at once, but the recorder is stopped asynchronously,
    // hence the wait for its count.
    page->cancelRecording();
    EXPECT_FALSE(page->recording());
    ASSERT_TRUE(waitUntil([&] { return recorder->stops == 1; }));
    // The release that follows a cancel finds no recording and must not send the clip after all.
    ASSERT_TRUE(runVoidTask(page->endRecording()));
    EXPECT_TRUE(sent.isEmpty());

    recorder->startGate.close();
    page->startRecording();
    page->startRecording(); // a second press while starting opens nothing more
    // Released while the recorder is still starting. There is nothing to stop yet, so the page has
    // to remember the release and stop once the start is through.
    page->stopRecording();
    EXPECT_EQ(recorder->startGate.held(), 1);
    recorder->startGate.open();
    // Two, because the cancelled clip above was the first stop. No time passed on the clock, so
    // the clip is under a second and gives the tip.
    ASSERT_TRUE(waitUntil([&] { return recorder->stops == 2; }));
    EXPECT_FALSE(page->recording());
    EXPECT_EQ(page->tipText(), "Release to cancel");
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(ChatInputBarTest, APageLeftDuringTheSendDoesNotOfferTheSentTextAgain)
{
    auto page = open();
    page->memberEdited(QStringLiteral("bye"), 3, 3);
    sendGate.close();
    page->send();
    // The page is destroyed while its send hangs. The draft stays, since the send could still fail
    // and the text would then be lost.
    page.reset();
    EXPECT_EQ(draftOf("bob"), "bye");
    sendGate.open();
    // The send goes on without its page and removes the draft when it succeeds; otherwise the chat
    // would offer the sent text again.
    ASSERT_TRUE(waitUntil([&] { return !sent.isEmpty() && draftOf("bob").isEmpty(); }));
}

} // namespace
