#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The story time sheet: year (-5000..5000, negative before the common era, 0 a year of its own), month, day, hour,
// minute and second, started from a compact story time and answered as "yyyy-MM-dd HH:mm:ss" (the year may carry
// a "-"). The desktop form types the year into a field; the wheel form turns wheels and takes a typed year from a
// dialog. Wheel positions are item indexes: the year's is year + 5000.
class StoryTimePickerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString initial READ initial WRITE setInitial NOTIFY changed)
    // The desktop form checks its year field on OK; the wheel form has none.
    Q_PROPERTY(bool desktopForm READ desktopForm WRITE setDesktopForm NOTIFY changed)
    Q_PROPERTY(int year READ year NOTIFY changed)
    Q_PROPERTY(int month READ month NOTIFY changed)
    Q_PROPERTY(int day READ day NOTIFY changed)
    Q_PROPERTY(int hour READ hour NOTIFY changed)
    Q_PROPERTY(int minute READ minute NOTIFY changed)
    Q_PROPERTY(int second READ second NOTIFY changed)
    Q_PROPERTY(int yearIndex READ yearIndex NOTIFY changed)
    Q_PROPERTY(QStringList days READ days NOTIFY daysChanged)
    // What the desktop year field starts with.
    Q_PROPERTY(QString startYearText READ startYearText NOTIFY changed)
    Q_PROPERTY(QStringList monthLabels READ monthLabels CONSTANT)
    Q_PROPERTY(QStringList hourLabels READ hourLabels CONSTANT)
    Q_PROPERTY(QStringList minuteLabels READ minuteLabels CONSTANT)

public:
    static constexpr int kMinYear = -5000;
    static constexpr int kMaxYear = 5000;

    struct Parts {
        int year = 2000;
        int month = 1;
        int day = 1;
        int hour = 0;
        int minute = 0;
        int second = 0;
        bool operator==(const Parts&) const = default;
    };

    // What a year typed into the wheel form's dialog does.
    enum class DialogAnswer { NoChange, Refused, Accepted };
    struct DialogOutcome {
        DialogAnswer answer = DialogAnswer::NoChange;
        int year = 0;
    };

    explicit StoryTimePickerState(QObject* parent = nullptr);

    QString initial() const { return m_initial; }
    void setInitial(const QString& initial);
    bool desktopForm() const { return m_desktopForm; }
    void setDesktopForm(bool desktop);
    int year() const { return m_parts.year; }
    int month() const { return m_parts.month; }
    int day() const { return m_parts.day; }
    int hour() const { return m_parts.hour; }
    int minute() const { return m_parts.minute; }
    int second() const { return m_parts.second; }
    int yearIndex() const { return m_parts.year - kMinYear; }
    QStringList days() const { return m_days; }
    QString startYearText() const { return yearStr(m_startYear); }
    QString yearText() const { return m_yearText; }
    static QStringList monthLabels();
    static QStringList hourLabels();
    static QStringList minuteLabels();

    // Every part read from a compact story time, each unreadable one at its default, all clamped and the day
    // pulled back into its month.
    static Parts parseInitial(const QString& text);
    // 50 -> "0050", -50 -> "-0050".
    static QString yearStr(int year);
    // Years divisible by 4 and not by 100, or by 400, are leap years, before the era too (0, -4, -400).
    static int daysInMonth(int year, int month);
    // The year the desktop field's text sets, or none (no digits, above 5000); only the first 5 digits count.
    static std::optional<int> typedYear(const QString& text);
    static DialogOutcome dialogYear(const QString& text);
    static QString formatResult(const Parts& parts);

    // The wheels' item texts: the year's, and every other part's two digits.
    Q_INVOKABLE QString yearLabel(int year) const { return yearStr(year); }
    Q_INVOKABLE QString partLabel(int part) const;

    // Wheel positions, dropdown choices (the label's index) and the desktop year field.
    Q_INVOKABLE void setYearIndex(int index);
    Q_INVOKABLE void setMonthIndex(int index);
    Q_INVOKABLE void setDayIndex(int index);
    Q_INVOKABLE void setHour(int hour);
    Q_INVOKABLE void setMinute(int minute);
    Q_INVOKABLE void setSecond(int second);
    Q_INVOKABLE void typeYear(const QString& text);
    // The year dialog's answer (null when cancelled): a refused text toasts, a year in range is taken.
    Q_INVOKABLE void answerYearDialog(const QVariant& text);
    // The answer for OK, or "" with a toast when the desktop year field does not show the year it would give.
    Q_INVOKABLE QString confirm();

    Parts parts() const { return m_parts; }

signals:
    void changed();
    void daysChanged();
    void toastRequested(const QString& message);

private:
    void start();
    void setYear(int year);
    void setMonth(int month);
    void refreshDays();

    QString m_initial;
    bool m_desktopForm = false;
    Parts m_parts;
    int m_startYear = 2000;
    QStringList m_days;
    QString m_yearText;
};
