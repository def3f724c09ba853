#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

// The birth-date sheet's three wheels (year, month, day). Position 0 of each list is its placeholder (not chosen);
// the day list follows the chosen year and month by the Gregorian calendar.
class BirthdayWheelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList years READ years NOTIFY listsChanged)
    Q_PROPERTY(QStringList months READ months NOTIFY listsChanged)
    Q_PROPERTY(QStringList days READ days NOTIFY daysChanged)
    Q_PROPERTY(int yearIndex READ yearIndex NOTIFY positionsChanged)
    Q_PROPERTY(int monthIndex READ monthIndex NOTIFY positionsChanged)
    Q_PROPERTY(int dayIndex READ dayIndex NOTIFY positionsChanged)

public:
    explicit BirthdayWheelState(QObject* parent = nullptr);

    QStringList years() const { return m_years; }
    QStringList months() const { return m_months; }
    QStringList days() const { return m_days; }
    int yearIndex() const { return m_yearIdx; }
    int monthIndex() const { return m_monthIdx; }
    int dayIndex() const { return m_dayIdx; }

    // Opens on the stored date, or on 2000, 5, 4 for a position the date does not give.
    Q_INVOKABLE void start(const QString& born, const QStringList& months, const QStringList& years);
    Q_INVOKABLE void turnYear(int position);
    Q_INVOKABLE void turnMonth(int position);
    Q_INVOKABLE void turnDay(int position);
    // The chosen date as year-MM-DD; empty (with a toast) while a wheel stands on its placeholder.
    Q_INVOKABLE QString confirm();

    // "请选择", then 1 to the number of days of that month ("1" to "12"; a text that is no number counts as 2000
    // or January).
    static QStringList dayList(const QString& year, const QString& month);

signals:
    void listsChanged();
    void daysChanged();
    void positionsChanged();
    void toastRequested(const QString& message);

private:
    void followDays();

    QStringList m_years;
    QStringList m_months;
    QStringList m_days;
    int m_yearIdx = 0;
    int m_monthIdx = 0;
    int m_dayIdx = 0;
};
