#pragma once

#include "features/abo/abo_page_services.h"
#include "features/chat/chat_page_services.h"
#include "features/chat/conversation_list_services.h"
#include "features/contacts/block_list_services.h"
#include "features/contacts/contact_list_services.h"
#include "features/main/app_startup.h"
#include "features/main/main_shell_services.h"
#include "features/main/root_view.h"
#include "features/mine/mine_services.h"
#include "features/mine/profile_editor_services.h"
#include "features/room_info/room_info_services.h"
#include "features/story/story_edit_services.h"
#include "features/story/story_page_services.h"
#include "features/team_todo/team_todo_page_services.h"
#include "features/story/story_list_services.h"
#include "features/tiktok/video_page_services.h"
#include "features/user_detail/user_happy_services.h"
#include "features/user_detail/user_info_services.h"

class QQmlEngine;

// The one place that says what the app's parts reach outside themselves. `forApp()` fills every slot with the real
// services; the entry hands that to the QML engine, and the root view and the main shell built by that engine take
// theirs from it. Tests build one with fakes and hand it to their own engine.
struct AppWiring {
    MainShellServices shell;
    RootViewHooks root;
    BlockListServices blockList;
    MineServices mine;
    AboPageServices abo;
    ChatPageServices chatPage;
    ConversationListServices conversationList;
    TeamTodoPageServices teamTodo;
    ProfileEditorServices profile;
    ContactListServices contactList;
    RoomInfoServices roomInfo;
    UserInfoServices userInfo;
    VideoPageServices video;
    UserHappyServices userHappy;
    StoryEditServices storyEdit;
    StoryPageServices storyPage;
    StoryListServices storyList;

    static AppWiring forApp();
    // The real start-up steps (without the root view, which the entry builds).
    static StartupSteps startupSteps();

    // Views built by engine use wiring from now on.
    static void install(QQmlEngine* engine, AppWiring wiring);
    // What install gave engine; the real wiring for an engine that was given none.
    static const AppWiring& of(QQmlEngine* engine);
};
