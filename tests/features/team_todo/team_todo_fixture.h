#pragma once

#include "core/storage/app_prefs.h"
#include "features/chat/avatar_service.h"
#include "features/team_todo/team_todo_controller.h"
#include "features/xmpp/xmpp_service.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/standin_community.h"
#include "support/standin_server.h"
#include "support/standin_team_todo_model.h"
#include "support/wait_until.h"
#include "support/kept_fake.h"

#include <QCoreApplication>

#include <memory>

#include <gtest/gtest.h>

// An XMPP client double that only hands the test's pushes to its listeners.
class PushOnlyXmpp : public XmppService {
public:
    XmppConnectionState state() const override { return XmppConnectionState::connected; }
    QCoro::Task<> connect() override { co_return; }
    QCoro::Task<> disconnect() override { co_return; }
    QCoro::Task<> sendMessage(QString, QString, XmppSendOptions) override { co_return; }
    QCoro::Task<> sendPresence() override { co_return; }

    void push(const QString& type, const QString& jsonStr)
    {
        XmppPushEvent event;
        event.type = type;
        event.data.insert(QStringLiteral("type"), type);
        event.data.insert(QStringLiteral("jsonStr"), jsonStr);
        emit pushEvents(event);
    }
};

inline AvatarService* sharedAvatars()
{
    static AvatarService* service = new AvatarService;
    return service;
}

// The member "me" signed in against the stand-in server with the team todo model; the model's pushes that reach
// "me" arrive at once through the XMPP double, inside the request's handling (before its answer leaves).
struct TeamTodoFixture : ::testing::Test {
    AccountFixture account;
    FakeClock clock{1'714'700'000'000};
    StandinServer server;
    StandinCommunity community;
    StandinTeamTodoModel model{server};
    PushOnlyXmpp xmpp;
    // One for the process, as in the app: nickname lookups a notice starts may outlive a test. Tests that want a
    // nickname cached use a sender of their own.
    AvatarService& avatars = *sharedAvatars();
    QStringList roomsOfMe;
    bool roomStoreFails = false;
    std::unique_ptr<TeamTodoController> controller;
    QStringList notices;

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        community.serve(server);
        account.setAccount(QStringLiteral("me"));
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
        model.push = [this](const StandinTeamTodoModel::Push& p) {
            if (p.members.contains(AppPrefs::username()))
                xmpp.push(p.type, p.jsonStr);
        };
        renewController();
    }

    // A controller of a fresh run: nothing held in memory.
    void renewController()
    {
        controller.reset();
        TeamTodoControllerDeps deps;
        deps.service = &xmpp;
        deps.avatars = &avatars;
        deps.groupRoomNames = keptFake([this](QString) -> QCoro::Task<QStringList> {
            if (roomStoreFails)
                throw std::runtime_error("contact store closed");
            co_return QStringList(roomsOfMe); // a copy: QCoro moves from a returned lvalue
        });
        controller = std::make_unique<TeamTodoController>(deps);
        QObject::connect(controller.get(), &TeamTodoController::syncNotices,
                         [this](const QString& notice) { notices << notice; });
    }

    void loadTeams() { ASSERT_TRUE(runVoidTask(controller->loadTeams())); }
    void loadTodos(qint64 teamId, bool markRead = false)
    {
        ASSERT_TRUE(runVoidTask(controller->loadTodos(teamId, markRead)));
    }
    void cache(const QString& name, const QString& text) { runVoidTask(AppPrefs::setCachedJson(name, text)); }
    // Lets queued deliveries (notices) and started steps run.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QStringList teamNames() const
    {
        QStringList out;
        for (const TTDTeam& t : controller->teams())
            out << t.teamName;
        return out;
    }
    QStringList contents(qint64 teamId) const
    {
        QStringList out;
        for (const TTDTodo& t : controller->todosOf(teamId))
            out << t.content;
        return out;
    }
    std::optional<TTDTodo> todoWithId(qint64 teamId, qint64 todoId) const
    {
        for (const TTDTodo& t : controller->todosOf(teamId)) {
            if (t.todoId == todoId)
                return t;
        }
        return std::nullopt;
    }
};
