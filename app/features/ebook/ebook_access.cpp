/*
 * Asks whether the member may read books and, if not, shows a toast and leaves the page. The
 * answer arrives asynchronously, so the page is checked again before it is touched.
 */
#include "features/ebook/ebook_access.h"

#include "core/l10n/app_strings.h"
#include "core/errors/error_kind.h"
#include "core/widgets/app_toast.h"
#include "features/permission/check_permission.h"

#include <QDebug>
#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>

namespace {

// Goes by the class name, as Qt keeps the StackView class out of its public headers.
bool isPageStack(const QQuickItem* item) { return item->inherits("QQuickStackView"); }

// Pops the nearest page stack around item when it holds more than one page.
void closePage(QQuickItem* item)
{
    for (QQuickItem* parent = item->parentItem(); parent; parent = parent->parentItem()) {
        if (!isPageStack(parent))
            continue;
        QJSEngine* engine = qmlEngine(parent);
        // The walk ends at the nearest stack even when that one cannot go back; an outer stack is
        // left alone.
        if (!engine || parent->property("depth").toInt() <= 1)
            return;
        QJSValue stack = engine->newQObject(parent);
        stack.property(QStringLiteral("pop")).callWithInstance(stack);
        return;
    }
}

} // namespace

QCoro::Task<bool> EbookAccess::ensure(QQuickItem* context)
{
    // Turns null if the page is destroyed during the check, where a raw pointer would dangle.
    const QPointer<QQuickItem> page(context);
    bool allowed = false;
    try {
        allowed = co_await CheckPermission::checkCanReadBook();
    } catch (...) {
        qWarning().noquote() << QStringLiteral("[Ebook] read check failed: ") + errorKind(std::current_exception());
    }
    if (allowed)
        co_return true;
    // pop removes whatever page is on top, so a page already left must not trigger it.
    if (!page || !page->window() || !page->isVisible())
        co_return false;
    showAppToast(page, AppStrings::ebookNoPermission());
    closePage(page);
    co_return false;
}
