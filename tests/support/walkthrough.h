#pragma once

#include "../core/network/image_fixtures.h"
#include "support/chat_member.h"
#include "support/standin_abo_model.h"
#include "support/standin_ebook_library.h"
#include "support/standin_server.h"
#include "support/standin_video_library.h"
#include "support/standin_story_model.h"
#include "support/standin_team_todo_model.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdio>

// The walk-through server's client.env as name -> value.
inline QMap<QString, QString> readEnvFile(const QString& path)
{
    QMap<QString, QString> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            out.insert(QString::fromUtf8(line.left(eq)).remove(QStringLiteral("export ")),
                       QString::fromUtf8(line.mid(eq + 1)));
    }
    return out;
}

// A line of the walk-through's log, out at once: the scripts wait for it.
inline void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The member the walk-through clients sign in as.
inline const ChatMemberLogin kWalkthroughAlice{QStringLiteral("alice"), QStringLiteral("5550101"),
                                               QStringLiteral("alice-pw"), QStringLiteral("Alice")};

// A walk-through client's options: --dir (the server's working folder), --prefs and --data (the client's folders)
// and the tool's own. Puts the client.env the server wrote in --dir into this process's environment and returns the
// server's host; empty, and said, when there is none.
inline QString parseWalkthroughClient(QCommandLineParser& args, const QCoreApplication& app,
                                      const QList<QCommandLineOption>& own = {})
{
    args.addOptions(
        {{QStringLiteral("dir"), QStringLiteral("working folder"), QStringLiteral("dir")},
         {QStringLiteral("prefs"), QStringLiteral("the client's preferences folder"), QStringLiteral("folder")},
         {QStringLiteral("data"), QStringLiteral("the client's databases folder"), QStringLiteral("folder")}});
    args.addOptions(own);
    args.process(app);
    const QMap<QString, QString> env =
        readEnvFile(QDir(args.value(QStringLiteral("dir"))).filePath(QStringLiteral("client.env")));
    const QString host = env.value(QStringLiteral("MARLOWFEN_CHINA_HOST"));
    if (host.isEmpty()) {
        say(QStringLiteral("no client.env (run the server first)"));
        return {};
    }
    for (auto it = env.begin(); it != env.end(); ++it)
        qputenv(it.key().toUtf8().constData(), it.value().toUtf8());
    return host;
}

// What the walk-through server holds for a member before abo_walkthrough reads it: 120 notes on Abo12 of every
// kind the plate's order sorts (digit-led, letters of both cases, Chinese, other) in no order, and two happiness
// tests a day apart.
inline void seedAboWalkthrough(StandinAboModel& model, const QString& user)
{
    const QStringList shapes{QStringLiteral("%1 steps a day"), QStringLiteral("banana %1"),
                             QStringLiteral("Apple %1"),       QStringLiteral("中文 %1"),
                             QStringLiteral("北京 %1"),        QStringLiteral("😀 smile %1"),
                             QStringLiteral("  cherry %1"),    QStringLiteral("安排 %1")};
    QStringList notes;
    for (int i = 0; i < 120; ++i)
        notes << shapes[i % shapes.size()].arg(120 - i);
    model.addNotes(user, QStringLiteral("Abo12"), notes);
    const QStringList bases{"30", "20", "10", "10", "20", "10"};
    model.addHappyTest(user, bases, {"6", "7", "5", "8", "4", "9"}, 1'714'600'000'000);
    model.addHappyTest(user, bases, {"7", "8", "6", "8", "5", "9"}, 1'714'686'400'000);
}

// The feed and the lecture library of the walk-through server: twelve videos over three feed pages (query id
// "walk-1" with page 1, none with page 2, "walk-3" with page 3), alice's works among them, two categories, and three
// lectures. Before the second lecture request is answered the library changes: L2 is gone, L1 renamed and newer, L4
// added. Every feed, lecture and upload request is printed with its target, an upload with its fields and files, so
// page numbers, query ids, encoded names and the multipart form can be checked. The clips and covers themselves are
// the caller's to serve (under "/images/tiktok/<id>.mp4" and ".jpg").
inline void seedVideoWalkthrough(StandinVideoLibrary& library)
{
    library.pages = {StandinVideoLibrary::videosBy({"bob", "alice", "bob", "carol"}, 101),
                     StandinVideoLibrary::videosBy({"carol", "bob", "dave", "alice"}, 201),
                     StandinVideoLibrary::videosBy({"alice", "dave", "bob", "carol"}, 301)};
    library.queryIds = {"walk-1", "", "walk-3"};
    StandinVideoLibrary::Works alice;
    for (const auto& page : library.pages)
        for (const StandinVideoLibrary::Video& v : page)
            if (v.username == QLatin1String("alice"))
                alice.videos.append(v);
    alice.likeCount = 12'345;
    alice.followCount = 999;
    alice.followersCount = 1'000'000;
    library.works.insert(QStringLiteral("alice"), alice);
    library.videoTypes = {{"7", "生活", "Life"}, {"8", "运动", "Sport"}};
    library.uploadAnswerDelayMs = 4000;
    library.lectures = {
        {"L1", "Habits", "/images/lecture/1.jpg", "/images/lecture/1.mp4", "12:30", 1'714'600'000'000},
        {"L2", "家庭 幸福", "/images/lecture/2.jpg", "/images/lecture/2.mp4", "08:05", 1'714'600'100'000},
        {"L3", "Goals", "http://127.0.0.9/3.jpg", "/images/lecture/3.mp4", "20:00", 1'714'600'200'000}};
    library.whileAnswering = [&library, asked = 0](const StandinRequest& r) mutable {
        std::printf("[video] %s %s\n", qPrintable(r.method), qPrintable(r.target));
        for (const StandinRequest::Part& part : r.parts) {
            if (part.filename.isEmpty())
                std::printf("[video]   %s = %s\n", qPrintable(part.name), part.data.constData());
            else
                std::printf("[video]   %s: file \"%s\" (%s), %lld bytes\n", qPrintable(part.name),
                            qPrintable(part.filename), qPrintable(part.contentType), qlonglong(part.data.size()));
        }
        std::fflush(stdout);
        if (r.path.endsWith(QLatin1String("/lecture")) && ++asked == 2) {
            library.lectures.removeAt(1);
            library.lectures[0].videoName = QStringLiteral("Habits, second edition");
            library.lectures[0].createTime = 1'714'700'000'000;
            library.lectures.append(
                {"L4", "Sleep", "/images/lecture/4.jpg", "/images/lecture/4.mp4", "05:00", 1'714'700'100'000});
        }
    };
}

// What the walk-through server holds of a member's stories before story_walkthrough runs: one story whose photo is
// already on the server, served under "/images/".
inline void seedStoryWalkthrough(StandinStoryModel& model, const QString& user)
{
    model.addPicture(QStringLiteral("story/photo/seed-river.jpg"), jpegBytes(800, 600, QColor(30, 140, 90), 85));
    model.addStory({0,
                    {},
                    user,
                    QStringLiteral("Seeded story by the river"),
                    QStringLiteral("20240101090000"),
                    QStringLiteral("story/photo/seed-river.jpg"),
                    QStringLiteral("2024-01-01 09:00:00"),
                    QStringLiteral("2024-01-01 09:00:00")});
}

// What the walk-through server holds of team todo before the member looks: one team of the member's own with
// fourteen todos (a two-line one among them), and the room walkers_group, which the member and bob share.
inline void seedTeamTodoWalkthrough(StandinTeamTodoModel& model, const QString& user)
{
    model.setRoom(QStringLiteral("walkers_group"), {user, QStringLiteral("bob"), QStringLiteral("carol")});
    const qint64 team = model.addTeam(QStringLiteral("Groceries"), user);
    const QStringList todos{QStringLiteral("milk"),         QStringLiteral("bread\nand butter"),
                            QStringLiteral("eggs"),         QStringLiteral("apples"),
                            QStringLiteral("coffee beans"), QStringLiteral("rice"),
                            QStringLiteral("olive oil"),    QStringLiteral("tomatoes"),
                            QStringLiteral("cheese"),       QStringLiteral("yoghurt"),
                            QStringLiteral("pasta"),        QStringLiteral("salt"),
                            QStringLiteral("tea"),          QStringLiteral("zucchini")};
    for (const QString& todo : todos)
        model.addTodo(team, todo, user);
}

// The library of the walk-through server: three books (one with a cover picture on the server, one with a cover
// path the server does not have, one without), the first a long book of two parts with a picture inside and
// contents of two levels. Every ebook request is printed with its action and target.
inline void seedEbookWalkthrough(StandinServer& server, StandinEbookLibrary& library)
{
    using json = nlohmann::ordered_json;
    server.onStatic(QStringLiteral("covers/walden.jpg"), jpegBytes(240, 300, QColor(0x2E, 0x7D, 0x32), 85),
                    "image/jpeg");
    library.pictures.insert(QStringLiteral("pond.jpg"), jpegBytes(800, 480, QColor(0x42, 0x85, 0xF4), 85));
    library.books = json::array(
        {{{"id", 1},
          {"title", "Walden, or Life in the Woods"},
          {"author", "Henry David Thoreau"},
          {"coverPath", "images/covers/walden.jpg"},
          {"category", "Classics"},
          {"rating", 4.5}},
         {{"id", 2},
          {"title", "Emma"},
          {"author", "Jane Austen"},
          {"coverPath", "images/covers/missing.jpg"},
          {"category", "Novel"},
          {"rating", 4}},
         {{"id", 3}, {"title", "Harbour Notes"}, {"author", "Anonymous"}, {"category", " "}, {"rating", 0}}});
    json blocks = json::array();
    blocks.push_back(StandinEbookLibrary::block("heading", "Part One: Economy", "h1", 1));
    const json first = StandinEbookLibrary::paragraphs(40, "p");
    for (std::size_t i = 0; i < 20; ++i)
        blocks.push_back(first[i]);
    json picture = StandinEbookLibrary::block("image", "", "img1");
    picture["imageUrl"] = "book/book_images/1/pond.jpg";
    picture["imageCaption"] = "The pond in the morning";
    blocks.push_back(picture);
    blocks.push_back(StandinEbookLibrary::block("heading", "Where I Lived", "h1a", 2));
    for (std::size_t i = 20; i < 40; ++i)
        blocks.push_back(first[i]);
    blocks.push_back(StandinEbookLibrary::block("heading", "Part Two: Solitude", "h2", 1));
    const json second = StandinEbookLibrary::paragraphs(40, "s");
    for (const json& b : second)
        blocks.push_back(b);
    library.chapters[1] = StandinEbookLibrary::chapterOf(1, "Walden", blocks);
    library.chapters[2] = StandinEbookLibrary::chapterOf(2, "Emma", StandinEbookLibrary::paragraphs(12, "e"));
    library.tocs[1] = json::array({{{"id", "h1"}, {"title", "Part One: Economy"}, {"level", 0}},
                                   {{"id", "h1a"}, {"title", "Where I Lived"}, {"level", 1}},
                                   {{"id", "h2"}, {"title", "Part Two: Solitude"}, {"level", 0}}});
    library.whileAnswering = [](const StandinRequest& r) {
        std::printf("[ebook] %s %s %s %s\n", qPrintable(r.method), qPrintable(r.queryValue(QStringLiteral("action"))),
                    qPrintable(r.target), r.method == u"POST" ? r.body.constData() : "");
        std::fflush(stdout);
    };
}
