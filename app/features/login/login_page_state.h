#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

// What the login page shows and decides: the fields, the agreement, the server host this login goes to, the
// notice banner, the server-switch prompt and the language sheet's rows. The view draws it and forwards the
// member's gestures; toasts and navigation leave through signals. UI thread only.
class LoginController;

class LoginPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // From the route; fixed once the page is built.
    Q_PROPERTY(bool otherLogin READ otherLogin WRITE setOtherLogin NOTIFY bannerChanged)
    Q_PROPERTY(bool locked READ locked WRITE setLocked NOTIFY bannerChanged)
    Q_PROPERTY(QString mobile READ mobile WRITE setMobile NOTIFY mobileChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool termsAgreed READ termsAgreed WRITE setTermsAgreed NOTIFY termsAgreedChanged)
    Q_PROPERTY(QString serverHost READ serverHost NOTIFY serverHostChanged)
    // Empty when no banner is shown.
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY bannerChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool switchPromptShown READ switchPromptShown NOTIFY switchPromptShownChanged)
    // {label, checked} per row: follow system, simplified Chinese, English.
    Q_PROPERTY(QVariantList languageRows READ languageRows NOTIFY languageRowsChanged)

public:
    // The page of the app's login controller (views); tests hand in their own.
    explicit LoginPageState(QObject* parent = nullptr);
    explicit LoginPageState(LoginController& controller, QObject* parent = nullptr);
    ~LoginPageState() override;

    bool otherLogin() const { return m_otherLogin; }
    void setOtherLogin(bool flag);
    bool locked() const { return m_routeLocked; }
    void setLocked(bool flag);
    QString mobile() const { return m_mobile; }
    void setMobile(const QString& text);
    QString password() const { return m_password; }
    void setPassword(const QString& text);
    bool termsAgreed() const { return m_termsAgreed; }
    void setTermsAgreed(bool agreed);
    QString serverHost() const { return m_serverHost; }
    QString bannerText() const;
    bool busy() const;
    bool switchPromptShown() const { return m_switchPromptShown; }
    QVariantList languageRows() const;

    // The page appeared: log, fill the mobile field, start the server choice.
    void start();

    // The login button or Enter in the password field.
    Q_INVOKABLE void login();
    // The server-switch prompt closed; yes to log in on the other server.
    Q_INVOKABLE void answerSwitchPrompt(bool switchServer);
    Q_INVOKABLE void chooseLanguage(int row);

    // The steps of the login and of the prompt's answer, for tests and the Q_INVOKABLEs above.
    QCoro::Task<> runLogin();
    QCoro::Task<> runSwitchAnswer(bool switchServer);
    // The server choice at start.
    QCoro::Task<> chooseServer();

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void mobileChanged();
    void passwordChanged();
    void termsAgreedChanged();
    void serverHostChanged();
    void bannerChanged();
    void busyChanged();
    void switchPromptShownChanged();
    void languageRowsChanged();
    void toastRequested(const QString& message);
    void navigationRequested(const QString& location);

private:
    void setServerHost(const QString& host);
    void setSwitchPromptShown(bool shown);

    bool m_otherLogin = false;
    bool m_routeLocked = false;
    QString m_mobile;
    QString m_password;
    bool m_termsAgreed = false;
    bool m_noticesDismissed = false;
    bool m_loginStarted = false;
    LoginController& m_controller;
    QString m_serverHost;
    bool m_switchPromptShown = false;
};
