#pragma once

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"

#include <qcoro/qcorotask.h>

// Awaits a page's change through the controller: a failure shows the save-failed toast with the error's text on
// the page (its toastRequested signal); nothing happens once the page is gone. The caller builds the change's task
// in a local first: GCC 12 mishandles temporaries built inside a co_await.
template <typename Page, typename T>
QCoro::Task<> changeWithToast(Page* page, QCoro::Task<T> change)
{
    try {
        co_await guarded(page, std::move(change));
    } catch (const OwnerGone&) {
        co_return;
    } catch (...) {
        emit page->toastRequested(AppStrings::saveFail(errorText(std::current_exception())));
    }
}
