/*
 * Gives C++ and QML the same set of feature controllers from one process-wide object. All but the
 * login controller are built on first request as its children and held in slots that turn null on
 * deletion, so a request after releaseAll() builds a new one.
 */
#include "features/main/app_controllers.h"

AppControllers& AppControllers::instance()
{
    static AppControllers* controllers = new AppControllers;
    return *controllers;
}

AppControllers* AppControllers::create(QQmlEngine*, QJSEngine*)
{
    AppControllers* controllers = &instance();
    // Otherwise the QML engine would own the singleton and delete it while instance() still hands
    // it out.
    QJSEngine::setObjectOwnership(controllers, QJSEngine::CppOwnership);
    return controllers;
}

template <typename T>
T* AppControllers::lazy(QPointer<T>& slot)
{
    if (!slot) {
        slot = new T(this);
        QJSEngine::setObjectOwnership(slot, QJSEngine::CppOwnership);
        m_created << QString::fromLatin1(T::staticMetaObject.className());
    }
    return slot;
}

// The login keeps its own app-wide instance; only the first request is recorded here.
LoginController* AppControllers::login()
{
    if (!m_loginAsked) {
        m_loginAsked = true;
        m_created << QString::fromLatin1(LoginController::staticMetaObject.className());
    }
    return &LoginController::instance();
}
ChatController* AppControllers::chat()
{
    // Read before lazy() fills the slot; the signal follows afterwards, so its watchers find
    // startedChat set.
    const bool first = !m_chat;
    ChatController* chat = lazy(m_chat);
    if (first)
        emit startedChatChanged();
    return chat;
}
TikTokController* AppControllers::tikTok() { return lazy(m_tikTok); }
StoryController* AppControllers::story() { return lazy(m_story); }
AboController* AppControllers::abo() { return lazy(m_abo); }
TeamTodoController* AppControllers::teamTodo() { return lazy(m_teamTodo); }
EbookController* AppControllers::ebook() { return lazy(m_ebook); }
ContactController* AppControllers::contact() { return lazy(m_contact); }

void AppControllers::releaseAll()
{
    // Deleting a null entry does nothing, so controllers never asked for need no test.
    for (QObject* c : std::initializer_list<QObject*>{m_chat, m_tikTok, m_story, m_abo, m_teamTodo, m_ebook, m_contact})
        delete c;
    m_loginAsked = false;
    m_created.clear();
    emit startedChatChanged();
}
