#pragma once

#include "features/ebook/models/book.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include <qcoro/qcorotask.h>

// The library's book list, kept for the whole run: the next opening of the list shows the last list at once. Not
// emptied at log-out; the next load replaces it.
class EbookController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by AppControllers")
    // One map per book, ready to draw: id, title, author, category (empty when blank), ratingText (one decimal,
    // empty unless above 0), coverUrl.
    Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // What the empty list says: the last failure, else "No books".
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

public:
    explicit EbookController(QObject* parent = nullptr);

    QList<Book> books() const { return m_books; }
    QString error() const { return m_error; }
    QVariantList cells() const;
    QString emptyText() const;

    // Asks the server for the list; never fails. A failure keeps the old list and sets the error text.
    QCoro::Task<> loadBooks();

    static QVariantMap cellOf(const Book& book);

signals:
    void changed();

private:
    QList<Book> m_books;
    QString m_error;
};
