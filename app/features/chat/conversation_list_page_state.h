#pragma once

#include "features/chat/conversation_list_model.h"
#include "features/chat/conversation_list_services.h"

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>

#include <qcoro/qcorotask.h>

// The conversation list page: starts the chat and a contact sync on its first frame, follows the blocked list,
// shows the connection strip, opens a conversation and deletes one after the member confirmed.
class ConversationListPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(ConversationListModel* rows READ rows NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool statusShown READ statusShown NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString statusColor READ statusColor NOTIFY changed)
    Q_PROPERTY(QString statusBackground READ statusBackground NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString contactsTooltip READ contactsTooltip CONSTANT)
    Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyHint READ emptyHint CONSTANT)
    Q_PROPERTY(QString confirming READ confirming NOTIFY confirmingChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle CONSTANT)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY confirmingChanged)
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)
    Q_PROPERTY(QString deleteText READ deleteText CONSTANT)

public:
    explicit ConversationListPageState(QObject* parent = nullptr);
    ConversationListPageState(ConversationListServices services, QObject* parent = nullptr);

    ConversationListModel* rows() const;
    bool empty() const;
    bool statusShown() const;
    QString statusText() const;
    QString statusColor() const;
    // The state's colour at 8 % opacity.
    QString statusBackground() const;
    QString title() const;
    QString contactsTooltip() const;
    QString emptyTitle() const;
    QString emptyHint() const;
    QString confirming() const { return m_confirming; }
    QString confirmTitle() const;
    QString confirmText() const;
    QString cancelText() const;
    QString deleteText() const;

    // The route of a conversation's chat page; both parts survive any text.
    static QString chatRoute(const QString& chatName, const QString& title);

    // The end of the page's first frame: starts the chat, then the contact sync and the reload after it.
    Q_INVOKABLE void firstFrame();
    // A row's tap: marks it read; standalone the chat page is pushed, embedded the view hands the row on.
    Q_INVOKABLE void tap(const QString& chatName, const QString& title, bool embedded);
    // A row's long press asks; the dialog's answer decides (closing it otherwise counts as no).
    Q_INVOKABLE void askDelete(const QString& chatName, const QString& title);
    Q_INVOKABLE void answerDelete(bool yes);

    QCoro::Task<> startSequence();
    QCoro::Task<> deleteConversation(QString chatName);

    void classBegin() override;
    void componentComplete() override {}

signals:
    void changed();
    void confirmingChanged();
    void toast(const QString& text);

private:
    void start(ConversationListServices services);
    XmppConnectionState state() const;

    ConversationListServices m_services;
    QString m_confirming;
    QString m_confirmingTitle;
};
