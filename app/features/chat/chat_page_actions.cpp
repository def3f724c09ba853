// The chat page's message actions: the long press (copy menu or save dialog), copying, reporting, saving media
// into the downloads folder, and the sender's avatar.
#include "features/chat/chat_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/network/body_address.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/plugins/clipboard.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "features/chat/copy_menu.h"
#include "features/chat/media_saver.h"
#include "features/xmpp/xmpp_utils.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPointer>

namespace {

// The avatar tap asks these, in this order, then whether the member may chat.
const QStringList& avatarKinds()
{
    static const QStringList kinds = {
        QStringLiteral("info"),   QStringLiteral("happy"),    QStringLiteral("story"),
        QStringLiteral("goal"),   QStringLiteral("strategy"), QStringLiteral("abo12"),
        QStringLiteral("result"), QStringLiteral("todo"),     QStringLiteral("wisdom"),
    };
    return kinds;
}

// Judges the bytes by their content, not by a name or a declared type. The format must be
// recognised and its handler must report a size, without the whole image being decoded here, so
// empty data, text or an HTML page gives false. A format whose handler cannot tell the size in
// advance is refused as well.
bool isPicture(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.canRead() && reader.size().isValid();
}

// Turns a permission check that throws into a plain "no", so one failed request neither ends the
// caller's sequence nor grants anything. The function is taken by value because the coroutine
// frame must keep it and its captures alive while the check is suspended.
QCoro::Task<bool> askQuietly(std::function<QCoro::Task<bool>()> ask)
{
    try {
        co_return co_await ask();
    } catch (...) {
        co_return false;
    }
}

} // namespace

void ChatPageState::onMessageLongPress(const QString& messageId)
{
    const std::optional<ChatMessage> message = messageById(messageId);
    if (!message)
        return;
    switch (message->type()) {
    case ChatMessageType::text:
        emit copyMenuRequested(messageId);
        return;
    case ChatMessageType::image:
        emit saveDialogRequested(messageId, AppStrings::savePic());
        return;
    case ChatMessageType::video:
    // A lecture is handled as a video here and again in saveMedia; the two places must agree, or
    // the dialog would offer one kind and the save would fetch the other.
    case ChatMessageType::lecture:
        emit saveDialogRequested(messageId, AppStrings::saveVideo());
        return;
    default:
        return;
    }
}

// Flattens the computed place into a map read by key, so these key names are a contract with
// whoever draws the menu.
QVariantMap ChatPageState::copyMenuPlace(const QRectF& bubble, const QSizeF& overlay, qreal copyWidth,
                                         qreal reportWidth, qreal labelHeight)
{
    const CopyMenuPlace p = CopyMenu::place(bubble, overlay, copyWidth, reportWidth, labelHeight);
    return {{QStringLiteral("left"), p.left},           {QStringLiteral("top"), p.top},
            {QStringLiteral("width"), p.width},         {QStringLiteral("height"), p.height},
            {QStringLiteral("arrowDown"), p.arrowDown}, {QStringLiteral("arrowX"), p.arrowX}};
}

void ChatPageState::copyText(const QString& messageId)
{
    const std::optional<ChatMessage> message = messageById(messageId);
    if (!message)
        return;
    // The registry may hold no clipboard plugin, hence the null test.
    if (Clipboard* clipboard = PluginRegistry::get<Clipboard>())
        clipboard->setText(message->msg);
    showCenteredTip(AppStrings::copied());
}

void ChatPageState::showReportDialog(const QString& messageId)
{
    const std::optional<ChatMessage> message = messageById(messageId);
    // A sender without a bare name leaves nobody to report, so the dialog is not even requested.
    if (!message || XmppUtils::bareName(message->sender).isEmpty())
        return;
    emit reportDialogRequested(messageId);
}

void ChatPageState::answerReportDialog(const QString& messageId, const QVariant& reason)
{
    // The message is looked up again because the list may have changed while the dialog was open.
    // An invalid or null reason converts to an empty text and ends here without a report.
    const std::optional<ChatMessage> message = messageById(messageId);
    const QString text = reason.toString();
    if (!message || text.isEmpty())
        return;
    const QString member = XmppUtils::bareName(message->sender);
    if (member.isEmpty())
        return;
    spawn(report(text, member, message->msg), QStringLiteral("[ChatPage] report"));
}

QCoro::Task<> ChatPageState::report(QString reason, QString member, QString messageText)
{
    // A submission that throws leaves this coroutine before the toast, so the error goes to the
    // spawned task instead of being announced as submitted.
    if (m_services.submitReport)
        co_await guarded(this, m_services.submitReport(reason, member, messageText));
    emit toast(AppStrings::reportSubmitted());
}

void ChatPageState::answerSaveDialog(const QString& messageId, const QString& answer)
{
    const std::optional<ChatMessage> message = messageById(messageId);
    if (!message)
        return;
    // Choosing "report" only opens the report dialog, which still has to be answered with a
    // reason. An answer other than the two strings tested here does nothing.
    if (answer == QLatin1String("report"))
        showReportDialog(messageId);
    else if (answer == QLatin1String("save"))
        spawn(saveMedia(*message), QStringLiteral("[ChatPage] save"));
}

QCoro::Task<> ChatPageState::saveMedia(ChatMessage message)
{
    // Saving is denied by default: a missing check, a check that throws and a plain refusal all
    // end in the same restricted tip.
    bool canSave = false;
    if (m_services.checkCanSave)
        canSave = co_await guarded(this, askQuietly(m_services.checkCanSave));
    if (!canSave) {
        showCenteredTip(AppStrings::restrictedPermissions());
        co_return;
    }
    const bool video = message.type() == ChatMessageType::video || message.type() == ChatMessageType::lecture;
    // The page can be destroyed while a download is suspended. This pointer then becomes null, and
    // it must be tested after the await and before any member is used.
    const QPointer<QObject> alive(this);
    std::exception_ptr failure;
    try {
        if (video)
            co_await downloadAndSaveVideo(message);
        else
            co_await downloadAndSaveImage(message);
    } catch (...) {
        // Keeping the exception lets success and failure pass through the single liveness test
        // below before either shows a tip.
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        qDebug().noquote() << "[ChatPage] save failed: " + errorText(failure);
        showCenteredTip(AppStrings::saveFail(errorText(failure)));
    } else {
        showCenteredTip(AppStrings::saveSuccess());
    }
}

QCoro::Task<> ChatPageState::downloadAndSaveImage(ChatMessage message)
{
    if (!m_services.mediaSaver)
        throw std::runtime_error("no media saver");
    // The saver is copied before the first await, so it outlives the page if need be. What follows
    // the download uses only locals, not members.
    const std::shared_ptr<MediaSaver> saver = m_services.mediaSaver;
    QByteArray bytes;
    const QString local = localOrRoot(message.msg, message.inOrOut == 1);
    // A message with a local copy is read from disk without a download. A file that cannot be
    // opened leaves the bytes empty, and so does a missing downloader; both then fail as an empty
    // download.
    if (local.startsWith(QLatin1String("file:"))) {
        QFile file(QUrl(local).toLocalFile());
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    } else if (m_services.downloadBytes) {
        bytes = co_await m_services.downloadBytes(QUrl(resolveMediaUrl(message.msg)));
    }
    if (bytes.isEmpty())
        throw std::runtime_error("empty download");
    // An error page or any other answer that is no picture is not kept as one.
    if (!isPicture(bytes))
        throw std::runtime_error("not a picture");
    const QString name = QStringLiteral("chat_") + QString::number(Clock::instance().nowMs());
    co_await saver->saveImageBytes(bytes, name);
}

QCoro::Task<> ChatPageState::downloadAndSaveVideo(ChatMessage message)
{
    if (!m_services.mediaSaver)
        throw std::runtime_error("no media saver");
    const std::shared_ptr<MediaSaver> saver = m_services.mediaSaver;
    // One time stamp serves both names: at 1700000000000 the video is saved as chat_1700000000000
    // and its temporary file is save_1700000000000.mp4.
    const QString stamp = QString::number(Clock::instance().nowMs());
    const QString name = QStringLiteral("chat_") + stamp;
    const QString path = videoPathOf(message.msg);
    const QString local = localOrRoot(path, message.inOrOut == 1);
    if (local.startsWith(QLatin1String("file:"))) {
        // A local video is handed over directly and is not removed afterwards, unlike the
        // temporary download below.
        co_await saver->saveVideoFile(QUrl(local).toLocalFile(), name);
        co_return;
    }
    const QString folder = m_services.saveTempFolder.isEmpty() ? QDir::tempPath() : m_services.saveTempFolder;
    const QString temp = folder + QStringLiteral("/save_") + stamp + QStringLiteral(".mp4");
    std::exception_ptr failure;
    try {
        if (!m_services.downloadFile)
            throw std::runtime_error("no download");
        co_await m_services.downloadFile(QUrl(resolveRootUrl(path)), temp);
        // The size is also 0 when the file does not exist, so this catches a download that wrote
        // nothing as well as an empty one.
        if (QFileInfo(temp).size() <= 0)
            throw std::runtime_error("empty download");
        co_await saver->saveVideoFile(temp, name);
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after success and failure alike, which is why the exception is held until here. The
    // saver's task must be finished with the file by the time it completes. Removing a file that
    // was never created merely returns false.
    QFile::remove(temp);
    if (failure)
        std::rethrow_exception(failure);
}

void ChatPageState::onAvatarTap(const QString& messageId)
{
    const std::optional<ChatMessage> message = messageById(messageId);
    if (message)
        spawn(avatarTap(*message), QStringLiteral("[ChatPage] avatar"));
}

QCoro::Task<> ChatPageState::avatarTap(ChatMessage message)
{
    const QString member = XmppUtils::bareName(message.sender);
    // A tap on the member's own avatar, or on one whose sender has no bare name, does nothing and
    // asks no permission.
    if (member.isEmpty() || member == XmppUtils::bareName(AppPrefs::username()))
        co_return;
    bool any = false;
    // All ten are asked, one after the other (by index: GCC 12 loses a range-for's element across an await).
    const QStringList kinds = avatarKinds();
    // Without checkCanSee the loop body never runs, and the result rests on the chat check alone.
    for (qsizetype i = 0; i < kinds.size() && m_services.checkCanSee; ++i) {
        // The names are copied on each pass, so a pending check keeps its own values while it is
        // suspended.
        const QString chatName = m_chatName;
        const QString kind = kinds.at(i);
        std::function<QCoro::Task<bool>()> ask = [this, chatName, member, kind] {
            return m_services.checkCanSee(chatName, member, kind);
        };
        const bool seen = co_await guarded(this, askQuietly(std::move(ask)));
        // The answer is awaited before it is combined, so an earlier "yes" does not skip later
        // checks. One is enough: with "info" refused and "happy" granted, the page opens whatever
        // the rest say.
        any = any || seen;
    }
    if (m_services.checkCanChat) {
        std::function<QCoro::Task<bool>()> ask = [this, member] { return m_services.checkCanChat(member); };
        const bool chat = co_await guarded(this, askQuietly(std::move(ask)));
        any = any || chat;
    }
    // Reached with false when each check refused or threw, and also when neither check is set.
    if (!any) {
        showCenteredTip(AppStrings::restrictedPermissions());
        co_return;
    }
    // The chat name is added only when there is one, so the opened page has to cope with the key
    // being absent.
    QVariantMap properties{{QStringLiteral("username"), member}};
    if (!m_chatName.isEmpty())
        properties.insert(QStringLiteral("chatName"), m_chatName);
    emit openPage(QStringLiteral("UserInfoPage"), properties);
}
