/*
 * Builds the ebook servlet's URLs, sends the calls and turns the answers into models. Reads go
 * through get, which rejects unusable text, then through parsed and mostly listOf. Writes go
 * through post, whose raw text is compared with "OK" where success matters. Host and user name are
 * read from the preferences for each call, so a changed account takes effect at once. The two
 * picture methods only build URLs and send nothing.
 */
#include "features/ebook/ebook_api.h"

#include "core/config/app_config.h"
#include "core/network/api_client.h"
#include "core/storage/app_prefs.h"
#include "features/abo/models/record_fields.h"
#include "features/ebook/ebook_api_exception.h"

#include <QStringList>

namespace {

using json = nlohmann::ordered_json;

// The decoded answer; a cut-off or malformed text raises json::parse_error.
json parsed(const QString& text) { return json::parse(text.toStdString()); }

template <typename T>
QList<T> listOf(const json& decoded)
{
    QList<T> items;
    // An answer that is valid JSON but no array, such as an object, gives an empty list and no
    // error.
    if (!decoded.is_array())
        return items;
    items.reserve(qsizetype(decoded.size()));
    for (const json& element : decoded)
        items.push_back(T::fromJson(element));
    return items;
}

// bookQuery("toc", "fileId", 7) gives "action=toc&fileId=7". The key is a parameter because the
// table of contents names the book fileId and the chapter call names it bookId.
QString bookQuery(const char* action, const char* idKey, qint64 bookId)
{
    return QStringLiteral("action=") + QLatin1String(action) + QLatin1Char('&') + QLatin1String(idKey) +
           QLatin1Char('=') + QString::number(bookId);
}

} // namespace

EbookApi& EbookApi::instance()
{
    static EbookApi api;
    return api;
}

QString EbookApi::base() { return AppConfig::pluginUrl(AppPrefs::serverHostOrDefault()) + QStringLiteral("ebook"); }

QString EbookApi::encodedUser() { return ApiClient::encodeQueryComponent(AppPrefs::username()); }

QString EbookApi::withUser(const QString& query)
{
    // Keeps the name from being sent twice for bookmarks and progress, whose queries already
    // contain it.
    if (query.contains(QLatin1String("username=")))
        return query;
    return query + QStringLiteral("&username=") + encodedUser();
}

QCoro::Task<QString> EbookApi::get(QString query)
{
    const QString text =
        (co_await ApiClient::instance().getText(base() + QLatin1Char('?') + withUser(query))).trimmed();
    if (text.isEmpty())
        throw EbookApiException(EbookApiException::Reason::EmptyResponse);
    // Looks at the first character only. An HTML page starts with "<" and is turned away here,
    // while a cut-off "[{" passes and fails later in parsed.
    if (!text.startsWith(QLatin1Char('[')) && !text.startsWith(QLatin1Char('{')))
        throw EbookApiException(EbookApiException::Reason::ServiceUnavailable);
    co_return text;
}

QCoro::Task<QString> EbookApi::post(QString action, json body)
{
    // withUser gets the bare action, so "progress" ends up as "?action=progress&username=" and the
    // name. The bodies built in this class carry the user name as well.
    const QString url = base() + QStringLiteral("?action=") + withUser(action);
    co_return (co_await ApiClient::instance().postJsonRaw(url, std::move(body))).trimmed();
}

QCoro::Task<QList<Book>> EbookApi::fetchBooks()
{
    co_return listOf<Book>(parsed(co_await get(QStringLiteral("action=books"))));
}

QCoro::Task<QList<TocEntry>> EbookApi::fetchToc(qint64 bookId)
{
    co_return listOf<TocEntry>(parsed(co_await get(bookQuery("toc", "fileId", bookId))));
}

QCoro::Task<Chapter> EbookApi::fetchChapter(qint64 bookId)
{
    // The index is fixed at 0, where the server delivers the whole book.
    const json decoded =
        parsed(co_await get(bookQuery("chapter", "bookId", bookId) + QStringLiteral("&chapterIndex=0")));
    // Unlike the lists, a wrong shape raises here, since an empty chapter would pass for an empty
    // book.
    if (!decoded.is_object())
        throw EbookApiException(EbookApiException::Reason::ChapterFormat);
    co_return Chapter::fromJson(decoded);
}

QCoro::Task<QList<Bookmark>> EbookApi::fetchBookmarks(qint64 bookId)
{
    const QString query = QStringLiteral("action=bookmarks&username=") + encodedUser() + QStringLiteral("&bookId=") +
                          QString::number(bookId);
    co_return listOf<Bookmark>(parsed(co_await get(query)));
}

QCoro::Task<EbookProgress> EbookApi::fetchProgress(qint64 bookId)
{
    const QString query = QStringLiteral("action=progress&username=") + encodedUser() + QStringLiteral("&bookId=") +
                          QString::number(bookId);
    const json decoded = parsed(co_await get(query));
    const json& map = mapFrom(decoded);
    EbookProgress progress;
    progress.anchorId = abo_fields::text(map, "anchorId");
    // Without a position object the place is taken from paragraphIndex alone, and the other fields
    // of the position keep their defaults.
    const auto position = map.find("position");
    if (position != map.end() && position->is_object())
        progress.position = ReaderPosition::fromJson(*position);
    else
        progress.position.blockIndex = abo_fields::integer(map, "paragraphIndex");
    co_return progress;
}

QCoro::Task<> EbookApi::saveProgress(QString anchorId, qint64 bookId, ReaderPosition position)
{
    json body = json::object();
    body["username"] = AppPrefs::username();
    body["bookId"] = bookId;
    body["anchorId"] = anchorId;
    body["position"] = position.toJson();
    // The block index is sent a second time under the name fetchProgress falls back to, so the two
    // must stay equal.
    body["paragraphIndex"] = position.blockIndex;
    co_await post(QStringLiteral("progress"), std::move(body));
}

QCoro::Task<bool> EbookApi::saveBookmark(Bookmark bookmark)
{
    // post has trimmed the answer, so a trailing line break does not spoil the comparison; "ok"
    // would still count as failure.
    co_return co_await post(QStringLiteral("bookmarks"), bookmark.toCloudJson(AppPrefs::username())) ==
        QLatin1String("OK");
}

QCoro::Task<bool> EbookApi::deleteBookmark(QString anchorId, qint64 bookId, QString id)
{
    json body = json::object();
    body["username"] = AppPrefs::username();
    // With an id, book and anchor are left out of the body, so the id alone names the bookmark.
    if (!id.isEmpty()) {
        body["id"] = id;
    } else {
        body["bookId"] = bookId;
        body["anchorId"] = anchorId;
    }
    co_return co_await post(QStringLiteral("bookmarkDelete"), std::move(body)) == QLatin1String("OK");
}

// "\book\book_images\12\a b.png" becomes "/book/book_images/12/a b.png", loses its prefix and
// splits into book 12 and file "a b.png", which is sent as "a+b.png".
QString EbookApi::imageUrl(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    // Covers https too; a full URL is returned as it is, without the user name.
    if (stored.startsWith(QLatin1String("http")))
        return stored;
    QString path = stored;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // At most one prefix is removed. A path without either goes on unchanged, so "12/a.png" works
    // as well.
    for (const QLatin1String prefix : {QLatin1String("book/book_images/"), QLatin1String("/book/book_images/")}) {
        if (path.startsWith(prefix)) {
            path.remove(0, prefix.size());
            break;
        }
    }
    QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() < 2)
        return {};
    bool ok = false;
    // The first part must be a decimal number. "/12/a.png" has an empty first part and therefore
    // gives no URL.
    const qint64 bookId = parts.takeFirst().trimmed().toLongLong(&ok, 10);
    if (!ok)
        return {};
    // Joined again so that subfolders survive: "12/sub/a.png" asks for "sub/a.png", while "12/"
    // leaves no file and gives no URL.
    const QString file = parts.join(QLatin1Char('/')).trimmed();
    if (file.isEmpty())
        return {};
    return base() + QStringLiteral("?action=image&bookId=") + QString::number(bookId) + QStringLiteral("&file=") +
           ApiClient::encodeQueryComponent(file) + QStringLiteral("&username=") + encodedUser();
}

QString EbookApi::coverUrl(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    if (stored.startsWith(QLatin1String("http")))
        return stored;
    QString path = stored;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The root URL is joined with the path directly, so the path must begin with a slash; the
    // prefix test below relies on it too.
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    // Cuts the seven characters of "/images": "/images/book/book_images/3/c.jpg" becomes
    // "/book/book_images/3/c.jpg". Other paths under /images stay as they are.
    if (path.startsWith(QLatin1String("/images/book/book_images/")))
        path.remove(0, 7);
    return AppConfig::rootUrl(AppPrefs::serverHostOrDefault()) + path;
}
