#pragma once

#include "features/ebook/models/book.h"
#include "features/ebook/models/bookmark.h"
#include "features/ebook/models/chapter.h"
#include "features/ebook/models/reader_position.h"
#include "features/ebook/models/toc_entry.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

// The member's place in a book as the server keeps it.
struct EbookProgress {
    QString anchorId; // empty when the server has none
    ReaderPosition position;

    bool operator==(const EbookProgress&) const = default;
};

// The one client of the server's `ebook` servlet: the call in `action`, the member's user name always in
// `username`, JSON answers and JSON bodies. No state, nothing caught: transport failures and bad statuses arrive as
// ApiException, unusable answers as EbookApiException, cut-off JSON as a JSON parse error and a text field of
// another kind as FieldTypeError; ebookErrorText turns each into the member's text.
class EbookApi {
public:
    static EbookApi& instance();

    // The servlet's URL on the current server host.
    static QString base();
    // The query-component form of the stored user name (a blank as "+"); empty when none is stored.
    static QString encodedUser();
    // The query unchanged when it names a user already, else with "&username=" and the encoded user appended.
    static QString withUser(const QString& query);

    QCoro::Task<QList<Book>> fetchBooks();
    QCoro::Task<QList<TocEntry>> fetchToc(qint64 bookId);
    // The whole book as one chapter.
    QCoro::Task<Chapter> fetchChapter(qint64 bookId);
    QCoro::Task<QList<Bookmark>> fetchBookmarks(qint64 bookId);
    QCoro::Task<EbookProgress> fetchProgress(qint64 bookId);
    // The answer is not examined.
    QCoro::Task<> saveProgress(QString anchorId, qint64 bookId, ReaderPosition position);
    // True only when the server answered "OK".
    QCoro::Task<bool> saveBookmark(Bookmark bookmark);
    // By id when one is given, else by book and anchor. True only when the server answered "OK".
    QCoro::Task<bool> deleteBookmark(QString anchorId, qint64 bookId, QString id = {});

    // The URL of a picture inside a book from its stored path ("book/book_images/<book id>/<file>"); empty when
    // the path names no book or no file.
    static QString imageUrl(const QString& stored);
    // The URL of a cover picture from its stored path, on the server's web root.
    static QString coverUrl(const QString& stored);

private:
    EbookApi() = default;

    // The trimmed answer of a read; raises EbookApiException when it is empty or not JSON-shaped.
    static QCoro::Task<QString> get(QString query);
    static QCoro::Task<QString> post(QString action, nlohmann::ordered_json body);
};
