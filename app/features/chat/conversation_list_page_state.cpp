/*
 * Drives the conversation list page through a set of optional callbacks and exposes the results as
 * QML properties. start() stores the callbacks, subscribes to blocked-list and chat changes and
 * gives the model its sender look-up. From then on `changed` makes QML read rows, emptiness and
 * connection status again. firstFrame, tap and answerDelete launch the asynchronous work, and
 * deletion takes two steps: askDelete remembers the chat, answerDelete acts on it.
 */
#include "features/chat/conversation_list_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/router/app_router.h"
#include "core/utils/async.h"
#include "features/main/app_wiring.h"

#include <QUrl>

ConversationListPageState::ConversationListPageState(QObject* parent)
    : QObject(parent)
{
}

ConversationListPageState::ConversationListPageState(ConversationListServices services, QObject* parent)
    : QObject(parent)
{
    // Given its services, the object is ready at once. The plain constructor leaves the slots
    // empty until the QML engine calls classBegin.
    start(std::move(services));
}

void ConversationListPageState::classBegin() { start(AppWiring::of(qmlEngine(this)).conversationList); }

void ConversationListPageState::start(ConversationListServices services)
{
    // Stored first, because rows() and the callbacks registered below read m_services.
    m_services = std::move(services);
    if (m_services.listenBlocked) {
        // The reload slot is tested when the list changes, not here. `this` goes along as the
        // context of the subscription.
        m_services.listenBlocked(this, [this] {
            if (m_services.refreshConversations)
                spawn(m_services.refreshConversations(), QStringLiteral("[ConversationList] blocked reload"));
        });
    }
    if (m_services.listenChat)
        m_services.listenChat(this, [this] { emit changed(); });
    if (ConversationListModel* model = rows()) {
        model->setSenderLookup(m_services.userOf);
        // Forwarded because `empty` depends on the row count but is notified through `changed`.
        connect(model, &ConversationListModel::countChanged, this, &ConversationListPageState::changed);
    }
}

ConversationListModel* ConversationListPageState::rows() const
{
    return m_services.model ? m_services.model() : nullptr;
}

bool ConversationListPageState::empty() const
{
    const ConversationListModel* model = rows();
    // A missing model counts as an empty list, so the page shows its empty text.
    return !model || model->count() == 0;
}

XmppConnectionState ConversationListPageState::state() const
{
    // Without a connection slot the state reads as disconnected, so the status strip appears with
    // the offline text.
    return m_services.connectionState ? m_services.connectionState() : XmppConnectionState::disconnected;
}

bool ConversationListPageState::statusShown() const { return state() != XmppConnectionState::connected; }

QString ConversationListPageState::statusText() const
{
    switch (state()) {
    case XmppConnectionState::connected:
        return {};
    case XmppConnectionState::connecting:
        return AppStrings::connecting();
    case XmppConnectionState::failed:
        return AppStrings::connectFailed();
    case XmppConnectionState::disconnected:
        break;
    }
    return AppStrings::offline();
}

QString ConversationListPageState::statusColor() const
{
    // Orange only while connecting. Red covers failed and disconnected, and also connected, where
    // statusShown() is false.
    return state() == XmppConnectionState::connecting ? QStringLiteral("#FF9800") : QStringLiteral("#F44336");
}

// Qt reads eight digits as #AARRGGBB: "#F44336" loses its '#' and becomes "#14F44336". Alpha 0x14
// is 20 of 255, about 8 %.
QString ConversationListPageState::statusBackground() const { return QStringLiteral("#14") + statusColor().mid(1); }

QString ConversationListPageState::title() const { return AppStrings::tabContacts(); }
QString ConversationListPageState::contactsTooltip() const { return AppStrings::contacts(); }
QString ConversationListPageState::emptyTitle() const { return AppStrings::noConversation(); }
QString ConversationListPageState::emptyHint() const { return AppStrings::conversationHint(); }
QString ConversationListPageState::confirmTitle() const { return AppStrings::chatDeleteChat(); }
QString ConversationListPageState::confirmText() const
{
    // Puts the title in quotes and ends with the full-width question mark, U+FF1F.
    return AppStrings::chatConfirmDeletion() + QLatin1Char('"') + m_confirmingTitle + QLatin1Char('"') + QChar(0xFF1F);
}
QString ConversationListPageState::cancelText() const { return AppStrings::cancel(); }
QString ConversationListPageState::deleteText() const { return AppStrings::delete_(); }

QString ConversationListPageState::chatRoute(const QString& chatName, const QString& title)
{
    // Encoding keeps '/', '?' and '&' in a name from splitting the route: "a/b?c" becomes
    // "a%2Fb%3Fc". The result is plain ASCII, so fromLatin1 loses nothing.
    return QStringLiteral("/chat/") + QString::fromLatin1(QUrl::toPercentEncoding(chatName)) +
           QStringLiteral("?nickname=") + QString::fromLatin1(QUrl::toPercentEncoding(title));
}

void ConversationListPageState::firstFrame() { spawn(startSequence(), QStringLiteral("[ConversationList] start")); }

QCoro::Task<> ConversationListPageState::startSequence()
{
    // Spawned, not awaited, so the contact sync does not wait for the chat to come up, and a
    // failure there does not stop this sequence.
    if (m_services.ensureStarted)
        spawn(m_services.ensureStarted(), QStringLiteral("[ConversationList] chat start"));
    try {
        if (m_services.syncContacts)
            co_await guarded(this, m_services.syncContacts());
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        // The sync records its own failures; a call that fails outright skips the reload.
        co_return;
    }
    // Runs after the sync has finished, so the reload can use what it brought. With no sync slot
    // it runs straight away.
    if (m_services.refreshConversations)
        co_await guarded(this, m_services.refreshConversations());
}

void ConversationListPageState::tap(const QString& chatName, const QString& title, bool embedded)
{
    // Opening runs on its own, so the page change below does not wait for it.
    if (m_services.openConversation)
        spawn(m_services.openConversation(chatName), QStringLiteral("[ConversationList] open"));
    if (!embedded)
        AppRouter::instance().push(chatRoute(chatName, title));
}

void ConversationListPageState::askDelete(const QString& chatName, const QString& title)
{
    // Both fields are set before the signal, since confirmText is read again on it and uses the
    // title.
    m_confirming = chatName;
    m_confirmingTitle = title;
    emit confirmingChanged();
}

void ConversationListPageState::answerDelete(bool yes)
{
    // Takes the name and clears it in one step, so a second answer finds it empty and deletes
    // nothing. Clearing happens for a no as well. The title stays until the next askDelete.
    const QString chatName = std::exchange(m_confirming, QString());
    emit confirmingChanged();
    if (yes && !chatName.isEmpty())
        spawn(deleteConversation(chatName), QStringLiteral("[ConversationList] delete"));
}

QCoro::Task<> ConversationListPageState::deleteConversation(QString chatName)
{
    // Stays false when the delete slot is empty, so the member then sees the failure text.
    bool deleted = false;
    if (m_services.deleteConversation)
        deleted = co_await guarded(this, m_services.deleteConversation(chatName));
    emit toast(deleted ? AppStrings::chatDelSuccess() : AppStrings::chatDelFail());
}
