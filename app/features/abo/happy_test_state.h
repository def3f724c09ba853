#pragma once

#include "features/abo/abo_page_services.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

#include <qcoro/qcorotask.h>

// The three steps of the happiness test: meaning and efficiency, the six plates' importance (kept as the member's
// happy base), and today's six scores, sent together; the server computes the index. The six dimensions are always
// person, family, friend, money, help, hobby. Toasts and closing leave through signals. UI thread.
class HappyTestState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(QString title READ title NOTIFY stepChanged)
    Q_PROPERTY(double meaning READ meaning WRITE setMeaning NOTIFY valuesChanged)
    Q_PROPERTY(double efficiency READ efficiency WRITE setEfficiency NOTIFY valuesChanged)
    Q_PROPERTY(QStringList importance READ importance NOTIFY importanceChanged)
    Q_PROPERTY(QList<double> scores READ scores NOTIFY valuesChanged)
    Q_PROPERTY(int total READ total NOTIFY importanceChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QString resultText READ resultText NOTIFY resultTextChanged)
    // Set by an opener that is gone by the time the test closes (the plate list replaced by the test).
    Q_PROPERTY(bool reloadDashboardOnClose MEMBER m_reloadDashboardOnClose NOTIFY reloadDashboardOnCloseChanged)
    Q_PROPERTY(QStringList importanceQuestions READ importanceQuestions CONSTANT)
    Q_PROPERTY(QStringList scoreQuestions READ scoreQuestions CONSTANT)

public:
    static constexpr int kDimensions = 6;
    static const std::array<const char*, kDimensions> kKeys;

    // From QML: services from the app's wiring of the engine.
    explicit HappyTestState(QObject* parent = nullptr);
    // Tests: services of their own; the stored base is read and the server base asked at once.
    HappyTestState(AboPageServices services, QObject* parent = nullptr);

    int step() const { return m_step; }
    QString title() const;
    double meaning() const { return m_meaning; }
    void setMeaning(double value);
    double efficiency() const { return m_efficiency; }
    void setEfficiency(double value);
    QStringList importance() const { return m_importance; }
    QList<double> scores() const { return m_scores; }
    int total() const;
    bool saving() const { return m_saving; }
    QString resultText() const { return m_resultText; }
    QStringList importanceQuestions() const;
    QStringList scoreQuestions() const;

    // A field's text as typed: the total follows and the happy base is stored at once.
    Q_INVOKABLE void setImportance(int index, const QString& text);
    Q_INVOKABLE void setScore(int index, double value);
    Q_INVOKABLE void next();
    Q_INVOKABLE void prev();
    // The platform's back: true when the page may close (step 0); else it goes back a step.
    Q_INVOKABLE bool backRequested();
    Q_INVOKABLE void submit();
    // The page closes (close button or back on step 0).
    Q_INVOKABLE void closing();

    // The steps behind the invokables, for tests.
    QCoro::Task<> runSubmit();
    QCoro::Task<> loadServerBaseIfNeeded();

    // A field's text as stored and sent: trimmed, "0" when empty.
    static QString valueOf(const QString& text);
    // A field's text read as a whole number (a sign allowed); none when it is not one.
    static std::optional<int> wholeNumberOf(const QString& text);

    void classBegin() override;
    void componentComplete() override {}

signals:
    void stepChanged();
    void valuesChanged();
    void importanceChanged();
    void savingChanged();
    void resultTextChanged();
    void reloadDashboardOnCloseChanged();
    void toastRequested(const QString& message);

private:
    void start(AboPageServices services);
    void setStep(int step);
    bool checkSixPlate();
    bool checkScores();
    void saveHappyBase();
    void loadHappyBase();
    bool hasLocalHappyBase() const;

    AboPageServices m_services;
    int m_step = 0;
    double m_meaning = 0;
    double m_efficiency = 0;
    QStringList m_importance = QStringList(kDimensions, QString());
    QList<double> m_scores = QList<double>(kDimensions, 0.0);
    bool m_saving = false;
    QString m_resultText;
    bool m_serverBaseTried = false;
    bool m_reloadDashboardOnClose = false;
};
