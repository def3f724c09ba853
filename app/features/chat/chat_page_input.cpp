// The chat page's input bar: typing with emoji, drafts, sending, the panels' buttons and hold-to-talk.
#include "features/chat/chat_page_state.h"

#include "core/debug_log/log_file.h"
#include "core/l10n/app_strings.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "features/media/voice_recorder.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {

// setPanel takes one of these values; a tap on the button of the panel already open passes
// kPanelNone, which closes it.
constexpr int kPanelNone = 0;
constexpr int kPanelEmoji = 1;
constexpr int kPanelMore = 2;

// Takes the recorder by value, so the coroutine itself keeps it alive until the permission answer
// arrives. A null recorder counts as refused, which is why beginRecording can call recorder->start
// without a null check of its own.
QCoro::Task<bool> permitted(std::shared_ptr<VoiceRecorder> recorder)
{
    if (!recorder)
        co_return false;
    co_return co_await recorder->hasPermission();
}

} // namespace

ChatPageState::~ChatPageState()
{
    // A page that never started has not restored its draft, so saving here would replace the
    // stored draft with an empty field.
    if (m_started)
        saveDraftLater();
}

bool ChatPageState::showInputBar() const
{
    // The match is case-sensitive and finds "center" anywhere in the name, so "newscenter2" has no
    // input bar either.
    return !m_chatName.isEmpty() && !m_chatName.contains(QLatin1String("center"));
}

QVariantMap ChatPageState::barTexts()
{
    return {{QStringLiteral("emojis"), AppStrings::emojis()},
            {QStringLiteral("more"), AppStrings::more()},
            {QStringLiteral("send"), AppStrings::send()},
            {QStringLiteral("inputHint"), AppStrings::inputHint()},
            {QStringLiteral("holdToTalk"), AppStrings::holdToTalk()},
            {QStringLiteral("recordingTip"), AppStrings::recordingTip()}};
}

// Tests the same things in the same order as onSendOrVoiceTap, so the icon shows what the tap will
// do; change both together. Text of blanks alone counts as empty and gives the voice icon.
QString ChatPageState::sendIcon() const
{
    if (m_voiceMode)
        return QStringLiteral("key");
    return m_input.text().trimmed().isEmpty() ? QStringLiteral("voice") : QStringLiteral("send");
}

void ChatPageState::setVoiceMode(bool voiceMode)
{
    if (voiceMode == m_voiceMode)
        return;
    m_voiceMode = voiceMode;
    emit barChanged();
}

void ChatPageState::beginSend()
{
    // A count and not a flag, because sends can overlap: with two running, the first endSend
    // leaves 1 and the page stays busy. A beginSend without its endSend on a living page would
    // make sendTyped refuse all later text.
    ++m_sends;
    emit barChanged();
}

void ChatPageState::endSend()
{
    --m_sends;
    emit barChanged();
}

void ChatPageState::setRecording(bool recording)
{
    if (recording == m_recording)
        return;
    m_recording = recording;
    emit barChanged();
}

void ChatPageState::onSendOrVoiceTap()
{
    // Voice mode is tested first, so the tap that leaves it does not also send text typed before.
    if (m_voiceMode) {
        setVoiceMode(false);
        return;
    }
    if (!m_input.text().trimmed().isEmpty()) {
        send();
        return;
    }
    setVoiceMode(true);
    hidePanel();
}

void ChatPageState::onEmojiTap()
{
    if (!m_canChat) {
        showCenteredTip(AppStrings::noChatPermission());
        return;
    }
    setVoiceMode(false);
    setPanel(m_panel == kPanelEmoji ? kPanelNone : kPanelEmoji);
    emit dropFocus();
}

void ChatPageState::onMoreTap()
{
    if (!m_canChat) {
        showCenteredTip(AppStrings::noChatPermission());
        return;
    }
    setVoiceMode(false);
    setPanel(m_panel == kPanelMore ? kPanelNone : kPanelMore);
    emit dropFocus();
}

void ChatPageState::send() { spawn(sendTyped(), QStringLiteral("[ChatPage] send")); }

QCoro::Task<> ChatPageState::sendTyped()
{
    const QString text = m_input.text().trimmed();
    // m_sends also counts voice clips, pictures, videos and lectures, so typed text waits in the
    // field while one of those is on its way.
    if (text.isEmpty() || m_sends > 0 || !m_services.sendText)
        co_return;
    // Busy from the first await on, so a second tap during the permission check sends nothing twice.
    beginSend();
    // Without a check to ask, chatting is allowed; a check that throws counts as a refusal.
    bool canChat = true;
    try {
        if (m_services.checkCanChat)
            canChat = co_await guarded(this, m_services.checkCanChat(m_chatName));
    } catch (const OwnerGone&) {
        // The page is gone here, so neither the tip nor endSend may run; the count went with the
        // page.
        throw;
    } catch (...) {
        canChat = false;
    }
    if (!canChat) {
        showCenteredTip(AppStrings::noChatPermission());
        endSend();
        co_return;
    }
    // Not guarded: a page left during the send still must not offer the sent text again as its draft.
    const QPointer<QObject> alive(this);
    // Read before the send, since draftKey is a member and cannot be called once the page is gone.
    const QString key = draftKey();
    std::exception_ptr failure;
    try {
        QCoro::Task<> sending = m_services.sendText(m_chatName, text);
        co_await std::move(sending);
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch handler, and the steps
        // below need it.
        failure = std::current_exception();
    }
    if (!alive) {
        // Clears the stored draft only if it still holds the sent text, so a newer draft survives.
        // After a failure the draft stays, and the member finds the text again.
        if (!failure && AppPrefs::value(key).toString().trimmed() == text)
            co_await AppPrefs::setValue(key, QString());
        co_return;
    }
    if (failure) {
        showCenteredTip(AppStrings::sendFail(errorText(failure)));
    } else {
        // What the member typed meanwhile stays.
        if (m_input.text().trimmed() == text)
            m_input.clear();
        // Stores what the field holds now: nothing if it was just cleared, otherwise the text
        // typed during the send.
        co_await guarded(this, saveDraft());
        hidePanel();
    }
    endSend();
}

void ChatPageState::memberEdited(const QString& text, int selectionStart, int selectionEnd)
{
    m_input.memberEdited(text, selectionStart, selectionEnd);
    saveDraftLater();
}

void ChatPageState::onEmojiInsert(const QString& token)
{
    m_input.onEmojiInsert(token);
    saveDraftLater();
}

void ChatPageState::onEmojiDelete()
{
    if (m_input.onEmojiDelete())
        saveDraftLater();
}

void ChatPageState::restoreDraft()
{
    const QString draft = AppPrefs::value(draftKey()).toString();
    // Text already in the field wins over the stored draft.
    if (draft.isEmpty() || !m_input.text().isEmpty())
        return;
    // Both selection ends sit after the last character, so "hello" passes 5 and 5. The size counts
    // UTF-16 units, in which many emoji take two.
    m_input.setValue(draft, int(draft.size()), int(draft.size()));
}

// Not a coroutine itself: key and text are read at the call, while the page still exists. The
// destructor depends on this.
QCoro::Task<> ChatPageState::saveDraft() { return AppPrefs::setValue(draftKey(), m_input.text()); }

void ChatPageState::saveDraftLater() { spawn(saveDraft(), QStringLiteral("[ChatPage] draft")); }

void ChatPageState::startRecording() { spawn(beginRecording(), QStringLiteral("[ChatPage] record")); }

void ChatPageState::stopRecording()
{
    // The recorder is still starting, so there is nothing to stop yet; beginRecording reads the
    // flag once its start is done and ends the recording then.
    if (m_recordStarting && !m_recording) {
        m_releasedWhileStarting = true;
        return;
    }
    spawn(endRecording(), QStringLiteral("[ChatPage] record"));
}

void ChatPageState::cancelRecording()
{
    if (m_recordStarting && !m_recording) {
        m_cancelledWhileStarting = true;
        return;
    }
    if (!m_recording)
        return;
    // State is reset before the recorder stops, so an endRecording called meanwhile returns at its
    // first test and sends nothing.
    setRecording(false);
    m_recordPath.clear();
    m_recordStart.reset();
    if (const std::shared_ptr<VoiceRecorder> recorder = m_recorder) {
        // The recorder is passed as a parameter, not captured: parameters live in the coroutine's
        // frame, while the captures of this temporary lambda would be gone after the statement.
        spawn(
            [](std::shared_ptr<VoiceRecorder> r) -> QCoro::Task<> {
                try {
                    co_await r->stop();
                } catch (...) {
                    // The partial clip stays where it is; nothing is sent.
                }
            }(recorder),
            QStringLiteral("[ChatPage] record"));
    }
}

QCoro::Task<> ChatPageState::beginRecording()
{
    if (m_recording || m_recordStarting)
        co_return;
    // Held here, so a page that goes away mid-start leaves the recorder alive until its step ends.
    const std::shared_ptr<VoiceRecorder> recorder = m_recorder;
    // Set before the first await, so a second press during the checks returns at once, and a
    // release or cancel is noted by flag.
    m_recordStarting = true;
    m_releasedWhileStarting = false;
    m_cancelledWhileStarting = false;
    try {
        const bool canChat =
            m_services.checkCanChat ? co_await guarded(this, m_services.checkCanChat(m_chatName)) : true;
        if (!canChat) {
            showCenteredTip(AppStrings::noChatPermission());
        } else if (!co_await guarded(this, permitted(recorder))) {
            showCenteredTip(AppStrings::voicePermissionDenied());
        } else {
            const QString folder = m_services.voiceFolder.isEmpty() ? QDir::tempPath() : m_services.voiceFolder;
            // The clock's milliseconds keep clip names apart: at 1700000000000 the file is
            // voice_1700000000000.m4a.
            const QString path = QDir(folder).filePath(QStringLiteral("voice_%1.m4a").arg(Clock::instance().nowMs()));
            co_await guarded(this, recorder->start(path));
            m_recordPath = path;
            // Taken after the start has finished, so time spent on permission prompts does not
            // count towards the clip's length.
            m_recordStart = Clock::instance().nowMs();
            setRecording(true);
        }
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        const QString error = errorText(std::current_exception());
        logToFile(QStringLiteral("[ChatPage] recorder did not start: ") + error);
        showCenteredTip(AppStrings::sendFail(error));
    }
    // Also reached after a refusal or failure; otherwise every later press would return at the
    // top. If both a cancel and a release came during the start, the cancel wins and nothing is
    // sent.
    m_recordStarting = false;
    // A release or cancel that came while the recorder was starting.
    if (m_recording && m_cancelledWhileStarting)
        cancelRecording();
    else if (m_recording && m_releasedWhileStarting)
        co_await endRecording();
}

QCoro::Task<> ChatPageState::endRecording()
{
    if (!m_recording)
        co_return;
    const std::shared_ptr<VoiceRecorder> recorder = m_recorder;
    // Path and start move into locals before the first await, so a recording begun while this one
    // stops keeps its own values.
    const QString path = std::exchange(m_recordPath, QString());
    const std::optional<qint64> start = std::exchange(m_recordStart, std::nullopt);
    setRecording(false);
    try {
        if (recorder)
            co_await guarded(this, recorder->stop());
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        // The clip goes if its file is there.
    }
    if (path.isEmpty() || !start)
        co_return;
    // Whole seconds, rounded down: 999 ms gives 0 and is treated as cancelled, 1999 ms gives 1.
    // qMax turns a clock that was set back into 0 rather than a negative length.
    const qint64 seconds = qMax<qint64>(0, Clock::instance().nowMs() - *start) / 1000;
    if (seconds == 0) {
        showCenteredTip(AppStrings::cancelRecording());
        co_return;
    }
    // A stop that failed may have left no file; the clip is then dropped without a tip.
    if (!QFileInfo::exists(path) || !m_services.sendVoice)
        co_return;
    beginSend();
    try {
        co_await guarded(this, m_services.sendVoice(m_chatName, path, QString::number(seconds)));
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        showCenteredTip(AppStrings::sendFail(errorText(std::current_exception())));
    }
    endSend();
}
