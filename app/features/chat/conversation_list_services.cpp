/*
 * Fills the conversation list page's callback table from the app's controllers, preferences and
 * avatar service. The lambdas look these up when they are called, so building the table touches
 * none of them and stores no controller pointer. Requests return the task of the underlying call
 * for the page to await or spawn, while the two listen slots return the Qt connection they made.
 */
#include "features/chat/conversation_list_services.h"

#include "core/storage/app_prefs.h"
#include "features/chat/avatar_service.h"
#include "features/chat/chat_controller.h"
#include "features/main/app_controllers.h"

namespace {

// A list shown late (the desktop shell's first frame after a log-out already began) must not start the chat of an
// account that is leaving.
QCoro::Task<> startWhileSignedIn(ChatController* chat)
{
    // When signed out the task simply completes, so the caller sees no error.
    if (AppPrefs::isLogined())
        co_await chat->ensureStarted();
}

} // namespace

ConversationListServices ConversationListServices::forApp()
{
    ConversationListServices s;
    // Holds no state and is copied into the lambdas below, so they stay valid after forApp()
    // returns.
    const auto chat = [] { return AppControllers::instance().chat(); };
    s.model = [chat] { return chat()->conversationModel(); };
    s.connectionState = [chat] { return chat()->connectionState(); };
    s.listenChat = [chat](QObject* context, std::function<void()> onChange) {
        // Tied to `context`: Qt drops the connection when that object is destroyed, so the
        // callback cannot outlive the page.
        return QObject::connect(chat(), &ChatController::changed, context, std::move(onChange));
    };
    s.ensureStarted = [chat] { return startWhileSignedIn(chat()); };
    s.syncContacts = [] { return AppControllers::instance().contact()->syncFromServer(); };
    s.refreshConversations = [chat] { return chat()->refreshConversations(); };
    s.openConversation = [chat](QString chatName) { return chat()->openConversation(std::move(chatName)); };
    s.deleteConversation = [chat](QString chatName) { return chat()->deleteConversation(std::move(chatName)); };
    // Connects to the preferences' notifier instead of the chat controller, with the same tie to
    // `context`.
    s.listenBlocked = [](QObject* context, std::function<void()> onChange) {
        return QObject::connect(&AppPrefs::blockedNotifier(), &BlockedUsersNotifier::valueChanged, context,
                                std::move(onChange));
    };
    s.userOf = [](QString username) { return AvatarService::instance().userOf(std::move(username)); };
    return s;
}
