#pragma once

#include "features/ebook/models/block.h"
#include "features/ebook/models/highlight_note.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include <functional>

#include <qcoro/qcorotask.h>

class EbookReaderState;

// The reader's tools as one modal dialog at a time: the menu, a block's actions, the note editor, the notes and
// bookmarks lists, the search with its results and the contents. Every entry first closes its dialog, then acts
// through the reader's navigation; results are told in toasts.
class EbookReaderTools : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the reader's own")
    // "", "menu", "block", "note", "notes", "bookmarks", "search", "results" or "toc".
    Q_PROPERTY(QString dialog READ dialog NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY dialogChanged)
    // Maps of label and indent (0 unless a contents line).
    Q_PROPERTY(QVariantList entries READ entries NOTIFY dialogChanged)
    // The note editor's text when it opens.
    Q_PROPERTY(QString inputText READ inputText NOTIFY dialogChanged)
    // Counts the dialogs shown, so a view closing an old one cannot dismiss its successor.
    Q_PROPERTY(int serial READ serial NOTIFY dialogChanged)

public:
    static constexpr qsizetype kTitleLength = 30;
    static constexpr qsizetype kBlockTitleLength = 40;
    static constexpr qreal kIndentPerLevel = 16;

    explicit EbookReaderTools(EbookReaderState* reader);

    QString dialog() const { return m_dialog; }
    QString dialogTitle() const { return m_title; }
    QVariantList entries() const;
    QString inputText() const { return m_input; }
    int serial() const { return m_serial; }

    // A tap on entry index: the dialog closes, then the entry acts.
    Q_INVOKABLE void choose(int index);
    // The note editor's or the search's answer: ok with the field's text.
    Q_INVOKABLE void answer(bool ok, const QString& text);
    // Closed without a choice (a tap outside, Escape); serial: the dialog's, -1 for the one shown.
    Q_INVOKABLE void dismiss(int serial = -1);

    void openMenu();
    void openBlockActions(const Block& block);
    void openNotes();
    void openBookmarks();
    void openSearch();
    void openToc();

    // A record's line in the notes list: its tag, then the note or else the title, cut to 30.
    static QString noteLabel(const HighlightNote& note);

signals:
    void dialogChanged();

private:
    struct Entry {
        QString label;
        std::function<void()> action;
        qreal indent = 0;
    };

    void show(const QString& kind, const QString& title, QList<Entry> entries, const QString& input = {});
    void close();
    void jump(const QString& anchor, const QString& unlocated);

    QCoro::Task<> toggleHighlight(Block block);
    QCoro::Task<> editNote(Block block);
    QCoro::Task<> saveNote(Block block, QString text);
    QCoro::Task<> removeCurrentNote();
    QCoro::Task<> addBookmark();
    QCoro::Task<> removeCurrentBookmark();
    QCoro::Task<> loadToc();
    void search(const QString& query);

    EbookReaderState* m_reader;
    QString m_dialog;
    QString m_title;
    QList<Entry> m_entries;
    QString m_input;
    int m_serial = 0;
    std::function<void(QString)> m_onAnswer;
};
