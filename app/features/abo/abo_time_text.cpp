/*
 * Turns a stored time into display text by trying the strictest reading first: epoch milliseconds,
 * then, for the short label only, an ISO date-time, and finally cutting or adjusting the text by
 * position. Text too short for that last step is returned unchanged, so odd input is still shown.
 */
#include "features/abo/abo_time_text.h"

#include <QDateTime>

#include <algorithm>
#include <optional>

namespace {

// Dates further than this from the epoch cannot be shown; such texts fall through to the plain-text rules.
constexpr qint64 kMaxDateMs = 8'640'000'000'000'000;

// A local time of at least 13 digits read as epoch milliseconds.
std::optional<QDateTime> epochMsOf(const QString& text)
{
    if (text.size() < 13 || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    bool ok = false;
    const qint64 ms = text.toLongLong(&ok);
    // A failed conversion covers digit runs too long for 64 bits.
    if (!ok || ms > kMaxDateMs)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
}

bool isAllDigits(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

QString withFirstTAsBlank(QString text)
{
    const qsizetype at = text.indexOf(QLatin1Char('T'));
    if (at >= 0)
        text[at] = QLatin1Char(' ');
    return text;
}

QString mdhm(const QDateTime& time) { return time.toString(QStringLiteral("MM-dd HH:mm")); }

} // namespace

namespace AboTimeText {

QString timeLabel(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    if (const auto local = epochMsOf(stored))
        return mdhm(*local);
    // Long digit runs that epochMsOf() refused skip the ISO parser and go on to the plain-text
    // rules.
    if (!(isAllDigits(stored) && stored.size() >= 13)) {
        QString iso = stored;
        const qsizetype blank = iso.indexOf(QLatin1Char(' '));
        if (blank >= 0)
            iso[blank] = QLatin1Char('T');
        const QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
        // A text without a zone is shown as written, one with a zone or offset in UTC:
        // "2024-03-05T10:00:00+02:00" gives "03-05 08:00".
        if (parsed.isValid())
            return mdhm(parsed.timeSpec() == Qt::LocalTime ? parsed : parsed.toUTC());
    }
    if (stored.size() < 16)
        return stored;
    // Skips the five characters of "2024-" and takes the eleven of "03-05T10:00"; 5 + 11 is the 16
    // tested above.
    return withFirstTAsBlank(stored.mid(5, 11));
}

QString formatTime(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    if (const auto local = epochMsOf(stored)) {
        const QDate date = local->date();
        return QString::number(date.year()) + local->toString(QStringLiteral("/MM/dd HH:mm:ss"));
    }
    // 19 is the length of "2024-03-05T10:00:00". Anything after that, such as a fraction, is kept.
    if (stored.size() < 19)
        return stored;
    return withFirstTAsBlank(stored);
}

} // namespace AboTimeText
