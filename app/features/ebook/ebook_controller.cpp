/*
 * Keeps the last fetched book list and error text, and shapes each book into a map QML can draw.
 * loadBooks clears the error, fetches, then either replaces the list or sets the error, signalling
 * changed before and after so the bound properties are read again.
 */
#include "features/ebook/ebook_controller.h"

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "features/ebook/ebook_api.h"
#include "features/ebook/ebook_error_text.h"

EbookController::EbookController(QObject* parent)
    : QObject(parent)
{
}

QVariantMap EbookController::cellOf(const Book& book)
{
    return {{QStringLiteral("id"), book.id},
            {QStringLiteral("title"), book.title},
            {QStringLiteral("author"), book.author},
            {QStringLiteral("category"), book.category.trimmed().isEmpty() ? QString() : book.category},
            {QStringLiteral("ratingText"), book.rating > 0 ? QString::number(book.rating, 'f', 1) : QString()},
            {QStringLiteral("coverUrl"), EbookApi::coverUrl(book.coverPath)}};
}

QVariantList EbookController::cells() const
{
    QVariantList cells;
    cells.reserve(m_books.size());
    for (const Book& book : m_books)
        cells.push_back(cellOf(book));
    return cells;
}

QString EbookController::emptyText() const { return m_error.isEmpty() ? AppStrings::noBook() : m_error; }

QCoro::Task<> EbookController::loadBooks()
{
    m_error.clear();
    emit changed();
    try {
        auto fetch = EbookApi::instance().fetchBooks();
        // Assigned only once the fetch has succeeded, so a throw leaves the old books in place.
        m_books = co_await guarded(this, std::move(fetch));
    } catch (const OwnerGone&) {
        // The controller is gone here, so no member may be touched and no signal sent.
        co_return;
    } catch (...) {
        m_error = ebookErrorText(std::current_exception());
    }
    emit changed();
}
