// The member bob's side of the team todo walk-through (scripts/walkthrough-ttd drives it), against
// chat_walkthrough's server: each run signs bob in on his own folder, does one thing through his own team todo
// controller and prints what he then holds.
//
//   ttd_walkthrough share --dir D [--with U]  bob makes the team "Errands" with a todo and shares it with U (alice)
//   ttd_walkthrough add --dir D --text T      bob adds a todo to "Errands"
//   ttd_walkthrough edit --dir D --old O --text T   bob changes the todo whose text is O
//   ttd_walkthrough open --dir D --old O      bob opens the todo whose text is O in his editor and leaves it open
//   ttd_walkthrough close --dir D --old O     bob closes it again
//   ttd_walkthrough show --dir D              bob's teams and todos, with who holds each todo open

#include "core/storage/database_factory.h"
#include "features/team_todo/team_todo_controller.h"
#include "features/xmpp/xmpp_service.h"
#include "features/xmpp/xmpp_service_factory.h"

#include "support/chat_member.h"
#include "support/fake_plugins.h"
#include "support/run_task.h"
#include "support/walkthrough.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>

namespace {

const QString kTeam = QStringLiteral("Errands");

void printHeld(TeamTodoController& bob)
{
    for (const TTDTeam& team : bob.teams()) {
        say(QStringLiteral("team %1 (id %2) share_user=%3 share_group=%4 state=%5")
                .arg(team.teamName)
                .arg(team.teamId)
                .arg(team.shareUser, team.shareGroup)
                .arg(team.state));
        runVoidTask(bob.loadTodos(team.teamId));
        for (const TTDTodo& todo : bob.todosOf(team.teamId)) {
            say(QStringLiteral("  todo %1 state=%2 open_user=%3 edit_user=%4: %5")
                    .arg(todo.todoId)
                    .arg(todo.state)
                    .arg(todo.openUser.isEmpty() ? QStringLiteral("-") : todo.openUser, todo.editUser,
                         QString(todo.content).replace(u'\n', QStringLiteral("\\n"))));
        }
    }
}

std::optional<TTDTeam> errands(const TeamTodoController& bob)
{
    for (const TTDTeam& team : bob.teams()) {
        if (team.teamName == kTeam && team.state != 3)
            return team;
    }
    return std::nullopt;
}

int run(const QCommandLineParser& args)
{
    const QString action = args.positionalArguments().value(0);
    const QString dir = args.value(QStringLiteral("dir"));
    const QMap<QString, QString> env = readEnvFile(QDir(dir).filePath(QStringLiteral("client.env")));
    const QString host = env.value(QStringLiteral("MARLOWFEN_CHINA_HOST"));
    if (host.isEmpty()) {
        say(QStringLiteral("no server (run the server first)"));
        return 1;
    }
    for (auto it = env.begin(); it != env.end(); ++it)
        qputenv(it.key().toUtf8().constData(), it.value().toUtf8());
    FakePlugins plugins;
    const QString home = QDir(dir).filePath(QStringLiteral("bob-ttd"));
    if (!signInChatMember(
            home, QDir(home).filePath(QStringLiteral("data")), host,
            {QStringLiteral("bob"), QStringLiteral("5550102"), QStringLiteral("bob-pw"), QStringLiteral("Bob")}))
        return 1;
    // Bob does not listen to pushes here: every run asks the server.
    std::unique_ptr<XmppService> service = XmppServiceFactory::create();
    TeamTodoController bob(TeamTodoControllerDeps::forApp(service.get()));
    runVoidTask(bob.loadTeams());

    int status = 0;
    try {
        if (action == u"share") {
            const std::optional<TTDTeam> team = runTask(bob.addTeam(kTeam));
            if (!team)
                throw std::runtime_error("the team was not added");
            runVoidTask(bob.loadTodos(team->teamId));
            runTask(bob.addTodo(team->teamId, QStringLiteral("post the letters")));
            const QString with =
                args.isSet(QStringLiteral("with")) ? args.value(QStringLiteral("with")) : QStringLiteral("alice");
            runVoidTask(bob.shareTeamUsers(errands(bob).value_or(*team), with + QStringLiteral(",bob")));
            say(QStringLiteral("bob shared %1 with %2").arg(kTeam, with));
        } else if (action == u"add" || action == u"edit" || action == u"open" || action == u"close") {
            const std::optional<TTDTeam> team = errands(bob);
            if (!team)
                throw std::runtime_error("bob has no team Errands");
            runVoidTask(bob.loadTodos(team->teamId));
            const QString text = args.value(QStringLiteral("text"));
            if (action == u"add") {
                runTask(bob.addTodo(team->teamId, text));
            } else {
                bool found = false;
                for (const TTDTodo& todo : bob.todosOf(team->teamId)) {
                    if (todo.content == args.value(QStringLiteral("old"))) {
                        if (action == u"edit")
                            runVoidTask(bob.editTodo(team->teamId, todo, text));
                        else if (action == u"open")
                            runVoidTask(bob.openTodo(team->teamId, todo));
                        else
                            runVoidTask(bob.closeTodo(todo));
                        found = true;
                        break;
                    }
                }
                if (!found)
                    throw std::runtime_error("no such todo");
            }
            say(QStringLiteral("bob %1: %2").arg(action, text.isEmpty() ? args.value(QStringLiteral("old")) : text));
        } else if (action != u"show") {
            say(QStringLiteral("unknown action: ") + action);
            status = 2;
        }
    } catch (const std::exception& e) {
        say(QStringLiteral("failed: ") + QString::fromUtf8(e.what()));
        status = 1;
    }
    printHeld(bob);
    bob.dispose();
    shutdownDatabases();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addPositionalArgument(QStringLiteral("action"), QStringLiteral("share, add, edit, open, close or show"));
    args.addOptions({{QStringLiteral("dir"), QStringLiteral("working folder"), QStringLiteral("dir")},
                     {QStringLiteral("text"), QStringLiteral("the todo's text"), QStringLiteral("text")},
                     {QStringLiteral("old"), QStringLiteral("the text of the todo to change"), QStringLiteral("text")},
                     {QStringLiteral("with"), QStringLiteral("the member to share with"), QStringLiteral("member")}});
    args.process(app);
    return run(args);
}
