// A hand-run walk through the ebook data with the member the walk-through client logged in as
// (scripts/walkthrough-ebook
// --data drives it), against chat_walkthrough's server, over the client's own preferences and databases:
//
//   ebook_walkthrough --dir D --prefs F --data F
//       As alice: the book list, the first book laid out at the phone and the desktop reading areas, a highlight and
//       a bookmark added through the reader's tools, the place written on closing; a log-out and a log-in again, with
//       what is kept at each step; last a member whose name holds a blank and a "+" (the server's log shows it
//       encoded), who sees none of alice's highlights.

#include "core/storage/app_prefs.h"
#include "core/storage/database_factory.h"
#include "features/ebook/ebook_api.h"
#include "features/ebook/ebook_paginator.h"
#include "features/ebook/ebook_reader_state.h"
#include "features/ebook/ebook_stores.h"

#include "support/chat_member.h"
#include "support/fake_plugins.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "support/walkthrough.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>

namespace {

constexpr qint64 kBook = 1;

void printKept(const QString& when)
{
    say(QStringLiteral("--- kept %1 (user \"%2\", logged in %3) ---")
            .arg(when, AppPrefs::username())
            .arg(AppPrefs::isLogined()));
    const auto notes = runTask(EbookStores::loadNotes(kBook));
    QStringList marked;
    for (const HighlightNote& n : notes.value_or(QList<HighlightNote>()))
        marked << n.anchorId + (n.hasHighlight() ? QStringLiteral(" highlighted") : QString()) +
                      (n.note.isEmpty() ? QString() : QStringLiteral(" note \"%1\"").arg(n.note));
    say(QStringLiteral("  highlights and notes (%1): %2")
            .arg(EbookStores::highlightsKey(), marked.isEmpty() ? QStringLiteral("none") : marked.join(u',')));
    const auto marks = runTask(EbookStores::loadBookmarks(kBook));
    QStringList titles;
    for (const Bookmark& b : marks.value_or(QList<Bookmark>()))
        titles << b.anchorId + QStringLiteral(" \"") + b.title + QLatin1Char('"');
    say(QStringLiteral("  bookmarks: ") + (titles.isEmpty() ? QStringLiteral("none") : titles.join(u',')));
    const auto place = runTask(EbookStores::loadPlace(kBook));
    say(QStringLiteral("  place: ") + (place && *place ? QStringLiteral("%1 (written %2, accepted %3)")
                                                             .arg((*place)->anchorId)
                                                             .arg((*place)->writtenAtMs)
                                                             .arg((*place)->acceptedAtMs)
                                                       : QStringLiteral("none")));
    const auto config = runTask(EbookStores::loadConfig());
    if (config)
        say(QStringLiteral("  settings: font %1, theme %2").arg(config->fontSize).arg(config->theme));
}

// The reader headless on an area of the size; waits for its pages and the server's place.
std::unique_ptr<EbookReaderState> openReader(QSizeF area)
{
    auto reader = std::make_unique<EbookReaderState>();
    reader->setBookId(kBook);
    int checks = 0;
    QObject::connect(reader.get(), &EbookReaderState::serverPlaceChecked, [&checks] { ++checks; });
    QObject::connect(reader.get(), &EbookReaderState::toastRequested,
                     [](const QString& text) { say(QStringLiteral("  toast: ") + text); });
    reader->layoutArea(area.width(), area.height());
    runVoidTask(reader->open(nullptr));
    waitUntil([&] { return checks > 0 && !reader->paginating() && reader->pageCount() > 0; });
    QObject::disconnect(reader.get(), &EbookReaderState::serverPlaceChecked, nullptr, nullptr);
    say(QStringLiteral("  reader at %1 x %2: %3, page %4 (%5)")
            .arg(area.width())
            .arg(area.height())
            .arg(reader->body(), reader->counterText(), reader->currentAnchor()));
    return reader;
}

void closeReader(std::unique_ptr<EbookReaderState> reader)
{
    reader.reset();
    // The closing writes (the place here and on the server) end.
    waitUntil([] { return EbookReaderState::writesRunning() == 0; });
}

void firstVisit()
{
    const auto books = runTask(EbookApi::instance().fetchBooks());
    say(QStringLiteral("books: %1").arg(books ? books->size() : -1));
    for (const Book& b : books.value_or(QList<Book>()))
        say(QStringLiteral("  %1 \"%2\" by %3, %4, rating %5, cover %6")
                .arg(b.id)
                .arg(b.title, b.author, b.category)
                .arg(b.rating)
                .arg(EbookApi::coverUrl(b.coverPath)));
    const auto chapter = runTask(EbookApi::instance().fetchChapter(kBook));
    if (!chapter) {
        say(QStringLiteral("chapter: FAILED"));
        return;
    }
    say(QStringLiteral("chapter of book %1: %2 blocks").arg(kBook).arg(chapter->blocks.size()));
    // The phone's reading area (390 x 700) and the desktop reader pane of the walk-through window.
    for (const QSizeF size : {QSizeF(390, 700), QSizeF(780, 793)}) {
        const QList<EbookPageData> pages = EbookPaginator::paginate(chapter->blocks, LayoutConfig(), size);
        QStringList heads;
        for (qsizetype i = 0; i < pages.size() && i < 6; ++i)
            heads << QString::number(pages.at(i).blocks.size()) + QLatin1Char('@') +
                         pages.at(i).blocks.first().anchorId;
        say(QStringLiteral("  paginated at %1 x %2: %3 pages; first pages (blocks@anchor): %4")
                .arg(size.width())
                .arg(size.height())
                .arg(pages.size())
                .arg(heads.join(QStringLiteral(" "))));
    }

    say(QStringLiteral("--- alice reads at the phone size, highlights a paragraph and bookmarks the page ---"));
    auto reader = openReader(QSizeF(390, 700));
    reader->goToPage(3);
    reader->longPress(1);
    const QString highlighted = reader->pages().at(3).blocks.at(1).anchorId;
    reader->tools()->choose(1); // Highlight
    waitUntil([&] { return reader->noteOf(highlighted).has_value(); });
    const qsizetype marks = reader->bookmarks().size();
    reader->tools()->openBookmarks();
    reader->tools()->choose(0); // Add the current page
    waitUntil([&] { return reader->bookmarks().size() > marks; });
    say(QStringLiteral("  highlighted %1, bookmarked %2 on page %3")
            .arg(highlighted, reader->bookmarks().first().anchorId, reader->counterText()));
    closeReader(std::move(reader));
    printKept(QStringLiteral("after reading"));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    const QString host = parseWalkthroughClient(args, app);
    if (host.isEmpty())
        return 1;
    FakePlugins plugins;
    const QString prefs = args.value(QStringLiteral("prefs"));
    const QString data = args.value(QStringLiteral("data"));
    if (!signInChatMember(prefs, data, host, kWalkthroughAlice))
        return 1;
    say(QStringLiteral("=== as %1 against %2").arg(AppPrefs::username(), host));
    printKept(QStringLiteral("from the client"));
    firstVisit();

    say(QStringLiteral("=== alice logs out"));
    runVoidTask(AppPrefs::logout());
    printKept(QStringLiteral("after the log-out"));

    say(QStringLiteral("=== alice logs in again"));
    signInChatMember(prefs, data, host, kWalkthroughAlice);
    printKept(QStringLiteral("after the log-in"));
    auto reader = openReader(QSizeF(780, 793));
    // The server's bookmarks arrive beside its place.
    waitUntil([&] { return !reader->bookmarks().isEmpty(); }, 3000);
    say(QStringLiteral("  bookmarks after the server's: %1").arg(reader->bookmarks().size()));
    closeReader(std::move(reader));
    printKept(QStringLiteral("after reopening the book"));

    say(QStringLiteral("=== another member, \"li lei+1\", on this machine"));
    runVoidTask(AppPrefs::logout());
    signInChatMember(
        prefs, data, host,
        {QStringLiteral("li lei+1"), QStringLiteral("5550109"), QStringLiteral("li-pw"), QStringLiteral("Li")});
    say(QStringLiteral("  encoded user name: ") + EbookApi::encodedUser());
    const auto progress = runTask(EbookApi::instance().fetchProgress(kBook));
    say(QStringLiteral("  server place: %1").arg(progress ? progress->anchorId : QStringLiteral("FAILED")));
    printKept(QStringLiteral("for li lei+1"));

    say(QStringLiteral("=== alice again, as the client left her"));
    runVoidTask(AppPrefs::logout());
    signInChatMember(prefs, data, host, kWalkthroughAlice);
    printKept(QStringLiteral("for alice"));
    shutdownDatabases();
    return 0;
}
