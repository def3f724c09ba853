#pragma once

#include "features/mine/profile_editor_services.h"
#include "features/story/models/user_info.h"
#include "models/user.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <qcoro/qcorotask.h>

// The profile editor: four fields of the member record and nineteen of the self-description, shown as labelled
// rows with option codes turned into names, changed one row at a time and saved locally and to the server.
// The view asks for a wheel, a dialog or a picker through the signals below and hands the answer back.
class EditUserInfoState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
    // [{key, label, value, tappable, section}]: two section headers (section true) and the 24 rows.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)

public:
    // From QML: services from the app's wiring of the engine.
    explicit EditUserInfoState(QObject* parent = nullptr);
    // Tests: services of their own.
    EditUserInfoState(ProfileEditorServices services, QObject* parent = nullptr);

    bool loading() const { return m_loading; }
    QString errorText() const { return m_error; }
    bool saving() const { return m_saving; }
    // Only after a successful load: blank records are never saved.
    bool canSave() const { return !m_loading && m_error.isEmpty() && m_loaded && !m_saving; }
    QVariantList rows() const;

    const User& user() const { return m_user; }
    const UserInfo& info() const { return m_info; }
    QString displayName(const QString& key) const { return m_names.value(key); }

    Q_INVOKABLE void start();
    // A tap on the row of that key: asks for its wheel, dialog or picker.
    Q_INVOKABLE void tap(const QString& key);
    Q_INVOKABLE void answerWheel(const QString& key, const QString& choice);
    Q_INVOKABLE void answerBirthday(const QString& born);
    // text: null or undefined when the dialog was cancelled.
    Q_INVOKABLE void answerText(const QString& key, const QVariant& text);
    Q_INVOKABLE void answerProfession(const QVariant& answer);
    Q_INVOKABLE void save();

    QCoro::Task<> load();
    QCoro::Task<> runTap(QString key);
    QCoro::Task<> runWheelAnswer(QString key, QString choice);
    QCoro::Task<> runSave();

    void classBegin() override;
    void componentComplete() override {}

signals:
    void stateChanged();
    void rowsChanged();
    void toastRequested(const QString& message);
    void closeRequested(bool saved);
    void wheelRequested(const QString& key, const QString& title, const QStringList& options, int start);
    void birthdayRequested(const QString& born, const QStringList& months, const QStringList& years);
    void textRequested(const QString& key, const QString& title, const QString& initial);
    void professionRequested();

private:
    QCoro::Task<QString> nameOrPlaceholder(QString table, qint64 code);

    ProfileEditorServices m_services;
    User m_user;
    UserInfo m_info;
    QHash<QString, QString> m_names;
    QHash<QString, QStringList> m_options;
    bool m_loading = true;
    bool m_loaded = false;
    bool m_saving = false;
    QString m_error;
};
