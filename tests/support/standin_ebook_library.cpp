/*
 * Serves the ebook servlet through one handler that reads and writes the public maps, so a test
 * can seed them, change them between requests or look at what the client stored. A POST names the
 * member in its JSON body and updates progress or bookmarks; other methods name the member in the
 * query and read the same maps, so a write shows in the next read. The static builders make the
 * chapter and block JSON that a test puts into `chapters`.
 */
#include "support/standin_ebook_library.h"

#include "support/standin_server.h"

namespace {

using json = nlohmann::ordered_json;

StandinReply jsonReply(const json& value) { return StandinReply::json(QByteArray::fromStdString(value.dump())); }

std::string text(const QString& s) { return s.toStdString(); }

} // namespace

StandinEbookLibrary::StandinEbookLibrary(StandinServer& server)
{
    server.onServlet(QStringLiteral("ebook"), [this](const StandinRequest& r) { return answer(r); });
}

json StandinEbookLibrary::chapterOf(qint64 bookId, const QString& title, const json& blocks)
{
    return {{"bookId", bookId}, {"chapterIndex", 0}, {"title", text(title)},
            {"level", 1},       {"isLast", true},    {"blocks", blocks}};
}

json StandinEbookLibrary::block(const QString& type, const QString& body, const QString& anchor, qint64 level)
{
    return {{"type", text(type)}, {"text", text(body)}, {"level", level}, {"anchorId", text(anchor)}};
}

// The text depends only on the arguments, so layouts and positions can be compared between runs.
// Word w of paragraph i is entry (i * 7 + w * 3) % 12: paragraph 0 takes entries 0, 3, 6, 9 and
// starts over, paragraph 1 takes 7, 10, 1, 4. Labels and anchors count from 1, so the prefix "p"
// gives "p1" first.
json StandinEbookLibrary::paragraphs(int count, const QString& anchorPrefix, int words)
{
    static const QStringList vocabulary = {
        QStringLiteral("morning"), QStringLiteral("river"),  QStringLiteral("quiet"),   QStringLiteral("lantern"),
        QStringLiteral("garden"),  QStringLiteral("letter"), QStringLiteral("journey"), QStringLiteral("harbour"),
        QStringLiteral("window"),  QStringLiteral("winter"), QStringLiteral("family"),  QStringLiteral("promise")};
    json blocks = json::array();
    for (int i = 0; i < count; ++i) {
        QStringList line{QStringLiteral("Paragraph %1:").arg(i + 1)};
        for (int w = 0; w < words; ++w)
            line << vocabulary.at((i * 7 + w * 3) % vocabulary.size());
        blocks.push_back(block(QStringLiteral("text"), line.join(QLatin1Char(' ')) + QLatin1Char('.'),
                               anchorPrefix + QString::number(i + 1)));
    }
    return blocks;
}

StandinReply StandinEbookLibrary::answer(const StandinRequest& r)
{
    // Runs before the state is read, so what the hook changes is part of this answer.
    if (whileAnswering)
        whileAnswering(r);
    const QString action = r.queryValue(QStringLiteral("action"));
    const QString user = r.queryValue(QStringLiteral("username"));
    if (r.method == u"POST") {
        // With the last argument false, malformed JSON comes back as a discarded value instead of
        // an exception, and the client gets a 400.
        const json body = json::parse(r.body.toStdString(), nullptr, false);
        if (body.is_discarded() || !body.is_object())
            return StandinReply::withStatus(400);
        const QString writer = QString::fromStdString(body.value("username", ""));
        if (action == u"progress") {
            progressWrites.push_back(body);
            // The whole body replaces the member's earlier place in that book and is later
            // returned as it came. progressWrites keeps the replaced ones too.
            progress[{writer, body.value("bookId", qint64(0))}] = body;
            return StandinReply::text("OK");
        }
        // A member's first write creates a null entry here, which must become an array before
        // marks are added or walked.
        json& marks = bookmarks[writer];
        if (!marks.is_array())
            marks = json::array();
        if (action == u"bookmarks") {
            marks.push_back(body);
            return StandinReply::text("OK");
        }
        if (action == u"bookmarkDelete") {
            json kept = json::array();
            for (const json& mark : marks) {
                // An id decides alone, whatever the book. Without one, anchor and book must both
                // match, because an anchor name may occur in several books. Every mark that fits
                // is removed, not just the first.
                const bool byId = body.contains("id") && mark.value("id", "") == body.value("id", "");
                const bool byAnchor = !body.contains("id") &&
                                      mark.value("anchorId", "") == body.value("anchorId", "") &&
                                      mark.value("bookId", qint64(0)) == body.value("bookId", qint64(0));
                if (!byId && !byAnchor)
                    kept.push_back(mark);
            }
            marks = kept;
            return StandinReply::text("OK");
        }
        return StandinReply::withStatus(404);
    }
    const qint64 bookId = r.queryValue(QStringLiteral("bookId")).toLongLong();
    if (action == u"books")
        return jsonReply(books);
    // Contents are looked up by the fileId parameter, not bookId. An unknown file gives an empty
    // array, whereas an unknown chapter below gives a 404.
    if (action == u"toc")
        return jsonReply(tocs.value(r.queryValue(QStringLiteral("fileId")).toLongLong(), json::array()));
    if (action == u"chapter") {
        if (!chapters.contains(bookId))
            return StandinReply::withStatus(404, "no such book");
        const QByteArray body = QByteArray::fromStdString(chapters.value(bookId).dump());
        // Holding at 0 sends the headers with the full length but no byte of the body, so the
        // client knows the size and waits for sendMore.
        return holdChapters ? StandinReply::held(body, 0) : StandinReply::json(body);
    }
    if (action == u"progress") {
        // A book without a stored place gives an empty object, not an error.
        const QByteArray body = QByteArray::fromStdString(progress.value({user, bookId}, json::object()).dump());
        return holdProgress ? StandinReply::held(body, 0) : StandinReply::json(body);
    }
    if (action == u"bookmarks") {
        json mine = json::array();
        // The stored list spans all of the member's books, so it is narrowed to the one asked for.
        for (const json& mark : bookmarks.value(user, json::array())) {
            if (mark.value("bookId", qint64(0)) == bookId)
                mine.push_back(mark);
        }
        return jsonReply(mine);
    }
    if (action == u"image") {
        const QString file = r.queryValue(QStringLiteral("file"));
        if (!pictures.contains(file))
            return StandinReply::withStatus(404);
        return StandinReply::bytes(pictures.value(file), "image/jpeg");
    }
    return StandinReply::withStatus(404);
}
