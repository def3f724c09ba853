#pragma once

#include "features/ebook/ebook_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

#include <qcoro/qcorotask.h>

// The book list page: after its first frame it passes the reading gate and then loads the list without waiting;
// a pull-down loads it again with the refresh indicator until the load ends.
class EbookListPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(EbookController* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    explicit EbookListPageState(QObject* parent = nullptr);

    EbookController* controller() const { return m_controller; }
    void setController(EbookController* controller);
    bool refreshing() const { return m_refreshing; }

    // The end of the page's first frame.
    Q_INVOKABLE void firstFrame(QQuickItem* page);
    QCoro::Task<> open(QQuickItem* page);
    // The pull-down.
    Q_INVOKABLE void refresh();
    QCoro::Task<> reload();

signals:
    void controllerChanged();
    void refreshingChanged();

private:
    void setRefreshing(bool refreshing);

    QPointer<EbookController> m_controller;
    bool m_refreshing = false;
};
