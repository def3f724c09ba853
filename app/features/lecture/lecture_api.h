#pragma once

#include "features/lecture/models/lecture_item.h"

#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>

#include <qcoro/qcorotask.h>

template <typename T>
class SharedJob;

// Raised by a sync whose account changed while the server answered: it wrote nothing.
struct LectureAccountChanged : std::runtime_error {
    LectureAccountChanged();
};

// The lecture library's sync with the server (`lecture` servlet). One sync at a time: a second call for the same
// account file joins the running one.
class LectureApi {
public:
    static LectureApi& instance();

    // Brings the store in step with the server and gives the stored list, newest first. The whole answer is read
    // before the store changes, and its deletions and additions are written in one transaction: a failed
    // request, an unreadable answer or a list field that is not a text raises and changes nothing. "result" "no"
    // empties the store; a result that is not true leaves it. Stops with LectureAccountChanged, writing nothing,
    // when another account signed in meanwhile.
    QCoro::Task<QList<LectureItem>> syncFromWeb();

private:
    LectureApi() = default;
    QCoro::Task<QList<LectureItem>> runSync(QString file);

    std::shared_ptr<SharedJob<QList<LectureItem>>> m_sync;
    QString m_syncFile;
};
