/*
 * Runs one open book from the gate to the last saved place. start spawns open, which reads the
 * stored settings, marks and place, loads the chapter and then asks the server for its place and
 * bookmarks. relayout decides whether new pages are needed; paginate cuts them on a worker thread
 * and adopts them only if chapter, area and settings are still the same. m_pendingAnchor names the
 * block to land on until the member moves, and m_closed stops further work once the reader is
 * closed.
 */
#include "features/ebook/ebook_reader_state.h"

#include "core/errors/error_kind.h"
#include "core/l10n/app_strings.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/plugins/ebook_keys.h"
#include "core/platform/plugins/plugin_error.h"
#include "core/utils/async.h"
#include "features/ebook/ebook_access.h"
#include "features/ebook/ebook_api.h"
#include "features/ebook/ebook_error_text.h"
#include "features/ebook/ebook_paginator.h"
#include "features/ebook/ebook_reader_tools.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

namespace {

// cycleTheme steps through this order and wraps from the last to the first.
const QStringList kThemes = {QStringLiteral("paper"), QStringLiteral("green"), QStringLiteral("sepia"),
                             QStringLiteral("night")};

void log(const QString& text) { qInfo().noquote() << QStringLiteral("[Ebook] ") + text; }

// One count for all readers. It is a plain int, so writes must start and end on one thread.
int& runningWrites()
{
    static int count = 0;
    return count;
}

// The place written here and the server told of it; once the server took it, it no longer counts as newer.
QCoro::Task<> sendProgress(qint64 bookId, QString anchor, ReaderPosition position)
{
    try {
        // If this throws, the mark below is skipped and the place goes on counting as newer than
        // the server's, which is what applyServerPlace checks. The failure itself is only logged.
        co_await EbookApi::instance().saveProgress(anchor, bookId, position);
        co_await EbookStores::markPlaceAccepted(bookId);
    } catch (...) {
        log(QStringLiteral("progress not saved on the server: ") + errorKind(std::current_exception()));
    }
}

// The server's place taken as this book's place: stored, and known to the server already.
QCoro::Task<> takeServerPlace(qint64 bookId, QString anchor)
{
    co_await EbookStores::saveAnchor(bookId, anchor);
    co_await EbookStores::markPlaceAccepted(bookId);
}

} // namespace

void EbookReaderState::spawnWrite(QCoro::Task<> write, const QString& tag)
{
    // The write is a parameter and not a capture: parameters move into the coroutine's frame,
    // while captures would die with the lambda at the end of this statement, before the write is
    // done.
    spawn(
        [](QCoro::Task<> w) -> QCoro::Task<> {
            ++runningWrites();
            // Counts down on a throw as well, so writesRunning cannot stay above zero after a
            // failed write.
            const auto ended = qScopeGuard([] { --runningWrites(); });
            co_await std::move(w);
        }(std::move(write)),
        tag);
}

int EbookReaderState::writesRunning() { return runningWrites(); }

// Members are initialised in declaration order, so m_config must stay declared ahead of m_palette,
// which reads its theme here.
EbookReaderState::EbookReaderState(QObject* parent)
    : QObject(parent)
    , m_tools(new EbookReaderTools(this))
    , m_palette(EbookPalette::of(m_config.theme))
{
}

// Saves the place even if nobody called close; after an earlier close this does nothing.
EbookReaderState::~EbookReaderState() { close(); }

// Loads nothing by itself: open, the fetches and the writes read m_bookId when they run, so it has
// to be set before start.
void EbookReaderState::setBookId(qint64 bookId)
{
    if (m_bookId == bookId)
        return;
    m_bookId = bookId;
    emit titleChanged();
}

void EbookReaderState::setTitle(const QString& title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged();
}

QString EbookReaderState::titleText() const { return m_title.isEmpty() ? AppStrings::ebookReaderTitle() : m_title; }

// The first match wins: loading hides an old error, and an error hides pages of an earlier load. A
// chapter that has just arrived reads as "empty" until paginate delivers its pages.
QString EbookReaderState::body() const
{
    if (m_loading)
        return QStringLiteral("loading");
    if (!m_error.isEmpty())
        return QStringLiteral("error");
    if (m_pages.isEmpty())
        return QStringLiteral("empty");
    return QStringLiteral("page");
}

QString EbookReaderState::counterText() const
{
    if (m_pages.isEmpty())
        return {};
    return QString::number(m_pageIndex + 1) + QLatin1Char('/') + QString::number(m_pages.size());
}

std::optional<HighlightNote> EbookReaderState::noteOf(const QString& anchorId) const
{
    const auto found = m_notesByAnchor.constFind(anchorId);
    if (found == m_notesByAnchor.constEnd())
        return std::nullopt;
    return *found;
}

QVariantList EbookReaderState::pageBlocks() const
{
    QVariantList blocks;
    if (m_pages.isEmpty())
        return blocks;
    // The check for no pages has to come first, since clamp needs an upper bound that is not below
    // the lower one.
    const EbookPageData& page = m_pages.at(std::clamp(m_pageIndex, 0, int(m_pages.size()) - 1));
    for (qsizetype i = 0; i < page.blocks.size(); ++i) {
        const Block& block = page.blocks.at(i);
        QVariantMap item{{QStringLiteral("index"), int(i)}};
        if (block.isImage()) {
            item.insert(QStringLiteral("kind"), QStringLiteral("image"));
            item.insert(QStringLiteral("imageUrl"), EbookApi::imageUrl(block.imageUrl));
            const QString caption = block.imageCaption.trimmed();
            item.insert(QStringLiteral("caption"), caption.isEmpty() ? QString() : block.imageCaption);
        } else {
            // paginate cuts only the block that opens a page, so those below it carry the default
            // range. The text handed over is the whole block's even when it is cut; lineFrom and
            // lineCount tell which part belongs to this page.
            const LineRange lines = i == 0 ? page.firstBlockLines : LineRange();
            const std::optional<HighlightNote> note = noteOf(block.anchorId);
            item.insert(QStringLiteral("kind"), QStringLiteral("text"));
            item.insert(QStringLiteral("text"), block.text);
            item.insert(QStringLiteral("textStyle"),
                        QVariant::fromValue(EbookPaginator::blockTextStyle(block, m_config)));
            item.insert(QStringLiteral("color"), block.isHeading() ? m_palette.heading : m_palette.text);
            item.insert(QStringLiteral("highlighted"), note && note->hasHighlight());
            item.insert(QStringLiteral("lineFrom"), lines.from);
            item.insert(QStringLiteral("lineCount"), lines.count);
        }
        blocks.push_back(item);
    }
    return blocks;
}

// The function holds a bare this, so it may be called only while the reader exists; the guarded
// awaits pass the reader along with it.
std::function<bool()> EbookReaderState::shown() const
{
    return [this] { return !m_closed; };
}

void EbookReaderState::start(QQuickItem* page)
{
    // A second call would connect the lifecycle signal and run the opening twice.
    if (m_started)
        return;
    m_started = true;
    m_lifecycle =
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &EbookReaderState::onApplicationStateChanged);
    listenToVolumeKeys(true);
    spawn(open(page), QStringLiteral("[Ebook] opening"));
}

void EbookReaderState::listenToVolumeKeys(bool on)
{
    EbookKeys* keys = PluginRegistry::get<EbookKeys>();
    if (!keys)
        return;
    try {
        if (on) {
            // The plugin may keep the handler longer than the reader lives; the QPointer is null
            // by then and the key press is ignored.
            const QPointer<EbookReaderState> self(this);
            keys->setVolumeKeyHandler([self](const QString& direction) {
                if (!self || self->m_closed)
                    return;
                if (direction == QLatin1String("prev"))
                    self->prevPage();
                else if (direction == QLatin1String("next"))
                    self->nextPage();
            });
        } else {
            keys->setVolumeKeyHandler({});
        }
        // Comes after the handler is set, so the first enabled key press already has a receiver.
        keys->setEnabled(on);
    } catch (const PluginError& e) {
        // Volume keys are an extra: a failure is logged and the book opens or closes all the same.
        log(QStringLiteral("volume keys: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> EbookReaderState::open(QQuickItem* page)
{
    auto gate = EbookAccess::ensure(page);
    if (!co_await guarded(this, std::move(gate), shown()))
        co_return;
    // Everything is read into locals first and the members are set together after the last await.
    // If the reader closes in between, the exception from guarded leaves them as they were.
    auto config = EbookStores::loadConfig();
    const LayoutConfig stored = co_await guarded(this, std::move(config), shown());
    auto marks = EbookStores::loadBookmarks(m_bookId);
    QList<Bookmark> bookmarks = co_await guarded(this, std::move(marks), shown());
    auto notesRead = EbookStores::loadNotes(m_bookId);
    QList<HighlightNote> notes = co_await guarded(this, std::move(notesRead), shown());
    auto placeRead = EbookStores::loadPlace(m_bookId);
    const std::optional<EbookPlace> place = co_await guarded(this, std::move(placeRead), shown());

    m_config = stored;
    m_palette = EbookPalette::of(m_config.theme);
    m_bookmarks = std::move(bookmarks);
    setNotes(std::move(notes));
    m_localPlace = place;
    // Set before the chapter loads, so that the first pagination lands on the stored place.
    m_pendingAnchor = place ? place->anchorId : QString();
    emit configChanged();

    // Awaited before the server calls because applyServerPlace may need the chapter to turn a
    // block index into an anchor. Ordinary load failures are handled inside, so the server is
    // asked even when the chapter did not arrive.
    co_await loadChapter();
    spawn(fetchServerProgress(), QStringLiteral("[Ebook] server place"));
    spawn(fetchServerBookmarks(), QStringLiteral("[Ebook] server bookmarks"));
}

void EbookReaderState::retry() { spawn(loadChapter(), QStringLiteral("[Ebook] chapter")); }

QCoro::Task<> EbookReaderState::loadChapter()
{
    m_loading = true;
    m_error.clear();
    emit bodyChanged();
    try {
        auto fetch = EbookApi::instance().fetchChapter(m_bookId);
        Chapter chapter = co_await guarded(this, std::move(fetch), shown());
        m_chapter = std::move(chapter);
        // A pagination still running on the old blocks compares this number when it ends and
        // throws its pages away.
        ++m_chapterGeneration;
        m_pages.clear();
        m_pageIndex = 0;
        m_lastSize.reset();
        m_layoutKey.clear();
        m_loading = false;
        emit bodyChanged();
        emit pageChanged();
        // m_pendingAnchor is left alone by the reset above, so the new pages open at the place
        // still waiting there.
        relayout();
    } catch (const OwnerGone&) {
        // Passed on so that open stops here and does not start the server calls; the handler below
        // would write to members of a reader that is gone or closed.
        throw;
    } catch (...) {
        m_loading = false;
        m_error = ebookErrorText(std::current_exception());
        log(QStringLiteral("chapter failed: ") + errorKind(std::current_exception()));
        emit bodyChanged();
    }
}

QCoro::Task<> EbookReaderState::fetchServerProgress()
{
    EbookProgress progress;
    try {
        auto fetch = EbookApi::instance().fetchProgress(m_bookId);
        progress = co_await guarded(this, std::move(fetch), shown());
    } catch (const OwnerGone&) {
        co_return;
    } catch (...) {
        log(QStringLiteral("server place not read: ") + errorKind(std::current_exception()));
        // Sent after a failure too, so a listener waiting for the check is released either way;
        // only a closed or destroyed reader sends nothing.
        emit serverPlaceChecked();
        co_return;
    }
    applyServerPlace(progress);
    emit serverPlaceChecked();
}

void EbookReaderState::applyServerPlace(const EbookProgress& progress)
{
    QString anchor = progress.anchorId;
    // A server place may carry only a block index. Index 12 of 40 blocks takes that block's
    // anchor, while -1 or 40 leaves it empty and the call ends without effect.
    if (anchor.isEmpty() && m_chapter) {
        const qint64 index = progress.position.blockIndex;
        if (index >= 0 && index < m_chapter->blocks.size())
            anchor = m_chapter->blocks.at(index).anchorId;
    }
    if (anchor.isEmpty())
        return;
    // Pages turned while the answer was on its way are newer than it, like a place read offline.
    if (m_movedByMember || (m_localPlace && m_localPlace->writtenAtMs > m_localPlace->acceptedAtMs)) {
        // A place written at 5000 and accepted at 3000 stays; with equal times the server's place
        // is taken.
        log(QStringLiteral("the place read here is newer than the server's; it stays"));
        return;
    }
    // Stays set even when the page is found at once, so a later change of size returns to the same
    // block.
    m_pendingAnchor = anchor;
    const int page = m_pages.isEmpty() ? -1 : pageForAnchor(anchor);
    if (page >= 0) {
        setPageIndex(page);
        spawnWrite(takeServerPlace(m_bookId, anchor), QStringLiteral("[Ebook] place"));
        return;
    }
    // No page holds the anchor yet. Without a key relayout cannot take the present pages as
    // current, and the next pagination looks for the pending anchor again.
    m_layoutKey.clear();
    relayout();
}

QCoro::Task<> EbookReaderState::fetchServerBookmarks()
{
    try {
        auto fetch = EbookApi::instance().fetchBookmarks(m_bookId);
        QList<Bookmark> server = co_await guarded(this, std::move(fetch), shown());
        auto merge = EbookStores::mergeBookmarks(m_bookId, std::move(server));
        // The merged list replaces the shown one only on success; a failed call leaves the stored
        // bookmarks in place.
        m_bookmarks = co_await guarded(this, std::move(merge), shown());
        emit marksChanged();
    } catch (const OwnerGone&) {
        co_return;
    } catch (...) {
        log(QStringLiteral("server bookmarks not read: ") + errorKind(std::current_exception()));
    }
}

void EbookReaderState::layoutArea(qreal width, qreal height)
{
    if (width <= 0 || height <= 0)
        return;
    m_areaSize = QSizeF(width, height);
    // Sizes of one burst (a window dragged) are laid out once, at the newest, after the burst: whether a run
    // happened to end between two of them must not decide the pages or the place.
    if (m_relayoutQueued)
        return;
    m_relayoutQueued = true;
    // With this as the context object, Qt drops the queued call if the reader is destroyed first.
    // Three sizes arriving before the event loop runs again give one relayout, at the third.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_relayoutQueued = false;
            relayout();
        },
        Qt::QueuedConnection);
}

void EbookReaderState::relayout()
{
    // One pagination runs at a time. A change that arrives during it is not lost: paginate
    // compares its inputs at the end and calls relayout again.
    if (m_closed || m_paginating || m_areaSize.isEmpty())
        return;
    if (!m_chapter || m_chapter->blocks.isEmpty()) {
        if (!m_pages.isEmpty()) {
            m_pages.clear();
            m_pageIndex = 0;
            emit pageChanged();
            emit bodyChanged();
        }
        return;
    }
    // The key is built from rounded sizes, so the exact size is compared as well: widths 400.2 and
    // 400.4 both round to 400 but can break lines differently.
    const QString key = m_config.hashKey(qRound(m_areaSize.width()), qRound(m_areaSize.height()));
    if (key == m_layoutKey && m_lastSize == m_areaSize && !m_pages.isEmpty())
        return;
    spawn(paginate(), QStringLiteral("[Ebook] pagination"));
}

QCoro::Task<> EbookReaderState::paginate()
{
    m_paginating = true;
    // The worker gets copies and touches no member. The same copies show afterwards whether the
    // result still fits, and copying the block list is cheap because QList shares its data.
    const QSizeF size = m_areaSize;
    const LayoutConfig config = m_config;
    const quint64 generation = m_chapterGeneration;
    const QList<Block> blocks = m_chapter->blocks;
    const QPointer<QObject> alive(this);
    // Built before the await: GCC 12 destroys temporaries of a co_await expression twice.
    QFuture<QList<EbookPageData>> laidOut =
        QtConcurrent::run([blocks, config, size] { return EbookPaginator::paginate(blocks, config, size); });
    QList<EbookPageData> pages = co_await laidOut;
    // This await is not guarded, so the check must come before any member is used.
    ensureAlive(alive);
    // Cleared ahead of the calls below, since relayout refuses to start while it is set.
    m_paginating = false;
    if (m_closed)
        co_return;
    // The area, the settings or the book changed meanwhile: the shown page stays and one more run starts.
    if (generation != m_chapterGeneration || size != m_areaSize || !(config == m_config)) {
        relayout();
        co_return;
    }
    // Read before m_pages is replaced, because currentAnchor looks at the old pages.
    const QString remembered = m_pages.isEmpty() ? m_pendingAnchor : currentAnchor();
    m_pages = std::move(pages);
    m_lastSize = size;
    m_layoutKey = config.hashKey(qRound(size.width()), qRound(size.height()));
    // An exact place (the stored one, the server's, the shown page's before a settings change) holds through later
    // paginations until the member turns a page: whether a run ends before the next size arrives must not decide
    // where the reader opens.
    const QString pending = m_pendingAnchor;
    // The pending place goes before the shown one. If neither is on a page, the old index is kept
    // within range: index 9 with 6 new pages becomes 5, and with no pages 0.
    const int target = pageForAnchor(pending.isEmpty() ? remembered : pending);
    m_pageIndex = target >= 0 ? target : std::clamp(m_pageIndex, 0, std::max(0, int(m_pages.size()) - 1));
    emit pageChanged();
    emit bodyChanged();
}

// The first block with an anchor stands for the page. A page without one gives an empty text, for
// which persistProgress saves nothing.
QString EbookReaderState::currentAnchor() const
{
    if (m_pages.isEmpty())
        return {};
    const EbookPageData& page = m_pages.at(std::clamp(m_pageIndex, 0, int(m_pages.size()) - 1));
    for (const Block& block : page.blocks) {
        if (!block.anchorId.isEmpty())
            return block.anchorId;
    }
    return {};
}

ReaderPosition EbookReaderState::currentPosition() const
{
    if (m_pages.isEmpty() || !m_chapter)
        return {};
    const EbookPageData& page = m_pages.at(std::clamp(m_pageIndex, 0, int(m_pages.size()) - 1));
    return page.toPosition(m_chapter->chapterIndex, m_chapter->blocks.size());
}

int EbookReaderState::pageForAnchor(const QString& anchor) const
{
    if (anchor.isEmpty())
        return -1;
    // The first match wins: a block cut over the pages with index 4, 5 and 6 is found at 4.
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        for (const Block& block : m_pages.at(i).blocks) {
            if (block.anchorId == anchor)
                return int(i);
        }
    }
    return -1;
}

void EbookReaderState::setPageIndex(int index)
{
    if (m_pageIndex == index)
        return;
    m_pageIndex = index;
    emit pageChanged();
}

void EbookReaderState::movedByMember()
{
    // The shown page is the place now: a place still pending (the server's, say) would pull the member back at the
    // next pagination.
    m_movedByMember = true;
    m_pendingAnchor.clear();
}

void EbookReaderState::goToPage(int page)
{
    if (m_pages.isEmpty())
        return;
    // Out-of-range pages are pulled to the nearest end, so going on from the last page gives the
    // same index. That does not count as a move: nothing is written and a pending place stays.
    const int target = std::clamp(page, 0, int(m_pages.size()) - 1);
    if (target == m_pageIndex)
        return;
    movedByMember();
    setPageIndex(target);
    // Runs after setPageIndex, so currentAnchor already names the new page's block.
    spawnWrite(EbookStores::saveAnchor(m_bookId, currentAnchor()), QStringLiteral("[Ebook] place"));
}

// An anchor on no page changes nothing and returns false. Otherwise the given anchor is stored,
// not the page's first one, and it counts as a move even if that page is already shown.
bool EbookReaderState::goToAnchor(const QString& anchor)
{
    const int page = pageForAnchor(anchor);
    if (page < 0)
        return false;
    movedByMember();
    setPageIndex(page);
    spawnWrite(EbookStores::saveAnchor(m_bookId, anchor), QStringLiteral("[Ebook] place"));
    return true;
}

void EbookReaderState::applyConfig(const LayoutConfig& config)
{
    // Taken while the shown pages still belong to the old settings: a page number means little
    // after a font change, but the block can be found again.
    const QString anchor = currentAnchor();
    m_config = config;
    m_palette = EbookPalette::of(config.theme);
    m_pendingAnchor = anchor;
    // Makes relayout go ahead although the area has not changed.
    m_layoutKey.clear();
    emit configChanged();
    emit pageChanged(); // colours and styles of the shown blocks
    spawnWrite(EbookStores::saveConfig(config), QStringLiteral("[Ebook] settings"));
    relayout();
}

void EbookReaderState::adjustFont(double delta)
{
    // At a limit clamp returns exactly that limit, so the plain comparison detects it; the member
    // gets a message, and nothing is saved or laid out again.
    const double size = std::clamp(m_config.fontSize + delta, LayoutConfig::kMinFontSize, LayoutConfig::kMaxFontSize);
    if (size == m_config.fontSize) {
        toast(AppStrings::ebookFontBoundary());
        return;
    }
    applyConfig(m_config.copyWith(size, m_config.theme));
}

void EbookReaderState::cycleTheme()
{
    // The last theme, index 3, gives (3 + 1) % 4 = 0 and so starts over at the first.
    const qsizetype at = kThemes.indexOf(m_config.theme);
    // A theme not in the list is followed by the second one.
    const QString next = kThemes.at(at < 0 ? 1 : (at + 1) % kThemes.size());
    applyConfig(m_config.copyWith(m_config.fontSize, next));
}

void EbookReaderState::setNotes(QList<HighlightNote> notes)
{
    m_notes = std::move(notes);
    m_notesByAnchor.clear();
    // Newest first: the first record of an anchor wins.
    for (const HighlightNote& note : std::as_const(m_notes)) {
        // insert would overwrite, leaving the oldest note of an anchor in the map.
        if (!m_notesByAnchor.contains(note.anchorId))
            m_notesByAnchor.insert(note.anchorId, note);
    }
    emit marksChanged();
    // pageBlocks reads the highlight flags through this map, so the shown page has to be read
    // again too.
    emit pageChanged();
}

QCoro::Task<> EbookReaderState::reloadNotes()
{
    auto read = EbookStores::loadNotes(m_bookId);
    setNotes(co_await guarded(this, std::move(read), shown()));
}

QCoro::Task<> EbookReaderState::reloadBookmarks()
{
    auto read = EbookStores::loadBookmarks(m_bookId);
    m_bookmarks = co_await guarded(this, std::move(read), shown());
    emit marksChanged();
}

void EbookReaderState::tap(qreal x, qreal width)
{
    // With a width of 360, below 120 goes back, above 240 goes on, and 120 to 240 opens the menu.
    if (x < width / 3)
        prevPage();
    else if (x > 2 * width / 3)
        nextPage();
    else
        m_tools->openMenu();
}

void EbookReaderState::dragStarted() { m_dragDistance = 0; }

void EbookReaderState::dragMoved(qreal dx) { m_dragDistance += dx; }

void EbookReaderState::dragEnded(qreal width)
{
    // A drag must pass an eighth of the width: at 400 wide, -60 turns to the next page, 60 to the
    // previous one, and 50 either way does nothing.
    if (m_dragDistance < -width / 8)
        nextPage();
    else if (m_dragDistance > width / 8)
        prevPage();
    m_dragDistance = 0;
}

bool EbookReaderState::keyPressed(int key, bool autoRepeat)
{
    const bool next = key == Qt::Key_PageDown || key == Qt::Key_Right || key == Qt::Key_Space;
    const bool prev = key == Qt::Key_PageUp || key == Qt::Key_Left;
    if (!next && !prev)
        return false;
    // Repeats of a held key are reported as handled but turn no page, so one press moves one page.
    if (!autoRepeat) {
        if (next)
            nextPage();
        else
            prevPage();
    }
    return true;
}

void EbookReaderState::longPress(int indexOnPage)
{
    if (m_pages.isEmpty())
        return;
    const EbookPageData& page = m_pages.at(std::clamp(m_pageIndex, 0, int(m_pages.size()) - 1));
    // The index comes from outside and may no longer fit the shown page, so it is checked before
    // at(). Pictures have no block actions.
    if (indexOnPage < 0 || indexOnPage >= page.blocks.size() || page.blocks.at(indexOnPage).isImage())
        return;
    m_tools->openBlockActions(page.blocks.at(indexOnPage));
}

void EbookReaderState::onApplicationStateChanged(Qt::ApplicationState state)
{
    if (m_closed)
        return;
    // A suspended app can be ended by the system without close being called, so the place is saved
    // now.
    if (state == Qt::ApplicationInactive || state == Qt::ApplicationSuspended)
        persistProgress();
}

void EbookReaderState::persistProgress()
{
    const QString anchor = currentAnchor();
    if (!m_chapter || m_pages.isEmpty() || anchor.isEmpty())
        return;
    // Two separate writes: the local place does not wait for the server. sendProgress has its own
    // copies and uses no member, so it can finish after the reader is gone.
    spawnWrite(EbookStores::saveAnchor(m_bookId, anchor), QStringLiteral("[Ebook] place"));
    spawnWrite(sendProgress(m_bookId, anchor, currentPosition()), QStringLiteral("[Ebook] progress"));
}

void EbookReaderState::close()
{
    if (m_closed)
        return;
    // Set first, so that shown() turns false and key presses or paginations still on their way
    // stop. persistProgress does not check it and can still save.
    m_closed = true;
    disconnect(m_lifecycle);
    // A reader that never started has set no handler, and must not switch off one that another
    // reader may have set.
    if (m_started)
        listenToVolumeKeys(false);
    // Needs the pages and the chapter, which still exist when the destructor calls this, as
    // members are destroyed only after its body.
    persistProgress();
}
