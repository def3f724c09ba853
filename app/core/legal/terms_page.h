#pragma once

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The two legal pages: their fixed texts, and opening them over the page the member is on. The view is
// TermsPage.qml; QML reaches these as TermsPages.
class TermsPage : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TermsPages)
    QML_SINGLETON

public:
    enum class Kind { UserAgreement, PrivacyPolicy };
    Q_ENUM(Kind)

    static TermsPage& instance();
    static TermsPage* create(QQmlEngine*, QJSEngine*);

    // Push the page onto the navigation stack around context.
    Q_INVOKABLE static void showUserAgreement(QQuickItem* context);
    Q_INVOKABLE static void showPrivacyPolicy(QQuickItem* context);

    // The same in both languages.
    Q_INVOKABLE static QString titleOf(TermsPage::Kind kind);
    Q_INVOKABLE static QString bodyOf(TermsPage::Kind kind);

private:
    TermsPage() = default;
};
