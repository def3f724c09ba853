// A hand-run walk through the chat road with the real client (scripts/walkthrough drives it).
//
//   chat_walkthrough server --dir D [--hold-second-story-upload]
//       Prosody and the stand-in community server on a loopback address of their own, accounts alice and bob.
//       Writes D/client.env (the settings the client is started with) and runs until its input closes. With
//       --hold-second-story-upload the second story upload is stored and never answered; with
//       --slow-story-uploads every story upload is answered 8 seconds after it is stored.
//       --host H: on that loopback address (a server started again after a stop), with a fresh state.
//       The input lines "prosody stop" and "prosody start" stop and restart Prosody; "web stop" and "web start"
//       close the HTTP ports (connections refused) and open them again on the same address. What Prosody routes is
//       archived in D/prosody-archive.jsonl, and the delivery checks and offline syncs answer from it.
//   chat_walkthrough member --dir D --user U --peer P [--prefs F] [--data F] [--offline] [--send TEXT]...
//                           [--send-kind CODE:TEXT]... [--expect N] [--sync] [--report REASON] [--block]
//                           [--unreachable]
//       Signs U in, connects its chat controller, sends the texts to P, waits for their delivery checks and for N
//       messages from P, prints U's store and leaves. --offline: P is away, so the server holds the texts for P's
//       offline sync. --send-kind sends a body of that message kind (7 a picture's address, 2 a goal share).
//       --unreachable: Prosody is down, so no connection is waited for and each text is stored as failed. --sync: first
//       syncs U's friends and rooms (contact.db). --report: reports P with the reason (the safety servlet is down, so
//       the record goes to the administrators over XMPP). --block: blocks P.
//
// The stand-in plays the server's chat store: members report what they sent to /walkthrough/sent, and the store
// answers the delivery checks and the offline sync from that. Friends and rooms come from a seeded community; its
// safety servlet is down for the run, and the server prints what the administrators' account receives. A member's
// password change holds for the rest of the run, on the web log-in and on XMPP.

#include "core/config/app_config.h"
#include "core/storage/database_factory.h"
#include "core/utils/async.h"
#include "core/utils/tv_json.h"
#include "features/chat/chat_controller.h"
#include "features/contacts/contact_controller.h"
#include "features/contacts/report_service.h"
#include "features/xmpp/socket_xmpp_service.h"
#include "features/xmpp/xmpp_memory_account.h"
#include "features/xmpp/xmpp_service.h"
#include "features/xmpp/xmpp_service_factory.h"
#include "features/xmpp/xmpp_settings.h"

#include "../core/network/image_fixtures.h"
#include "support/chat_member.h"
#include "support/fake_plugins.h"
#include "support/media_fixtures.h"
#include "support/offline_entry.h"
#include "support/prosody_server.h"
#include "support/run_task.h"
#include "support/standin_abo_model.h"
#include "support/standin_community.h"
#include "support/standin_server.h"
#include "support/standin_story_model.h"
#include "support/standin_team_todo_model.h"
#include "support/walkthrough.h"
#include "support/wait_until.h"

#include <QColor>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTextStream>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <set>
#include <string_view>
#include <unistd.h>

namespace {

struct Account {
    const char* user;
    const char* mobile;
    const char* password;
    const char* nickname;
};
constexpr Account kAccounts[] = {{"alice", "5550101", "alice-pw", "Alice"},
                                 {"bob", "5550102", "bob-pw", "Bob"},
                                 {"carol", "5550103", "carol-pw", "Carol"},
                                 {"dave", "5550104", "dave-pw", "Dave"}};
// The administrators' account the reports fall back to; the client's default address.
constexpr const char* kAdminUser = "admin";
constexpr const char* kAdminPassword = "admin-pw";

const Account* accountByMobile(const QString& account)
{
    for (const Account& a : kAccounts) {
        if (account.endsWith(QLatin1String(a.mobile)))
            return &a;
    }
    return nullptr;
}

const Account* accountOf(const QString& user)
{
    for (const Account& a : kAccounts) {
        if (user == QLatin1String(a.user))
            return &a;
    }
    return nullptr;
}

// The servlets take "type" from the query or, from a posted form, from the body.
QString requestType(const StandinRequest& r)
{
    const QString type = r.queryValue(QStringLiteral("type"));
    return type.isEmpty() ? r.formValue(QStringLiteral("type")) : type;
}

StandinReply jsonReply(const nlohmann::ordered_json& value)
{
    return StandinReply::json(QByteArray::fromStdString(value.dump()));
}

// The messages Prosody routed (its archive file, one JSON line each) as the server's chat store holds them:
// those sent by `user` (delivery checks), or those for `user` while it had no session (offline sync).
nlohmann::ordered_json archived(const QString& path, const QString& user, bool forOffline)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return list;
    while (!file.atEnd()) {
        const nlohmann::json line = nlohmann::json::parse(file.readLine().toStdString(), nullptr, false);
        if (!line.is_object())
            continue;
        const std::string from = line.value("from", "");
        const std::string to = line.value("to", "");
        const bool match =
            forOffline ? (to == user.toStdString() && line.value("offline", false)) : from == user.toStdString();
        if (!match)
            continue;
        list.push_back({{"message_id", line.value("id", "")},
                        {"chatName", from},
                        {"sender", from},
                        {"nickname", from},
                        {"whos", to},
                        {"chatType", 0},
                        {"msgType", std::stoll("0" + line.value("msgType", "1"))},
                        {"msg", line.value("body", "")},
                        {"inOrOut", 1},
                        {"state", 1},
                        {"create_time", std::stoll("0" + line.value("create_time", "0"))}});
    }
    return list;
}

// Appends the entries of `more` whose ids `list` does not hold yet.
void mergeById(nlohmann::ordered_json& list, const nlohmann::ordered_json& more)
{
    for (const auto& entry : more) {
        const bool known = std::any_of(list.begin(), list.end(), [&](const auto& e) {
            return e.value("message_id", "") == entry.value("message_id", "");
        });
        if (!known)
            list.push_back(entry);
    }
}

int runServer(const QString& dir, bool holdSecondStoryUpload, const QString& sameHost, bool slowStoryUploads)
{
    if (!ProsodyServer::isInstalled()) {
        say(QStringLiteral("prosody is not installed"));
        return 1;
    }
    const QString host = sameHost.isEmpty() ? StandinServer::freshLoopbackHost() : sameHost;
    ProsodyServer::Options options;
    for (const Account& a : kAccounts)
        options.accounts.insert(QString::fromLatin1(a.user), QString::fromLatin1(a.password));
    options.accounts.insert(QString::fromLatin1(kAdminUser), QString::fromLatin1(kAdminPassword));
    {
        // The team todo pushes reach the members through Prosody's push endpoint.
        QTcpServer probe;
        options.pushPort = probe.listen(QHostAddress(host), 0) ? probe.serverPort() : 0;
    }
    // Delivery checks and offline syncs answer from what really passed through Prosody, so no false "delivered".
    const QString archive = QDir(dir).filePath(QStringLiteral("prosody-archive.jsonl"));
    options.archivePath = archive;
    ProsodyServer prosody(host, options);
    if (!prosody.prepare() || !prosody.start()) {
        say(QStringLiteral("prosody: ") + prosody.why());
        return 1;
    }
    StandinServer web(host);
    if (!web.isListening()) {
        say(QStringLiteral("the stand-in server could not listen on ") + host);
        return 1;
    }
    // The members' ABO plates and happiness tests, kept for the run; alice starts with what abo_walkthrough reads.
    StandinAboModel abo(web);
    // The members' story notes, photos and avatars; alice starts with one story whose photo is on the server.
    StandinStoryModel stories(web);
    seedStoryWalkthrough(stories, QStringLiteral("alice"));
    stories.answerDelayMs = slowStoryUploads ? 8000 : 0;
    // The pictures the bubble walk-through's messages name.
    web.onStatic(QStringLiteral("walk/pic.jpg"), jpegBytes(480, 240, QColor(0xE5, 0x73, 0x73)), "image/jpeg");
    web.onStatic(QStringLiteral("walk/thumb.jpg"), jpegBytes(160, 120, QColor(0x4D, 0xB6, 0xAC)), "image/jpeg");
    for (int i = 1; i <= 12; ++i)
        web.onStatic(QStringLiteral("walk/p%1.jpg").arg(i), jpegBytes(200, 200, QColor::fromHsv(i * 28, 160, 220)),
                     "image/jpeg");
    // Every story upload is printed; with --hold-second-story-upload the second one is taken and never answered,
    // as a stalled server would (the story walk-through kills the client meanwhile).
    int storyUploads = 0;
    // Chat pictures and videos are kept for the run under "/images/chat/" and "/video/chat/" (ranges answered).
    int chatUploads = 0;
    const auto chatUpload = [&web, &chatUploads](const StandinRequest& r) -> StandinReply {
        const QString type = QString::fromUtf8(r.part(QStringLiteral("type"))->data);
        const QString n = QString::number(++chatUploads);
        nlohmann::ordered_json answer = {{"result", true}};
        for (const StandinRequest::Part& part : r.parts) {
            if (part.filename.isEmpty())
                continue;
            const QString suffix = part.filename.section(u'.', -1);
            if (suffix == u"mp4") {
                const QString path = QStringLiteral("/video/chat/%1.mp4").arg(n);
                web.on(path, [bytes = part.data](const StandinRequest& q) {
                    return StandinReply::ranged(q, bytes, "video/mp4");
                });
                answer["video_path"] = path.toStdString();
            } else {
                const QString path = QStringLiteral("chat/%1.%2").arg(n, suffix);
                web.onStatic(path, part.data, part.contentType.toUtf8());
                answer[type == u"video" ? "img_path" : "content"] =
                    (type == u"video" ? QStringLiteral("/images/") + path : path).toStdString();
            }
            say(QStringLiteral("[chat] %1 upload \"%2\", %3 bytes").arg(type, part.filename).arg(part.data.size()));
        }
        if (const StandinRequest::Part* duration = r.part(QStringLiteral("duration")))
            answer["duration"] = duration->data.toStdString();
        return jsonReply(answer);
    };
    stories.uploadReply = [&stories, &storyUploads, holdSecondStoryUpload,
                           chatUpload](const StandinRequest& r) -> std::optional<StandinReply> {
        const StandinRequest::Part* type = r.part(QStringLiteral("type"));
        if (type && (type->data == "img" || type->data == "video" || type->data == "voice"))
            return chatUpload(r);
        if (type && type->data == "head") {
            // An avatar: a member's or a room's picture (the room's name as "username").
            const StandinRequest::Part* who = r.part(QStringLiteral("username"));
            const StandinRequest::Part* head = r.part(QStringLiteral("head"));
            say(QStringLiteral("[avatar] upload for %1: \"%2\", %3 bytes")
                    .arg(who ? QString::fromUtf8(who->data) : QString(), head ? head->filename : QString())
                    .arg(head ? head->data.size() : 0));
        }
        if (!type || type->data != "photo")
            return std::nullopt;
        ++storyUploads;
        stories.holdAnswers = holdSecondStoryUpload && storyUploads == 2;
        const StandinRequest::Part* pending = r.part(QStringLiteral("pending_id"));
        say(QStringLiteral("[story] upload %1 pending_id=%2%3")
                .arg(storyUploads)
                .arg(pending ? QString::fromUtf8(pending->data) : QString(),
                     stories.holdAnswers ? QStringLiteral(" (held: never answered)") : QString()));
        return std::nullopt;
    };
    // alice's friends and rooms; the walk-through's own servlets answer the calls for them from here.
    StandinCommunity community;
    community.addMember(QStringLiteral("alice"), QStringLiteral("Alice"));
    community.addMember(QStringLiteral("bob"), QStringLiteral("Bob"));
    community.addMember(QStringLiteral("carol"), QStringLiteral("Carol"));
    community.addMember(QStringLiteral("dave"), QStringLiteral("Dave"));
    community.addFriend({QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("Bob"), QStringLiteral("1")});
    community.addFriend({QStringLiteral("alice"), QStringLiteral("carol"), {}, QStringLiteral("2")});
    community.addFriend({QStringLiteral("alice"), QStringLiteral("dave"), {}, QStringLiteral("4")});
    community.addFriend({QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("Alice"), QStringLiteral("3")});
    community.addRoom({QStringLiteral("walkers_group"),
                       QStringLiteral("Walkers"),
                       QStringLiteral("walkers_group@group.localhost"),
                       {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol")}});
    web.onServlet(QStringLiteral("safety"), [](const StandinRequest& r) {
        say(QStringLiteral("[safety] down: 503 for ") + r.formValue(QStringLiteral("type")));
        return StandinReply::withStatus(503);
    });

    // The administrators read the reports that fall back to them.
    SocketXmppService admins(std::make_shared<XmppMemoryAccount>(
        QString::fromLatin1(kAdminUser), QString::fromLatin1(kAdminPassword), host, 1'600'000'000'009));
    QObject::connect(&admins, &XmppService::messages, [](const XmppChatMessage& m) {
        say(QStringLiteral("[admins] from %1:\n%2").arg(m.from, m.body));
    });
    seedAboWalkthrough(abo, QStringLiteral("alice"));
    // bob's happiness tests, for his happiness page seen from alice's client.
    seedAboWalkthrough(abo, QStringLiteral("bob"));
    // The members' team todo lists; every change is pushed to the members a team reaches, through Prosody.
    StandinTeamTodoModel teamTodo(web);
    seedTeamTodoWalkthrough(teamTodo, QStringLiteral("alice"));
    QNetworkAccessManager pushes;
    teamTodo.push = [&](const StandinTeamTodoModel::Push& p) {
        say(QStringLiteral("[teamtodo] %1 to %2").arg(p.type, p.members.join(u',')));
        if (options.pushPort == 0)
            return;
        QNetworkRequest request{QUrl(prosody.pushUrl())};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain; charset=utf-8"));
        QNetworkReply* reply =
            pushes.post(request, (p.members.join(u',') + u'\n' + p.type + u'\n' + p.jsonStr).toUtf8());
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    };
    // The short-video feed and the lecture library that video_walkthrough reads.
    StandinVideoLibrary videos(web);
    seedVideoWalkthrough(videos);
    // Each feed video's clip (made with ffmpeg, answered with ranges as a media server does) and cover.
    const QString clips = QDir(dir).filePath(QStringLiteral("clips"));
    QDir().mkpath(clips);
    for (const auto& page : videos.pages) {
        for (const StandinVideoLibrary::Video& v : page) {
            const QString clip =
                MediaFixtures::makeClip(clips, QStringLiteral("%1.mp4").arg(v.id), 6.0, 270, 480, true);
            QFile file(clip);
            if (clip.isEmpty() || !file.open(QIODevice::ReadOnly)) {
                say(QStringLiteral("ffmpeg could not make the clip of video %1").arg(v.id));
                continue;
            }
            const QByteArray bytes = file.readAll();
            web.on(v.videoPath,
                   [bytes](const StandinRequest& r) { return StandinReply::ranged(r, bytes, "video/mp4"); });
            web.on(v.imgPath, [bytes = jpegBytes(270, 480, QColor::fromHsv(int(v.id % 12) * 30, 140, 200))](
                                  const StandinRequest&) { return StandinReply::bytes(bytes, "image/jpeg"); });
        }
    }
    // The library lectures' clips and pictures (those on the stand-in), for a lecture sent from the library.
    for (const StandinVideoLibrary::Lecture& l : videos.lectures) {
        if (!l.videoPath.startsWith(u"/images/lecture/"))
            continue;
        QFile file(
            MediaFixtures::makeClip(clips, QStringLiteral("lecture-%1.mp4").arg(l.videoId), 8.0, 480, 270, true));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        web.on(l.videoPath, [bytes = file.readAll()](const StandinRequest& r) {
            return StandinReply::ranged(r, bytes, "video/mp4");
        });
        if (l.imgPath.startsWith(u"/images/"))
            web.onStatic(l.imgPath.mid(8), jpegBytes(480, 270, QColor(0x7E, 0x57, 0xC2)), "image/jpeg");
    }
    // The ebook library; alice may read books.
    StandinEbookLibrary ebooks(web);
    seedEbookWalkthrough(web, ebooks);

    std::map<QString, nlohmann::ordered_json> profiles;  // member -> the record and self-description last saved
    std::map<QString, nlohmann::ordered_json> offline;   // addressee -> entries held for the offline sync
    std::map<QString, nlohmann::ordered_json> sent;      // sender -> entries the delivery checks find
    std::map<QString, std::set<std::string>> handedOver; // addressee -> archived ids its offline syncs took
    QObject::connect(&web, &StandinServer::requestReceived, [](const StandinRequest& r) {
        say(QStringLiteral("[server] %1 :%2%3 %4").arg(r.method).arg(r.port).arg(r.path, requestType(r)));
    });
    web.on(QStringLiteral("/geo"), [](const StandinRequest&) { return jsonReply({{"countryCode", "CN"}}); });
    // The members' passwords as changed during the run.
    std::map<std::string, std::string> passwords;
    for (const Account& a : kAccounts)
        passwords[a.user] = a.password;
    web.onServlet(QStringLiteral("user"), [&community, &profiles, &passwords, &prosody](const StandinRequest& r) {
        const QString type = requestType(r);
        if (type == u"checkAccount") {
            const nlohmann::ordered_json login = TvJson::decode(r.formValue(QStringLiteral("jsonStr")));
            const Account* a = accountByMobile(QString::fromStdString(login.value("account", "")));
            if (!a)
                return jsonReply({{"result", "mobile_error"}});
            if (login.value("password", "") != passwords[a->user])
                return jsonReply({{"result", "pwd_error"}});
            return jsonReply({{"result", "success"}, {"username", a->user}, {"nickname", a->nickname}, {"roleid", 3}});
        }
        if (type == u"getUserFromWeb") {
            // The members may keep team todo lists (add, rename, delete and share teams), dave only those shared
            // with him; alice reads books and may switch country.
            if (const Account* a = accountOf(r.queryValue(QStringLiteral("username")))) {
                nlohmann::ordered_json member = {{"username", a->user},
                                                 {"nickname", a->nickname},
                                                 {"roleid", 3},
                                                 {"level", 2},
                                                 {"score", 30},
                                                 {"email", std::string(a->user) + "@walk.test"},
                                                 {"can_add_ttd", a->user == std::string_view("dave") ? 0 : 1},
                                                 {"can_rename_ttd", 1},
                                                 {"can_del_ttd", 1},
                                                 {"can_share_user_ttd", 1},
                                                 {"can_share_group_ttd", 1},
                                                 {"can_read_book", a->user == std::string_view("alice") ? 1 : 0},
                                                 {"can_change_server", a->user == std::string_view("alice") ? 1 : 0}};
                // alice may see the pages of the members she chats with and of her room's members.
                if (a->user == std::string_view("alice")) {
                    member["see_user"] = "bob,carol,dave";
                    member["see_room"] = "walkers_group";
                    // She sends videos and lectures and saves media.
                    member["send_video"] = 1;
                    member["send_lecture"] = 1;
                    member["can_save"] = 1;
                }
                // What the member saved comes back on the next fetch, as the server keeps it.
                for (const auto& [key, value] : profiles[a->user].items())
                    member[key] = value;
                return jsonReply(member);
            }
            return StandinReply::json(community.memberAnswer(r.queryValue(QStringLiteral("username"))));
        }
        if (type == u"changePassword") {
            // The new password holds for the web log-in and for XMPP; it is never printed.
            const nlohmann::ordered_json change = TvJson::decode(r.formValue(QStringLiteral("jsonStr")));
            const Account* a = accountOf(QString::fromStdString(change.value("username", "")));
            const std::string password = change.value("password", "");
            if (!a || password.empty())
                return jsonReply({{"result", "false"}});
            const bool changed = prosody.setPassword(QString::fromLatin1(a->user), QString::fromStdString(password));
            if (changed)
                passwords[a->user] = password;
            say(QStringLiteral("[user] password change for %1: %2")
                    .arg(QString::fromLatin1(a->user), changed ? QStringLiteral("done") : prosody.why()));
            return jsonReply({{"result", changed ? "true" : "false"}});
        }
        if (type == u"getFriends")
            return StandinReply::json(community.friendsAnswer(r.queryValue(QStringLiteral("username"))));
        if (type == u"saveUserToWeb") {
            const nlohmann::ordered_json saved = TvJson::decode(r.formValue(QStringLiteral("jsonStr")));
            const QString who = QString::fromStdString(saved.value("username", ""));
            say(QStringLiteral("[user] saved %1 entries for %2, intro=%3")
                    .arg(saved.size())
                    .arg(who, QString::fromStdString(saved.value("intro", ""))));
            say(QStringLiteral("[user] saved profile: ") + QString::fromStdString(saved.dump()));
            nlohmann::ordered_json kept = saved;
            for (const char* flag : {"user", "userInfo", "id_card"})
                kept.erase(flag);
            for (auto& [key, value] : kept.items()) {
                if (value == TvJson::kEmptyValue.toStdString())
                    value = "";
            }
            profiles[who] = kept;
            return jsonReply({{"result", "true"}});
        }
        return jsonReply(nlohmann::ordered_json::object());
    });
    web.onServlet(QStringLiteral("chat"), [&](const StandinRequest& r) {
        const QString user = r.queryValue(QStringLiteral("username"));
        const QString type = r.queryValue(QStringLiteral("type"));
        if (type == u"getRoomsFromWeb")
            return StandinReply::json(community.roomsAnswer(user));
        if (requestType(r) == u"saveRoomToWeb") {
            // The server takes a room with an empty answer.
            say(QStringLiteral("[room] save ") + r.formValue(QStringLiteral("jsonStr")));
            return StandinReply::json({});
        }
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        if (type == u"getOffLineChats" && r.queryValue(QStringLiteral("msgIDs")).isEmpty()) {
            if (offline.count(user))
                list = std::exchange(offline[user], nlohmann::ordered_json::array());
            // Each archived message is handed over once.
            for (const auto& entry : archived(archive, user, true)) {
                if (handedOver[user].insert(entry.value("message_id", "")).second)
                    mergeById(list, nlohmann::ordered_json::array({entry}));
            }
        }
        if (type == u"checkLeakMsgs") {
            if (sent.count(user))
                list = sent[user];
            mergeById(list, archived(archive, user, false));
        }
        return jsonReply(list);
    });
    web.on(QStringLiteral("/walkthrough/sent"), [&](const StandinRequest& r) {
        const nlohmann::ordered_json report = nlohmann::ordered_json::parse(r.body.toStdString(), nullptr, false);
        if (!report.is_object() || !report.contains("entry"))
            return StandinReply::withStatus(400);
        const nlohmann::ordered_json& entry = report["entry"];
        sent[QString::fromStdString(entry.value("sender", ""))].push_back(entry);
        if (report.value("offline", false))
            offline[QString::fromStdString(entry.value("whos", ""))].push_back(entry);
        return jsonReply(nlohmann::ordered_json::object());
    });
    web.setFallback([](const StandinRequest&) { return StandinReply::withStatus(404); });

    const QString geo = web.filesUrl(QStringLiteral("/geo"));
    XmppSettings settings;
    settings.extraCaCertificates = {prosody.certificates().ca};
    XmppSettings::setShared(settings);
    spawn(admins.connect(), "admins");
    if (!waitUntil([&] { return admins.state() == XmppConnectionState::connected; }, 15000)) {
        say(QStringLiteral("the administrators' account could not connect"));
        return 1;
    }
    const QString admin = QString::fromLatin1(kAdminUser) + QStringLiteral("@localhost");
    QFile env(QDir(dir).filePath(QStringLiteral("client.env")));
    if (!env.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream(&env) << "export MARLOWFEN_CHINA_HOST=" << host << "\n"
                      << "export MARLOWFEN_OVERSEAS_HOST=" << host << "\n"
                      << "export MARLOWFEN_DOWNLOAD_HOST=" << host << "\n"
                      << "export MARLOWFEN_GEO_SERVICE_1=" << geo << "\n"
                      << "export MARLOWFEN_GEO_SERVICE_2=" << geo << "\n"
                      << "export MARLOWFEN_ADMIN_ADDRESS=" << admin << "\n"
                      << "export WALKTHROUGH_CA=" << prosody.certificates().caCertPath << "\n";
    env.close();
    say(QStringLiteral("READY host=") + host);

    // Until the script closes our input; the lines "prosody stop" and "prosody start" take the XMPP service away
    // and bring it back, "web stop" and "web start" the HTTP one.
    QSocketNotifier input(fileno(stdin), QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input, &prosody, &web] {
        char buffer[256];
        const ssize_t n = ::read(fileno(stdin), buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        const QByteArray command = QByteArray(buffer, n).trimmed();
        if (command == "prosody stop") {
            prosody.stop();
            say(QStringLiteral("[prosody] stopped"));
        } else if (command == "prosody start") {
            say(prosody.start() ? QStringLiteral("[prosody] started") : QStringLiteral("[prosody] ") + prosody.why());
        } else if (command == "web stop") {
            web.stopListening();
            say(QStringLiteral("[web] stopped: connections refused"));
        } else if (command == "web start") {
            say(web.listenAgain() ? QStringLiteral("[web] listening again") : QStringLiteral("[web] cannot listen"));
        }
    });
    QCoreApplication::exec();
    runVoidTask(admins.disconnect());
    prosody.stop();
    return 0;
}

void report(const QString& host, const ChatMessage& m, const QString& peer, bool peerOffline)
{
    const nlohmann::ordered_json entry = offlineEntry(m, peer);
    const nlohmann::ordered_json body = {{"entry", entry}, {"offline", peerOffline}};
    QNetworkAccessManager network;
    QNetworkRequest request(
        QUrl(QStringLiteral("http://%1:%2/walkthrough/sent").arg(host).arg(AppConfig::filesPort())));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network.post(request, QByteArray::fromStdString(body.dump()));
    waitUntil([reply] { return reply->isFinished(); }, 5000);
    reply->deleteLater();
}

void printStore(const QString& user, const QList<ChatMessage>& rows)
{
    say(QStringLiteral("--- %1's store, %2 rows ---").arg(user).arg(rows.size()));
    for (const ChatMessage& m : rows) {
        say(QStringLiteral("%1 %2 state=%3 %4")
                .arg(m.inOrOut == 1 ? QStringLiteral("out") : QStringLiteral("in "), m.messageId)
                .arg(m.state)
                .arg(m.msg));
    }
}

int runMember(const QCommandLineParser& args)
{
    const QString dir = args.value(QStringLiteral("dir"));
    const QString user = args.value(QStringLiteral("user"));
    const QString peer = args.value(QStringLiteral("peer"));
    const QMap<QString, QString> env = readEnvFile(QDir(dir).filePath(QStringLiteral("client.env")));
    const QString host = env.value(QStringLiteral("MARLOWFEN_CHINA_HOST"));
    const Account* account = accountOf(user);
    if (host.isEmpty() || !account) {
        say(QStringLiteral("no server (run the server first) or unknown member"));
        return 1;
    }

    // The client's own settings: the host's country decides the store's file names.
    for (auto it = env.begin(); it != env.end(); ++it)
        qputenv(it.key().toUtf8().constData(), it.value().toUtf8());
    XmppSettings settings;
    settings.extraCaCertificates = QSslCertificate::fromPath(env.value(QStringLiteral("WALKTHROUGH_CA")));
    XmppSettings::setShared(settings);
    FakePlugins plugins; // the secure store of this run
    const QString home = QDir(dir).filePath(user);
    const QString prefs = args.isSet(QStringLiteral("prefs")) ? args.value(QStringLiteral("prefs")) : home;
    const QString data = args.isSet(QStringLiteral("data")) ? args.value(QStringLiteral("data"))
                                                            : QDir(home).filePath(QStringLiteral("data"));
    if (!signInChatMember(prefs, data, host,
                          {user, QString::fromLatin1(account->mobile), QString::fromLatin1(account->password),
                           QString::fromLatin1(account->nickname)}))
        return 1;

    std::unique_ptr<XmppService> service = XmppServiceFactory::create();
    ChatController chat(chatMemberDeps(service.get()));
    const bool unreachable = args.isSet(QStringLiteral("unreachable"));
    runVoidTask(chat.ensureStarted());
    if (unreachable) {
        say(user + QStringLiteral(" not connected (Prosody is down)"));
    } else if (!waitUntil([&] { return chat.connected() && !chat.offlineSyncRunning(); }, 30000)) {
        say(user + QStringLiteral(" could not connect"));
        return 1;
    } else {
        say(user + QStringLiteral(" connected"));
    }

    if (args.isSet(QStringLiteral("sync"))) {
        ContactController contacts;
        runVoidTask(contacts.refresh());
        say(QStringLiteral("contacts synced error=\"%1\"").arg(contacts.error()));
        for (const ContactGroup& group : contacts.groups())
            say(QStringLiteral("contacts %1: %2 rows").arg(group.key).arg(group.entries.size()));
    }
    if (args.isSet(QStringLiteral("report"))) {
        ReportService reports(ReportServiceDeps{[&service](QString body, QString to) -> QCoro::Task<> {
            co_await service->sendMessage(std::move(body), std::move(to));
        }});
        runVoidTask(reports.submitReport(args.value(QStringLiteral("report")), peer));
        say(QStringLiteral("report sent: %1 (report log %2 entries)").arg(peer).arg(AppPrefs::reportLog().size()));
    }
    if (args.isSet(QStringLiteral("block"))) {
        runVoidTask(AppPrefs::addBlockedUser(peer));
        ReportService reports(ReportServiceDeps{[&service](QString body, QString to) -> QCoro::Task<> {
            co_await service->sendMessage(std::move(body), std::move(to));
        }});
        runVoidTask(reports.notifyBlock(true, peer));
        say(QStringLiteral("block sent: %1 (blocked: %2)").arg(peer, AppPrefs::blockedUsers().join(QLatin1Char(','))));
    }
    QList<QPair<qint64, QString>> sends;
    for (const QString& text : args.values(QStringLiteral("send")))
        sends.append({-1, text});
    // CODE:BODY; the body may hold colons of its own (addresses).
    for (const QString& kind : args.values(QStringLiteral("send-kind"))) {
        const qsizetype colon = kind.indexOf(QLatin1Char(':'));
        sends.append({kind.left(colon).toLongLong(), kind.mid(colon + 1)});
    }
    for (const auto& [kind, text] : sends) {
        try {
            if (kind < 0)
                runVoidTask(chat.sendText(peer, text));
            else
                runVoidTask(chat.sendShare(peer, kind, text));
        } catch (const std::exception& e) {
            say(QStringLiteral("%1 send failed: %2 (%3)").arg(user, text, QString::fromUtf8(e.what())));
        }
        const QList<ChatMessage> rows = *runTask(chat.messagesOf(peer));
        for (const ChatMessage& m : rows) {
            // Only what went out: a failed one never reaches the server's store.
            if (m.inOrOut == 1 && m.msg == text && m.state != 3)
                report(host, m, peer, args.isSet(QStringLiteral("offline")));
        }
        say(QStringLiteral("%1 sent: %2").arg(user, text));
        // Ids and times come from the clock: keep the messages apart.
        waitUntil([] { return false; }, 1100);
    }
    // Each check waits 6 s for its first question.
    if (!waitUntil([&] { return chat.confirmingIds().isEmpty() && chat.pendingChecks().isEmpty(); }, 60000))
        say(QStringLiteral("delivery checks still open"));

    const int expect = args.value(QStringLiteral("expect")).toInt();
    auto incoming = [&] {
        int n = 0;
        const QList<ChatMessage> rows = *runTask(chat.messagesOf(peer));
        for (const ChatMessage& m : rows)
            n += m.inOrOut == 0 ? 1 : 0;
        return n;
    };
    if (expect > 0 && !waitUntil([&] { return incoming() >= expect; }, 300000))
        say(QStringLiteral("fewer messages arrived than expected"));
    printStore(user, *runTask(chat.messagesOf(peer)));
    runVoidTask(chat.disconnect());
    shutdownDatabases();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addPositionalArgument(QStringLiteral("role"), QStringLiteral("server or member"));
    args.addOptions(
        {{QStringLiteral("dir"), QStringLiteral("working folder"), QStringLiteral("dir")},
         {QStringLiteral("user"), QStringLiteral("member"), QStringLiteral("user")},
         {QStringLiteral("peer"), QStringLiteral("the other member"), QStringLiteral("peer")},
         {QStringLiteral("prefs"), QStringLiteral("preferences folder"), QStringLiteral("folder")},
         {QStringLiteral("data"), QStringLiteral("databases folder"), QStringLiteral("folder")},
         {QStringLiteral("send"), QStringLiteral("a text to send"), QStringLiteral("text")},
         {QStringLiteral("send-kind"), QStringLiteral("a body of a kind to send"), QStringLiteral("code:text")},
         {QStringLiteral("unreachable"), QStringLiteral("Prosody is down: store the texts as failed")},
         {QStringLiteral("expect"), QStringLiteral("messages to wait for"), QStringLiteral("n")},
         {QStringLiteral("offline"), QStringLiteral("the peer is away")},
         {QStringLiteral("sync"), QStringLiteral("sync friends and rooms first")},
         {QStringLiteral("report"), QStringLiteral("report the peer"), QStringLiteral("reason")},
         {QStringLiteral("block"), QStringLiteral("block the peer")},
         {QStringLiteral("hold-second-story-upload"), QStringLiteral("never answer the second story")},
         {QStringLiteral("slow-story-uploads"), QStringLiteral("answer story uploads after 8 seconds")},
         {QStringLiteral("host"), QStringLiteral("the server's loopback address (a restart)"),
          QStringLiteral("host")}});
    args.process(app);
    const QString role = args.positionalArguments().value(0);
    if (role == u"server")
        return runServer(args.value(QStringLiteral("dir")), args.isSet(QStringLiteral("hold-second-story-upload")),
                         args.value(QStringLiteral("host")), args.isSet(QStringLiteral("slow-story-uploads")));
    if (role == u"member")
        return runMember(args);
    args.showHelp(2);
}
