/*
 * Builds the reader's dialogs as lists of labelled closures and runs the work behind them. An
 * opener fills one shared set of dialog fields through show; the view then answers through choose,
 * answer or dismiss, which empty those fields before the chosen action runs, so that action is
 * free to open the next dialog. Edits run as coroutines: they change the local store, reload the
 * reader's copy and then toast. Bookmark changes also send a server write that nobody waits for.
 * Dialogs that take text depend on m_onAnswer being set before show.
 */
#include "features/ebook/ebook_reader_tools.h"

#include "core/errors/error_kind.h"
#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "features/ebook/ebook_api.h"
#include "features/ebook/ebook_error_text.h"
#include "features/ebook/ebook_reader_state.h"
#include "features/ebook/ebook_search.h"
#include "features/ebook/ebook_stores.h"
#include "features/ebook/models/ebook_text.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>

namespace {

const QString kTag = QStringLiteral("[Ebook] tools");

// A server write of a bookmark: started, never reported.
QCoro::Task<> quietly(QCoro::Task<bool> write)
{
    // The task's bool is dropped and every exception ends here, so a failed server write leaves
    // one log line and the local bookmark stays as it is.
    try {
        co_await std::move(write);
    } catch (...) {
        qInfo().noquote() << QStringLiteral("[Ebook] bookmark not written on the server: ") +
                                 errorKind(std::current_exception());
    }
}

} // namespace

// The reader is also the QObject parent, so it deletes this object and m_reader is a plain back
// pointer that owns nothing.
EbookReaderTools::EbookReaderTools(EbookReaderState* reader)
    : QObject(reader)
    , m_reader(reader)
{
}

// Hands the view labels and indents only; the closures stay here and are reached by index, so the
// order must match m_entries.
QVariantList EbookReaderTools::entries() const
{
    QVariantList list;
    for (const Entry& entry : m_entries)
        list.push_back(QVariantMap{{QStringLiteral("label"), entry.label}, {QStringLiteral("indent"), entry.indent}});
    return list;
}

// Replaces whatever dialog is shown without closing it first. The serial rises even when the kind
// stays the same, which lets dismiss tell two dialogs apart. m_onAnswer is left alone, since
// callers set it just before.
void EbookReaderTools::show(const QString& kind, const QString& title, QList<Entry> entries, const QString& input)
{
    m_dialog = kind;
    m_title = title;
    m_entries = std::move(entries);
    m_input = input;
    ++m_serial;
    emit dialogChanged();
}

// Leaves m_serial and m_onAnswer untouched: the callers here take or clear the handler themselves.
void EbookReaderTools::close()
{
    m_dialog.clear();
    m_title.clear();
    m_entries.clear();
    m_input.clear();
    emit dialogChanged();
}

// An index outside the list is ignored and the dialog stays open.
void EbookReaderTools::choose(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    // Copied, not referenced: close empties m_entries, and the action may fill it again through
    // show.
    const std::function<void()> action = m_entries.at(index).action;
    close();
    // Entries such as "close" and "cancel" carry no action; for them closing is all that happens.
    if (action)
        action();
}

void EbookReaderTools::answer(bool ok, const QString& text)
{
    // The handler is taken out before it runs, so it works once, and a dialog it opens can install
    // its own. Closing after the call instead would wipe that new dialog.
    const auto onAnswer = std::exchange(m_onAnswer, {});
    close();
    // Empty text is still delivered: the note editor saves it, while the search ignores it.
    if (ok && onAnswer)
        onAnswer(text.trimmed());
}

void EbookReaderTools::dismiss(int serial)
{
    // With serial 5 shown, a late dismiss(4) from the previous dialog's view does nothing, while
    // dismiss(5) and dismiss(-1) both close it.
    if (m_dialog.isEmpty() || (serial >= 0 && serial != m_serial))
        return;
    m_onAnswer = {};
    close();
}

// The font and theme entries act on the reader directly and the menu closes with each use, so
// another step means opening it again.
void EbookReaderTools::openMenu()
{
    EbookReaderState* r = m_reader;
    show(QStringLiteral("menu"), AppStrings::ebookReaderTitle(),
         {{AppStrings::ebookTocTitle(), [this] { openToc(); }},
          {AppStrings::ebookMenuBookmark(), [this] { openBookmarks(); }},
          {AppStrings::ebookMenuNote(), [this] { openNotes(); }},
          {AppStrings::ebookMenuSearch(), [this] { openSearch(); }},
          {AppStrings::ebookMenuFontDec(), [r] { r->adjustFont(-EbookReaderState::kFontStep); }},
          {AppStrings::ebookMenuFontInc(), [r] { r->adjustFont(EbookReaderState::kFontStep); }},
          {AppStrings::ebookMenuTheme(), [r] { r->cycleTheme(); }},
          {AppStrings::close(), {}}});
}

void EbookReaderTools::openBlockActions(const Block& block)
{
    // A block with no text, or only white space, gets no dialog at all.
    const QString text = block.text.trimmed();
    if (text.isEmpty())
        return;
    // Read from the reader's loaded notes, and used only to word the entry; the switch itself is
    // made by the store when the entry is chosen.
    const std::optional<HighlightNote> note = m_reader->noteOf(block.anchorId);
    const bool highlighted = note && note->hasHighlight();
    show(QStringLiteral("block"), ebookCut(text, kBlockTitleLength),
         {{AppStrings::ebookActionCopy(),
           [this, text] {
               QGuiApplication::clipboard()->setText(text);
               m_reader->toast(AppStrings::copied());
           }},
          {highlighted ? AppStrings::ebookActionUnhighlight() : AppStrings::ebookActionHighlight(),
           [this, block] { spawn(toggleHighlight(block), kTag); }},
          {AppStrings::ebookActionNote(), [this, block] { spawn(editNote(block), kTag); }},
          {AppStrings::cancel(), {}}});
}

// Takes the block by value, because the coroutine outlives the dialog entry that started it. The
// toast follows the record the store returns, and no record counts as highlight off.
QCoro::Task<> EbookReaderTools::toggleHighlight(Block block)
{
    const auto shown = [this] { return !m_reader->closed(); };
    auto toggle = EbookStores::toggleHighlight(m_reader->bookId(), block.anchorId, Bookmark::markTitle(block.text));
    const std::optional<HighlightNote> record = co_await guarded(m_reader, std::move(toggle), shown);
    // The store has changed but the reader still holds its old notes; reloading comes before the
    // toast so that both agree.
    co_await m_reader->reloadNotes();
    m_reader->toast(record && record->hasHighlight() ? AppStrings::ebookHighlightOn()
                                                     : AppStrings::ebookHighlightOff());
}

// Looks the note up in the store first and opens the editor only afterwards, prefilled with the
// stored note or empty when there is no record.
QCoro::Task<> EbookReaderTools::editNote(Block block)
{
    const auto shown = [this] { return !m_reader->closed(); };
    auto find = EbookStores::findNote(m_reader->bookId(), block.anchorId);
    const std::optional<HighlightNote> record = co_await guarded(m_reader, std::move(find), shown);
    // Set after the wait, right before show, so the handler belongs to this editor and not to a
    // dialog used during the lookup.
    m_onAnswer = [this, block](QString text) { spawn(saveNote(block, text), kTag); };
    show(QStringLiteral("note"), AppStrings::ebookNoteTitle(), {}, record ? record->note : QString());
}

QCoro::Task<> EbookReaderTools::saveNote(Block block, QString text)
{
    const auto shown = [this] { return !m_reader->closed(); };
    auto save = EbookStores::saveNote(m_reader->bookId(), block.anchorId, Bookmark::markTitle(block.text), text);
    co_await guarded(m_reader, std::move(save), shown);
    co_await m_reader->reloadNotes();
    m_reader->toast(AppStrings::ebookNoteSaved());
}

QString EbookReaderTools::noteLabel(const HighlightNote& note)
{
    // A note of white space only counts as none: with a highlight, such a record gets the
    // highlight tag followed by its title.
    const bool hasNote = !note.note.trimmed().isEmpty();
    QString tag = AppStrings::ebookNoteTagNote();
    if (note.hasHighlight())
        tag = hasNote ? AppStrings::ebookNoteTagBoth() : AppStrings::ebookNoteTagHighlight();
    return tag + ebookCut(hasNote ? note.note : note.title, kTitleLength);
}

void EbookReaderTools::jump(const QString& anchor, const QString& unlocated)
{
    if (!m_reader->goToAnchor(anchor))
        m_reader->toast(unlocated);
}

void EbookReaderTools::openNotes()
{
    const QList<HighlightNote>& notes = m_reader->notes();
    if (notes.isEmpty()) {
        m_reader->toast(AppStrings::ebookNoteEmpty());
        return;
    }
    QList<Entry> entries;
    for (const HighlightNote& note : notes) {
        // The closure keeps its own copy of the anchor, as the reader's list may be reloaded while
        // the dialog is open.
        const QString anchor = note.anchorId;
        entries.push_back({noteLabel(note), [this, anchor] { jump(anchor, AppStrings::ebookSearchUnlocated()); }});
    }
    entries.push_back({AppStrings::ebookNoteRemoveCurrent(), [this] { spawn(removeCurrentNote(), kTag); }});
    entries.push_back({AppStrings::close(), {}});
    show(QStringLiteral("notes"), AppStrings::ebookNotesCount(int(notes.size())), std::move(entries));
}

QCoro::Task<> EbookReaderTools::removeCurrentNote()
{
    const auto shown = [this] { return !m_reader->closed(); };
    // The anchor is fixed before the first wait, so turning a page meanwhile cannot change which
    // note is removed.
    const QString anchor = m_reader->currentAnchor();
    bool found = false;
    // Without a current anchor the store is not asked, and the result is the same "does not exist"
    // toast.
    if (!anchor.isEmpty()) {
        auto has = EbookStores::hasNote(m_reader->bookId(), anchor);
        found = co_await guarded(m_reader, std::move(has), shown);
    }
    if (!found) {
        m_reader->toast(AppStrings::ebookNoteNotExists());
        co_return;
    }
    auto remove = EbookStores::removeNote(m_reader->bookId(), anchor);
    co_await guarded(m_reader, std::move(remove), shown);
    co_await m_reader->reloadNotes();
    m_reader->toast(AppStrings::ebookNoteRemoved());
}

// Unlike the notes list, this one opens even with no bookmarks, since adding one starts here.
void EbookReaderTools::openBookmarks()
{
    const QList<Bookmark>& marks = m_reader->bookmarks();
    QList<Entry> entries{{AppStrings::ebookBookmarkAddCurrent(), [this] { spawn(addBookmark(), kTag); }}};
    for (const Bookmark& mark : marks) {
        const QString anchor = mark.anchorId;
        entries.push_back({mark.title.isEmpty() ? AppStrings::ebookBookmarkUntitled() : mark.title,
                           [this, anchor] { jump(anchor, AppStrings::ebookBookmarkUnlocated()); }});
    }
    entries.push_back({AppStrings::ebookBookmarkRemoveCurrent(), [this] { spawn(removeCurrentBookmark(), kTag); }});
    entries.push_back({AppStrings::close(), {}});
    show(QStringLiteral("bookmarks"), AppStrings::ebookBookmarksCount(int(marks.size())), std::move(entries));
}

QCoro::Task<> EbookReaderTools::addBookmark()
{
    const auto shown = [this] { return !m_reader->closed(); };
    const QString anchor = m_reader->currentAnchor();
    if (anchor.isEmpty()) {
        m_reader->toast(AppStrings::ebookPositionUnavailable());
        co_return;
    }
    const qint64 bookId = m_reader->bookId();
    // Checked before the bookmark is built; the store's own answer to the add below is checked
    // too, as another add may finish between the two.
    auto has = EbookStores::hasBookmarkAnchor(bookId, anchor);
    if (co_await guarded(m_reader, std::move(has), shown)) {
        m_reader->toast(AppStrings::ebookBookmarkAlreadyExists());
        co_return;
    }
    // One reading of the clock serves both id and time: 1700000000000 gives the id
    // "bm_1700000000000".
    const qint64 now = Clock::instance().nowMs();
    Bookmark mark;
    mark.id = QStringLiteral("bm_") + QString::number(now);
    mark.bookId = bookId;
    mark.position = m_reader->currentPosition();
    mark.anchorId = anchor;
    // The title comes from the first block with this anchor; if none matches, it keeps its default
    // and an empty one is listed as untitled.
    if (const auto& chapter = m_reader->chapter()) {
        for (const Block& block : chapter->blocks) {
            if (block.anchorId == anchor) {
                mark.title = Bookmark::markTitle(block.text);
                break;
            }
        }
    }
    mark.time = now;
    auto add = EbookStores::addBookmark(mark);
    if (!co_await guarded(m_reader, std::move(add), shown)) {
        m_reader->toast(AppStrings::ebookBookmarkAlreadyExists());
        co_return;
    }
    // The server's copy goes even when the reader closes during the reload.
    EbookReaderState::spawnWrite(quietly(EbookApi::instance().saveBookmark(mark)), kTag);
    co_await m_reader->reloadBookmarks();
    m_reader->toast(AppStrings::ebookBookmarkAdded());
}

QCoro::Task<> EbookReaderTools::removeCurrentBookmark()
{
    const auto shown = [this] { return !m_reader->closed(); };
    const QString anchor = m_reader->currentAnchor();
    const qint64 bookId = m_reader->bookId();
    bool found = false;
    if (!anchor.isEmpty()) {
        auto has = EbookStores::hasBookmarkAnchor(bookId, anchor);
        found = co_await guarded(m_reader, std::move(has), shown);
    }
    if (!found) {
        m_reader->toast(AppStrings::ebookBookmarkNotExists());
        co_return;
    }
    // Looked up before the reload drops the bookmark from the reader's list. It stays empty when
    // the list lacks the anchor, and the server call gets anchor and id alike.
    QString id;
    for (const Bookmark& mark : m_reader->bookmarks()) {
        if (mark.anchorId == anchor) {
            id = mark.id;
            break;
        }
    }
    auto remove = EbookStores::removeBookmarkAnchor(bookId, anchor);
    co_await guarded(m_reader, std::move(remove), shown);
    // Sent only once the local removal has gone through, and before the reload, so the removal
    // toast says nothing about the server.
    EbookReaderState::spawnWrite(quietly(EbookApi::instance().deleteBookmark(anchor, bookId, id)), kTag);
    co_await m_reader->reloadBookmarks();
    m_reader->toast(AppStrings::ebookBookmarkRemoved());
}

void EbookReaderTools::openSearch()
{
    if (!m_reader->chapter()) {
        m_reader->toast(AppStrings::ebookErrBookNotLoaded());
        return;
    }
    m_onAnswer = [this](QString query) { search(query); };
    show(QStringLiteral("search"), AppStrings::ebookSearchTitle(), {});
}

void EbookReaderTools::search(const QString& query)
{
    // The query arrives trimmed, so blank input ends here with the dialog simply closed.
    if (query.isEmpty() || !m_reader->chapter())
        return;
    const QList<SearchHit> hits = EbookSearch::search(m_reader->chapter()->blocks, query);
    if (hits.isEmpty()) {
        m_reader->toast(AppStrings::ebookSearchNotFound(query));
        return;
    }
    QList<Entry> entries;
    for (const SearchHit& hit : hits) {
        const QString anchor = hit.anchorId;
        entries.push_back({(hit.isHeading ? AppStrings::ebookSearchHeadingTag() : QString()) + hit.snippet,
                           [this, anchor] { jump(anchor, AppStrings::ebookSearchUnlocated()); }});
    }
    entries.push_back({AppStrings::close(), {}});
    show(QStringLiteral("results"), AppStrings::ebookSearchResultCount(int(hits.size())), std::move(entries));
}

void EbookReaderTools::openToc() { spawn(loadToc(), kTag); }

QCoro::Task<> EbookReaderTools::loadToc()
{
    const auto shown = [this] { return !m_reader->closed(); };
    QList<TocEntry> toc;
    try {
        auto fetch = EbookApi::instance().fetchToc(m_reader->bookId());
        toc = co_await guarded(m_reader, std::move(fetch), shown);
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        m_reader->toast(AppStrings::ebookTocLoadFailed(ebookErrorText(std::current_exception())));
        co_return;
    }
    if (toc.isEmpty()) {
        m_reader->toast(AppStrings::ebookTocEmpty());
        co_return;
    }
    QList<Entry> entries;
    for (const TocEntry& line : toc) {
        const QString anchor = line.id;
        // Indent grows by 16 per level: level 0 stays at the edge, level 2 starts at 32.
        entries.push_back({line.title, [this, anchor] { jump(anchor, AppStrings::ebookTocUnlocated()); },
                           kIndentPerLevel * qreal(line.level)});
    }
    entries.push_back({AppStrings::close(), {}});
    show(QStringLiteral("toc"), AppStrings::ebookTocTitle(), std::move(entries));
}
