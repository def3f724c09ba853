/*
 * Keeps bookmarks, highlight notes, reading places and settings by turning them into preference
 * values and back. The two record kinds share the templates below: readList decodes a whole list,
 * indexOf finds a record by book and anchor, writeList encodes the list again, and ofBook picks
 * one book's records for the loaders. saveNote and toggleHighlight look the block up with
 * findNote, then store through upsertNote. A place is spread over three keys per book, an anchor
 * and two times, which loadPlace joins.
 */
#include "features/ebook/ebook_stores.h"

#include "core/storage/app_prefs.h"
#include "core/utils/clock.h"
#include "core/utils/qt_json.h"

#include <QDebug>

#include <algorithm>
#include <exception>

namespace {

using json = nlohmann::ordered_json;

QString bookmarksKey() { return QString::fromLatin1(EbookStores::kBookmarksKey); }
QString writtenKey(qint64 bookId) { return QStringLiteral("ebook_pos_written_") + QString::number(bookId); }
QString acceptedKey(qint64 bookId) { return QStringLiteral("ebook_pos_accepted_") + QString::number(bookId); }

// The stored list, or empty when it is absent or damaged (left as it is until the next write replaces it).
template <typename T>
QList<T> readList(const QString& key)
{
    const QString text = AppPrefs::value(key).toString();
    QList<T> items;
    if (text.isEmpty())
        return items;
    try {
        const json decoded = json::parse(text.toStdString());
        if (!decoded.is_array())
            return items;
        // An element that is not an object is skipped alone, and the next write drops it from the
        // stored text. An exception from fromJson instead ends in the catch below and gives up the
        // whole list.
        for (const json& element : decoded) {
            if (element.is_object())
                items.push_back(T::fromJson(element));
        }
    } catch (const std::exception&) {
        qWarning().noquote() << QStringLiteral("[Ebook] damaged stored list ") + key + QStringLiteral(" read as empty");
        return {};
    }
    return items;
}

// Replaces the whole value under the key, items in list order. Key and items are taken by value,
// so the coroutine owns its copies while it waits for the store.
template <typename T>
QCoro::Task<> writeList(QString key, QList<T> items)
{
    json array = json::array();
    for (const T& item : items)
        array.push_back(item.toJson());
    co_await AppPrefs::setValue(key, QString::fromStdString(array.dump()));
}

// One book's records, latest first. The stable sort keeps the stored order for equal times: 5, 9a,
// 9b come out as 9a, 9b, 5.
template <typename T>
QList<T> ofBook(const QList<T>& items, qint64 bookId)
{
    QList<T> mine;
    for (const T& item : items) {
        if (item.bookId == bookId)
            mine.push_back(item);
    }
    std::stable_sort(mine.begin(), mine.end(), [](const T& a, const T& b) { return a.time > b.time; });
    return mine;
}

// Book and anchor together identify a record, so equal anchors in two books stay apart. Gives the
// first match, or -1, which callers must test before indexing.
template <typename T>
qsizetype indexOf(const QList<T>& items, qint64 bookId, const QString& anchorId)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].bookId == bookId && items[i].anchorId == anchorId)
            return i;
    }
    return -1;
}

// Replaces the block's record in place or appends it, so no second entry for the block is added.
// It reads the list itself, with no co_await between that read and the call of writeList, so a
// caller's older copy cannot overwrite newer entries.
QCoro::Task<> upsertNote(HighlightNote record)
{
    QList<HighlightNote> all = readList<HighlightNote>(EbookStores::highlightsKey());
    const qsizetype at = indexOf(all, record.bookId, record.anchorId);
    if (at >= 0)
        all[at] = record;
    else
        all.push_back(record);
    co_await writeList(EbookStores::highlightsKey(), all);
}

QString newNoteId() { return QStringLiteral("hn_") + QString::number(Clock::instance().nowMs()); }

} // namespace

QString EbookStores::highlightsKey() { return AppPrefs::localAccountKey(QString::fromLatin1(kHighlightsName)); }

QString EbookStores::placeKey(qint64 bookId) { return QStringLiteral("pos_") + QString::number(bookId); }

QCoro::Task<QList<Bookmark>> EbookStores::loadBookmarks(qint64 bookId)
{
    co_return ofBook(readList<Bookmark>(bookmarksKey()), bookId);
}

QCoro::Task<bool> EbookStores::addBookmark(Bookmark bookmark)
{
    // The anchor is half of the lookup key: without it the bookmark could be neither found nor
    // removed by the methods below.
    if (bookmark.anchorId.isEmpty())
        co_return false;
    QList<Bookmark> all = readList<Bookmark>(bookmarksKey());
    if (indexOf(all, bookmark.bookId, bookmark.anchorId) >= 0)
        co_return false;
    all.push_back(bookmark);
    co_await writeList(bookmarksKey(), all);
    co_return true;
}

QCoro::Task<bool> EbookStores::hasBookmarkAnchor(qint64 bookId, QString anchorId)
{
    co_return !anchorId.isEmpty() && indexOf(readList<Bookmark>(bookmarksKey()), bookId, anchorId) >= 0;
}

QCoro::Task<> EbookStores::removeBookmarkAnchor(qint64 bookId, QString anchorId)
{
    if (anchorId.isEmpty())
        co_return;
    QList<Bookmark> all = readList<Bookmark>(bookmarksKey());
    // Takes out each match, should the list hold more than one; the list is written back even when
    // nothing matched.
    all.removeIf([&](const Bookmark& b) { return b.bookId == bookId && b.anchorId == anchorId; });
    co_await writeList(bookmarksKey(), all);
}

QCoro::Task<QList<Bookmark>> EbookStores::mergeBookmarks(qint64 bookId, QList<Bookmark> serverMarks)
{
    QList<Bookmark> all = readList<Bookmark>(bookmarksKey());
    for (const Bookmark& theirs : serverMarks) {
        if (theirs.bookId != bookId || theirs.anchorId.isEmpty())
            continue;
        // The search runs on the growing list, so two server marks with one anchor are settled by
        // time as well. Against a stored time of 100, a mark of 100 or 101 replaces the entry and
        // one of 99 is dropped.
        const qsizetype at = indexOf(all, bookId, theirs.anchorId);
        if (at < 0)
            all.push_back(theirs);
        else if (theirs.time >= all[at].time)
            all[at] = theirs;
    }
    co_await writeList(bookmarksKey(), all);
    co_return co_await loadBookmarks(bookId);
}

QCoro::Task<QList<HighlightNote>> EbookStores::loadNotes(qint64 bookId)
{
    co_return ofBook(readList<HighlightNote>(highlightsKey()), bookId);
}

QCoro::Task<std::optional<HighlightNote>> EbookStores::findNote(qint64 bookId, QString anchorId)
{
    if (anchorId.isEmpty())
        co_return std::nullopt;
    const QList<HighlightNote> all = readList<HighlightNote>(highlightsKey());
    const qsizetype at = indexOf(all, bookId, anchorId);
    co_return at >= 0 ? std::optional<HighlightNote>(all[at]) : std::nullopt;
}

// True for any record on the block, a highlight without note text included.
QCoro::Task<bool> EbookStores::hasNote(qint64 bookId, QString anchorId)
{
    co_return (co_await findNote(bookId, anchorId)).has_value();
}

// Builds a new record that takes over only the id and color of an existing one; title, note and
// time are replaced. A first note starts without a highlight.
QCoro::Task<> EbookStores::saveNote(qint64 bookId, QString anchorId, QString title, QString note)
{
    if (anchorId.isEmpty())
        co_return;
    const std::optional<HighlightNote> existing = co_await findNote(bookId, anchorId);
    HighlightNote record;
    record.id = existing ? existing->id : newNoteId();
    record.bookId = bookId;
    record.anchorId = anchorId;
    record.title = title;
    record.note = note.trimmed();
    record.color = existing ? existing->color : QString();
    record.time = Clock::instance().nowMs();
    co_await upsertNote(record);
}

QCoro::Task<std::optional<HighlightNote>> EbookStores::toggleHighlight(qint64 bookId, QString anchorId, QString title)
{
    if (anchorId.isEmpty())
        co_return std::nullopt;
    const std::optional<HighlightNote> existing = co_await findNote(bookId, anchorId);
    // Switched off, a highlight with a blank note would leave a record with nothing in it, so the
    // record is removed instead.
    if (existing && existing->hasHighlight() && existing->note.trimmed().isEmpty()) {
        co_await removeNote(bookId, anchorId);
        co_return std::nullopt;
    }
    HighlightNote record;
    record.id = existing ? existing->id : newNoteId();
    record.bookId = bookId;
    record.anchorId = anchorId;
    record.title = title;
    record.note = existing ? existing->note : QString();
    // Without a record the block gets a new highlighted one; a note "x" without color turns
    // yellow; a highlighted note "x" loses the color and keeps its text.
    record.color =
        existing && existing->hasHighlight() ? QString() : QString::fromLatin1(HighlightNote::kHighlightColor);
    record.time = Clock::instance().nowMs();
    co_await upsertNote(record);
    co_return record;
}

// Note and highlight go together, since both live in one record.
QCoro::Task<> EbookStores::removeNote(qint64 bookId, QString anchorId)
{
    if (anchorId.isEmpty())
        co_return;
    QList<HighlightNote> all = readList<HighlightNote>(highlightsKey());
    all.removeIf([&](const HighlightNote& n) { return n.bookId == bookId && n.anchorId == anchorId; });
    co_await writeList(highlightsKey(), all);
}

QCoro::Task<> EbookStores::saveAnchor(qint64 bookId, QString anchorId)
{
    if (anchorId.isEmpty())
        co_return;
    // The anchor goes first: if that write throws, the time is not touched and still belongs to
    // the old anchor.
    co_await AppPrefs::setValue(placeKey(bookId), anchorId);
    co_await AppPrefs::setValue(writtenKey(bookId), Clock::instance().nowMs());
}

QCoro::Task<std::optional<QString>> EbookStores::loadAnchor(qint64 bookId)
{
    const QString anchor = AppPrefs::value(placeKey(bookId)).toString();
    co_return anchor.isEmpty() ? std::nullopt : std::optional<QString>(anchor);
}

QCoro::Task<std::optional<EbookPlace>> EbookStores::loadPlace(qint64 bookId)
{
    const std::optional<QString> anchor = co_await loadAnchor(bookId);
    if (!anchor)
        co_return std::nullopt;
    // A time never written converts to 0, so a place written at 2000 and never accepted reads as
    // 2000 and 0.
    co_return EbookPlace{*anchor, AppPrefs::value(writtenKey(bookId)).toLongLong(),
                         AppPrefs::value(acceptedKey(bookId)).toLongLong()};
}

// Uses the same clock as saveAnchor, so the two times can be compared.
QCoro::Task<> EbookStores::markPlaceAccepted(qint64 bookId)
{
    co_await AppPrefs::setValue(acceptedKey(bookId), Clock::instance().nowMs());
}

QCoro::Task<LayoutConfig> EbookStores::loadConfig()
{
    const QString text = AppPrefs::value(QString::fromLatin1(kSettingsKey)).toString();
    const LayoutConfig defaults;
    if (text.isEmpty())
        co_return defaults;
    // With exceptions switched off, a damaged text comes back as a discarded value, which the next
    // line tests.
    const json decoded = json::parse(text.toStdString(), nullptr, false);
    if (decoded.is_discarded() || !decoded.is_object())
        co_return defaults;
    double fontSize = defaults.fontSize;
    QString theme = defaults.theme;
    const auto size = decoded.find("font_size");
    if (size != decoded.end() && !size->is_null()) {
        // A wrong kind gives up both settings: font_size 24 with theme 5 reads as the default size
        // and theme. A missing or null value keeps just its own default.
        if (!size->is_number())
            co_return defaults;
        // A stored 40 becomes 30, a stored 8 becomes 12.
        fontSize = std::clamp(size->get<double>(), LayoutConfig::kMinFontSize, LayoutConfig::kMaxFontSize);
    }
    const auto themeValue = decoded.find("theme");
    if (themeValue != decoded.end() && !themeValue->is_null()) {
        if (!themeValue->is_string())
            co_return defaults;
        theme = QString::fromStdString(themeValue->get<std::string>());
    }
    co_return defaults.copyWith(fontSize, theme);
}

// Writes only the two settings that can change; loadConfig takes the rest from the defaults. The
// size is stored as given and clamped on reading.
QCoro::Task<> EbookStores::saveConfig(LayoutConfig config)
{
    json settings = json::object();
    settings["font_size"] = config.fontSize;
    settings["theme"] = config.theme;
    co_await AppPrefs::setValue(QString::fromLatin1(kSettingsKey), QString::fromStdString(settings.dump()));
}
