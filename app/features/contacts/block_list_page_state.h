#pragma once

#include "core/utils/clock.h"
#include "core/utils/timed_text.h"
#include "features/contacts/block_list_services.h"
#include "features/contacts/blocked_user_list_model.h"

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>

#include <qcoro/qcorotask.h>

// What the block list page shows and does: the blocked members as stored when the page opened (and again after
// each unblock made here), the unblock confirmation and the snack bar after it.
class BlockListPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(BlockedUserListModel* rows READ rows CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY emptyChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QString unblockText READ unblockText CONSTANT)
    Q_PROPERTY(QString confirmTitle READ confirmTitle CONSTANT)
    Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)
    Q_PROPERTY(QString okText READ okText CONSTANT)
    Q_PROPERTY(QString confirming READ confirming NOTIFY confirmingChanged)
    Q_PROPERTY(QString snackBarText READ snackBarText NOTIFY snackBarTextChanged)

public:
    static constexpr qint64 kSnackBarMs = 4000;

    // From QML: services from the app's wiring of the engine.
    explicit BlockListPageState(QObject* parent = nullptr);
    // Tests: services of their own; the list is read at once.
    BlockListPageState(BlockListServices services, QObject* parent = nullptr);

    BlockedUserListModel* rows() { return &m_rows; }
    bool empty() const { return m_rows.count() == 0; }
    QString title() const;
    QString emptyText() const;
    QString unblockText() const;
    QString confirmTitle() const;
    QString confirmText() const;
    QString cancelText() const;
    QString okText() const;
    // The user name whose unblock waits for the member's answer; empty when no dialog is open.
    QString confirming() const { return m_confirming; }
    QString snackBarText() const { return m_snackBar.text(); }

    // The pill of a row: asks for confirmation.
    Q_INVOKABLE void askUnblock(const QString& username);
    // The dialog's answer; closing it otherwise counts as no.
    Q_INVOKABLE void answerUnblock(bool yes);

    // Ends when the unblock has ended (tests).
    QCoro::Task<> unblock(QString username);

    void classBegin() override;
    void componentComplete() override {}

signals:
    void emptyChanged();
    void confirmingChanged();
    void snackBarTextChanged();

private:
    void start(BlockListServices services);
    void reload();
    void showSnackBar(const QString& text);

    BlockListServices m_services;
    BlockedUserListModel m_rows;
    QString m_confirming;
    TimedText m_snackBar;
};
