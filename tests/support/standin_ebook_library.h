#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

#include <nlohmann/json.hpp>

class StandinServer;
struct StandinReply;
struct StandinRequest;

// A stand-in of the server's `ebook` servlet, served by a StandinServer: the book list, each book's contents and its
// whole text as one chapter, the pictures inside books, and each member's places and bookmarks, kept from the
// members' writes. Tests change the state between requests.
class StandinEbookLibrary {
public:
    using json = nlohmann::ordered_json;

    // Installs itself as the server's `ebook` servlet; the library must outlive the server's use.
    explicit StandinEbookLibrary(StandinServer& server);

    json books = json::array();
    QMap<qint64, json> chapters;        // book id -> the chapter answer
    QMap<qint64, json> tocs;            // book id -> the contents answer
    QMap<QString, QByteArray> pictures; // file name -> JPEG bytes, served by action=image
    // (user, book id) -> the progress answer as the last write left it.
    QMap<QPair<QString, qint64>, json> progress;
    // user -> bookmarks in the server form.
    QMap<QString, json> bookmarks;
    // The progress writes received, in order.
    QList<json> progressWrites;

    // When set, a chapter answer is held back until the test calls server.sendMore.
    bool holdChapters = false;
    // The same for progress answers.
    bool holdProgress = false;
    // Runs inside a request's handling before the answer leaves.
    std::function<void(const StandinRequest&)> whileAnswering;

    // A chapter of the blocks, as the server sends it.
    static json chapterOf(qint64 bookId, const QString& title, const json& blocks);
    static json block(const QString& type, const QString& text, const QString& anchor, qint64 level = 0);
    // count paragraphs "<prefix> n ..." anchored "<anchorPrefix>n", each `words` words long.
    static json paragraphs(int count, const QString& anchorPrefix, int words = 40);

private:
    StandinReply answer(const StandinRequest& request);
};
