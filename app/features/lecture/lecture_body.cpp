/*
 * Reads message bodies part by part; the two readers split the text alike but settle a repeated
 * key in opposite ways.
 */
#include "features/lecture/lecture_body.h"

#include <QStringList>

namespace {

const QString kPairSeparator = QStringLiteral("∯");
const QString kKeySeparator = QStringLiteral("≫");

} // namespace

QHash<QString, QString> readMsgBody(const QString& body)
{
    QHash<QString, QString> out;
    for (const QStringView part : QStringView(body).split(kPairSeparator)) {
        const qsizetype at = part.indexOf(kKeySeparator);
        // -1 means no separator and 0 an empty key: "a≫1≫2∯b" gives only "a", with the value
        // "1≫2".
        if (at <= 0)
            continue;
        out.insert(part.left(at).trimmed().toString(), part.mid(at + kKeySeparator.size()).toString());
    }
    return out;
}

qint64 lectureLimitTimeFromMsg(const QString& body)
{
    for (const QStringView part : QStringView(body).split(kPairSeparator)) {
        const qsizetype at = part.indexOf(kKeySeparator);
        if (at <= 0 || part.left(at).trimmed() != QLatin1String("limit_time"))
            continue;
        bool ok = false;
        const qint64 limit = part.mid(at + kKeySeparator.size()).trimmed().toLongLong(&ok);
        // The first limit_time decides alone: after "limit_time≫x" a later number is not looked
        // at.
        return ok ? limit : 0;
    }
    return 0;
}
