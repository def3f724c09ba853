#pragma once

#include <QQuickItem>

#include <qcoro/qcorotask.h>

// The gate both ebook pages pass before they load anything: only members with the right to read books get in.
class EbookAccess {
public:
    // True when the member may read books. Otherwise, while the page of context is still shown, the member is told
    // (toast) and the page closed when its navigator can go back; false. A check that cannot be decided counts as
    // no right.
    static QCoro::Task<bool> ensure(QQuickItem* context);

private:
    EbookAccess() = delete;
};
