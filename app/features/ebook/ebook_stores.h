#pragma once

#include "features/ebook/models/bookmark.h"
#include "features/ebook/models/highlight_note.h"
#include "features/ebook/models/layout_config.h"

#include <QList>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

// The last place read in a book, with when it was written here and when the server last accepted a place for the
// book (0 when never), so the reader can let the newer place win.
struct EbookPlace {
    QString anchorId;
    qint64 writtenAtMs = 0;
    qint64 acceptedAtMs = 0;

    bool operator==(const EbookPlace&) const = default;
};

// The reader's data on this machine, as JSON texts in the preference store: bookmarks of all books (merged with
// the server's), highlights and notes of all books (this machine only: kept per account and across log-outs), the
// place read in each book and the settings. No state and no cache: every operation reads the whole value, changes
// it and writes it back. A damaged list reads as empty and is replaced by the next write; damaged settings read as
// the defaults. Store write failures reach the caller. UI thread only.
class EbookStores {
public:
    static constexpr const char* kBookmarksKey = "ebook_bookmarks";
    static constexpr const char* kHighlightsName = "ebook_highlights";
    static constexpr const char* kSettingsKey = "ebook_settings";

    // The key of the account's highlights and notes.
    static QString highlightsKey();
    static QString placeKey(qint64 bookId);

    // Newest time first.
    static QCoro::Task<QList<Bookmark>> loadBookmarks(qint64 bookId);
    // False (nothing written) for an empty anchor or when the book has a bookmark with that anchor already.
    static QCoro::Task<bool> addBookmark(Bookmark bookmark);
    static QCoro::Task<bool> hasBookmarkAnchor(qint64 bookId, QString anchorId);
    static QCoro::Task<> removeBookmarkAnchor(qint64 bookId, QString anchorId);
    // Takes the server's bookmarks of the book: a new anchor is added, a known one replaced when the server's time
    // is equal or newer; local ones the server lacks stay. Gives loadBookmarks(bookId).
    static QCoro::Task<QList<Bookmark>> mergeBookmarks(qint64 bookId, QList<Bookmark> serverMarks);

    // Newest time first.
    static QCoro::Task<QList<HighlightNote>> loadNotes(qint64 bookId);
    static QCoro::Task<std::optional<HighlightNote>> findNote(qint64 bookId, QString anchorId);
    static QCoro::Task<bool> hasNote(qint64 bookId, QString anchorId);
    // Writes the block's note (trimmed, may be empty), keeping its id and highlight.
    static QCoro::Task<> saveNote(qint64 bookId, QString anchorId, QString title, QString note);
    // Switches the block's highlight; gives the record as it now stands, none when it was removed (a highlight
    // without note text) or the anchor is empty. Switching off keeps a record that carries a note.
    static QCoro::Task<std::optional<HighlightNote>> toggleHighlight(qint64 bookId, QString anchorId, QString title);
    static QCoro::Task<> removeNote(qint64 bookId, QString anchorId);

    // An empty anchor is not stored.
    static QCoro::Task<> saveAnchor(qint64 bookId, QString anchorId);
    static QCoro::Task<std::optional<QString>> loadAnchor(qint64 bookId);
    static QCoro::Task<std::optional<EbookPlace>> loadPlace(qint64 bookId);
    // The server took a place for the book now.
    static QCoro::Task<> markPlaceAccepted(qint64 bookId);

    // Font size clamped to 12..30, any theme text kept.
    static QCoro::Task<LayoutConfig> loadConfig();
    static QCoro::Task<> saveConfig(LayoutConfig config);

private:
    EbookStores() = delete;
};
