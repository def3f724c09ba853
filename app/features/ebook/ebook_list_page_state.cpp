/*
 * Starts the two loads of the book list page, the opening one behind the reading gate and the
 * pull-down one without it; both end in the controller's loadBooks.
 */
#include "features/ebook/ebook_list_page_state.h"

#include "core/utils/async.h"
#include "features/ebook/ebook_access.h"

EbookListPageState::EbookListPageState(QObject* parent)
    : QObject(parent)
{
}

void EbookListPageState::setController(EbookController* controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    emit controllerChanged();
}

void EbookListPageState::firstFrame(QQuickItem* page) { spawn(open(page), QStringLiteral("[Ebook] list")); }

QCoro::Task<> EbookListPageState::open(QQuickItem* page)
{
    auto gate = EbookAccess::ensure(page);
    // The controller is checked after the await because the QPointer may have become null while
    // the gate was open.
    if (!co_await guarded(this, std::move(gate)) || !m_controller)
        co_return;
    // The controller outlives the page; the load goes on when the page closes.
    spawn(m_controller->loadBooks(), QStringLiteral("[Ebook] books"));
}

void EbookListPageState::refresh() { spawn(reload(), QStringLiteral("[Ebook] books")); }

QCoro::Task<> EbookListPageState::reload()
{
    if (!m_controller)
        co_return;
    // loadBooks turns its own failures into an error text, so the indicator is also switched off
    // after a failed load.
    setRefreshing(true);
    auto load = m_controller->loadBooks();
    co_await guarded(this, std::move(load));
    setRefreshing(false);
}

void EbookListPageState::setRefreshing(bool refreshing)
{
    if (m_refreshing == refreshing)
        return;
    m_refreshing = refreshing;
    emit refreshingChanged();
}
