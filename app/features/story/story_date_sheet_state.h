#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// The date of the search's date sheet: year, month and day as the three wheels select them, starting on today.
// A new year or month recomputes the month's days and keeps the day within them.
class StoryDateSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int year READ year WRITE setYear NOTIFY dateChanged)
    Q_PROPERTY(int month READ month WRITE setMonth NOTIFY dateChanged)
    Q_PROPERTY(int day READ day WRITE setDay NOTIFY dateChanged)
    Q_PROPERTY(int dayCount READ dayCount NOTIFY dateChanged)
    Q_PROPERTY(QString result READ result NOTIFY dateChanged)

public:
    static constexpr int kFirstYear = 1900;
    static constexpr int kLastYear = 2100;

    explicit StoryDateSheetState(QObject* parent = nullptr);

    int year() const { return m_year; }
    void setYear(int year);
    int month() const { return m_month; }
    void setMonth(int month);
    int day() const { return m_day; }
    void setDay(int day);
    int dayCount() const { return daysIn(m_year, m_month); }
    // The year, then the month and the day with two digits ("20240105").
    QString result() const;

    // The day before the first of the following month.
    static int daysIn(int year, int month);

signals:
    void dateChanged();

private:
    void keepDay();

    int m_year;
    int m_month;
    int m_day;
};
