#pragma once

#include "features/ebook/ebook_api.h"
#include "features/ebook/ebook_palette.h"
#include "features/ebook/ebook_reader_tools.h"
#include "features/ebook/ebook_stores.h"
#include "features/ebook/models/bookmark.h"
#include "features/ebook/models/chapter.h"
#include "features/ebook/models/ebook_page_data.h"
#include "features/ebook/models/highlight_note.h"
#include "features/ebook/models/layout_config.h"
#include "features/ebook/models/reader_position.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSizeF>
#include <QVariantList>

#include <optional>

#include <qcoro/qcorotask.h>

// One open book: loads it as one chapter, lays it out into pages for the reading area, turns pages on taps, drags,
// keys and volume keys, switches font size and theme, and keeps the place locally and on the server. The tools
// (menu, marks, notes, search, contents) work through the navigation operations here.
//
// Pagination runs on a worker for the newest area size and settings: changes that arrive meanwhile coalesce into
// one more run, and the shown page stays until the new pages arrive.
//
// Places: the server's place replaces the local one unless the local one was written after the server last
// accepted a place of this book (read offline), or the member turned pages before the server answered; that one
// stays and reaches the server with the next progress write. A pending place (stored, the server's) holds only until
// the member moves.
class EbookReaderState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 bookId READ bookId WRITE setBookId NOTIFY titleChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    // The title bar: the book's title, or "Reader" when it has none.
    Q_PROPERTY(QString titleText READ titleText NOTIFY titleChanged)
    // "loading", "error", "empty" or "page".
    Q_PROPERTY(QString body READ body NOTIFY bodyChanged)
    Q_PROPERTY(QString error READ error NOTIFY bodyChanged)
    Q_PROPERTY(int pageIndex READ pageIndex NOTIFY pageChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageChanged)
    // "3/120" while there are pages, else empty.
    Q_PROPERTY(QString counterText READ counterText NOTIFY pageChanged)
    // The shown page's blocks, ready to draw: kind ("text" or "image"), index (on the page), text, textStyle,
    // color, highlighted, lineFrom, lineCount (-1: to the end), imageUrl, caption.
    Q_PROPERTY(QVariantList pageBlocks READ pageBlocks NOTIFY pageChanged)
    Q_PROPERTY(qreal fontSize READ fontSize NOTIFY configChanged)
    Q_PROPERTY(QString theme READ theme NOTIFY configChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY configChanged)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY configChanged)
    Q_PROPERTY(QColor secondaryColor READ secondaryColor NOTIFY configChanged)
    Q_PROPERTY(QColor highlightColor READ highlightColor NOTIFY configChanged)
    Q_PROPERTY(EbookReaderTools* tools READ tools CONSTANT)

public:
    static constexpr double kFontStep = 2;

    explicit EbookReaderState(QObject* parent = nullptr);
    ~EbookReaderState() override;

    qint64 bookId() const { return m_bookId; }
    void setBookId(qint64 bookId);
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString titleText() const;
    QString body() const;
    QString error() const { return m_error; }
    bool loading() const { return m_loading; }
    int pageIndex() const { return m_pageIndex; }
    int pageCount() const { return int(m_pages.size()); }
    QString counterText() const;
    QVariantList pageBlocks() const;
    qreal fontSize() const { return m_config.fontSize; }
    QString theme() const { return m_config.theme; }
    QColor backgroundColor() const { return m_palette.background; }
    QColor textColor() const { return m_palette.text; }
    QColor secondaryColor() const { return m_palette.secondary; }
    QColor highlightColor() const { return m_palette.highlight; }
    EbookReaderTools* tools() const { return m_tools; }

    const std::optional<Chapter>& chapter() const { return m_chapter; }
    const QList<EbookPageData>& pages() const { return m_pages; }
    const LayoutConfig& config() const { return m_config; }
    const QList<Bookmark>& bookmarks() const { return m_bookmarks; }
    const QList<HighlightNote>& notes() const { return m_notes; }
    // The record of a block, from the notes by anchor.
    std::optional<HighlightNote> noteOf(const QString& anchorId) const;
    bool closed() const { return m_closed; }
    bool paginating() const { return m_paginating || m_relayoutQueued; }

    // The page opened: follows the app's state and the volume keys, then runs the opening sequence (the gate with
    // page as context, the local data, the chapter, then the server's place and bookmarks side by side).
    Q_INVOKABLE void start(QQuickItem* page);
    QCoro::Task<> open(QQuickItem* page);
    // The "Retry" button.
    Q_INVOKABLE void retry();
    QCoro::Task<> loadChapter();
    // The reading area's size, on every layout.
    Q_INVOKABLE void layoutArea(qreal width, qreal height);
    // The page closed: nothing changes afterwards; the place is written.
    Q_INVOKABLE void close();

    // Input on an area `width` wide.
    Q_INVOKABLE void tap(qreal x, qreal width);
    Q_INVOKABLE void dragStarted();
    Q_INVOKABLE void dragMoved(qreal dx);
    Q_INVOKABLE void dragEnded(qreal width);
    // A key press; true when it is one of the reader's (consumed), whether it turned a page or was a repeat.
    Q_INVOKABLE bool keyPressed(int key, bool autoRepeat);
    // A long press on a block of the shown page.
    Q_INVOKABLE void longPress(int indexOnPage);

    // Navigation, also for the tools.
    QString currentAnchor() const;
    ReaderPosition currentPosition() const;
    int pageForAnchor(const QString& anchor) const;
    Q_INVOKABLE void goToPage(int page);
    Q_INVOKABLE void nextPage() { goToPage(m_pageIndex + 1); }
    Q_INVOKABLE void prevPage() { goToPage(m_pageIndex - 1); }
    bool goToAnchor(const QString& anchor);
    void applyConfig(const LayoutConfig& config);
    void adjustFont(double delta);
    void cycleTheme();

    // Reloads from the stores after the tools changed them.
    QCoro::Task<> reloadNotes();
    QCoro::Task<> reloadBookmarks();

    // Progress written when the app goes inactive or is paused.
    void onApplicationStateChanged(Qt::ApplicationState state);
    void persistProgress();

    void toast(const QString& text) { emit toastRequested(text); }

    // Starts a store or server write of the reader without awaiting it; writesRunning counts those not yet ended
    // (the closing ones included), so tests and tools can let them end before the member's folder goes.
    static void spawnWrite(QCoro::Task<> write, const QString& tag);
    static int writesRunning();

signals:
    void titleChanged();
    void bodyChanged();
    void pageChanged();
    void configChanged();
    void marksChanged();
    void toastRequested(const QString& text);
    // The server's place was asked for and, where it applies, taken.
    void serverPlaceChecked();

private:
    void setNotes(QList<HighlightNote> notes);
    void setPageIndex(int index);
    void movedByMember();
    void relayout();
    QCoro::Task<> paginate();
    QCoro::Task<> fetchServerProgress();
    void applyServerPlace(const EbookProgress& progress);
    QCoro::Task<> fetchServerBookmarks();
    void listenToVolumeKeys(bool on);
    std::function<bool()> shown() const;

    EbookReaderTools* m_tools;
    qint64 m_bookId = 0;
    QString m_title;
    std::optional<Chapter> m_chapter;
    QList<EbookPageData> m_pages;
    int m_pageIndex = 0;
    LayoutConfig m_config;
    EbookPalette m_palette;
    QList<Bookmark> m_bookmarks;
    QList<HighlightNote> m_notes;
    QHash<QString, HighlightNote> m_notesByAnchor;
    std::optional<EbookPlace> m_localPlace;
    bool m_movedByMember = false; // a page turned or a jump since the opening
    bool m_loading = true;
    QString m_error;
    bool m_started = false;
    bool m_closed = false;
    QString m_pendingAnchor;
    std::optional<QSizeF> m_lastSize;
    QString m_layoutKey;
    QSizeF m_areaSize;
    bool m_paginating = false;
    bool m_relayoutQueued = false;
    quint64 m_chapterGeneration = 0;
    double m_dragDistance = 0;
    QMetaObject::Connection m_lifecycle;
};
