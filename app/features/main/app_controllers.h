#pragma once

#include "features/abo/abo_controller.h"
#include "features/chat/chat_controller.h"
#include "features/contacts/contact_controller.h"
#include "features/ebook/ebook_controller.h"
#include "features/login/login_controller.h"
#include "features/story/story_controller.h"
#include "features/team_todo/team_todo_controller.h"
#include "features/tiktok/tiktok_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

#include <functional>

// The root view's app-wide controllers: one instance each per run, created the first time anything asks for it.
class AppControllers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(LoginController* login READ login CONSTANT)
    Q_PROPERTY(ChatController* chat READ chat CONSTANT)
    // The chat controller once something created it, else null: for watchers that must not start it (the login
    // page has no chat).
    Q_PROPERTY(ChatController* startedChat READ startedChat NOTIFY startedChatChanged)
    Q_PROPERTY(TikTokController* tikTok READ tikTok CONSTANT)
    Q_PROPERTY(StoryController* story READ story CONSTANT)
    Q_PROPERTY(AboController* abo READ abo CONSTANT)
    Q_PROPERTY(TeamTodoController* teamTodo READ teamTodo CONSTANT)
    Q_PROPERTY(EbookController* ebook READ ebook CONSTANT)
    Q_PROPERTY(ContactController* contact READ contact CONSTANT)

public:
    static AppControllers& instance();
    static AppControllers* create(QQmlEngine*, QJSEngine*);

    LoginController* login();
    ChatController* chat();
    ChatController* startedChat() const { return m_chat; }
    TikTokController* tikTok();
    StoryController* story();
    AboController* abo();
    TeamTodoController* teamTodo();
    EbookController* ebook();
    ContactController* contact();

    // Class names of the controllers created so far, in creation order.
    QStringList created() const { return m_created; }
    // Releases every controller (the root view went; tests).
    void releaseAll();

signals:
    void startedChatChanged();

private:
    AppControllers() = default;

    template <typename T>
    T* lazy(QPointer<T>& slot);

    bool m_loginAsked = false;
    QPointer<ChatController> m_chat;
    QPointer<TikTokController> m_tikTok;
    QPointer<StoryController> m_story;
    QPointer<AboController> m_abo;
    QPointer<TeamTodoController> m_teamTodo;
    QPointer<EbookController> m_ebook;
    QPointer<ContactController> m_contact;
    QStringList m_created;
};
