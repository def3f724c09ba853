/*
 * Converts a lecture to and from a key-value map and writes it as a chat-message body. Reading is
 * strict about kinds, through two helpers that accept a missing value but throw on a wrong one.
 */
#include "features/lecture/models/lecture_item.h"

namespace {

QString textOf(const QVariantMap& map, const char* key)
{
    const QVariant value = map.value(QLatin1String(key));
    if (!value.isValid() || value.isNull())
        return {};
    // QVariant would turn a number into text without complaint, so the kind is checked before
    // toString.
    if (value.typeId() != QMetaType::QString)
        throw LectureFieldError(QLatin1String(key));
    return value.toString();
}

qint64 integerOf(const QVariantMap& map, const char* key)
{
    const QVariant value = map.value(QLatin1String(key));
    if (!value.isValid() || value.isNull())
        return 0;
    // Only whole-number kinds pass: a double such as 5.0 or a text such as "5" throws, as
    // toLongLong would otherwise convert it silently.
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::Long:
        return value.toLongLong();
    default:
        throw LectureFieldError(QLatin1String(key));
    }
}

} // namespace

LectureFieldError::LectureFieldError(const QString& key)
    : std::runtime_error(QStringLiteral("type error: lecture field \"%1\" has the wrong kind").arg(key).toStdString())
{
}

QVariantMap LectureItem::toMap() const
{
    return {{QStringLiteral("video_id"), videoId},  {QStringLiteral("video_name"), videoName},
            {QStringLiteral("img_path"), imgPath},  {QStringLiteral("video_path"), videoPath},
            {QStringLiteral("duration"), duration}, {QStringLiteral("create_time"), createTime}};
}

// Keys other than these six are ignored; the first field of a wrong kind ends the read, and no
// partly filled item gets out.
LectureItem LectureItem::fromMap(const QVariantMap& map)
{
    LectureItem item;
    item.videoId = textOf(map, "video_id");
    item.videoName = textOf(map, "video_name");
    item.imgPath = textOf(map, "img_path");
    item.videoPath = textOf(map, "video_path");
    item.duration = textOf(map, "duration");
    item.createTime = integerOf(map, "create_time");
    return item;
}

// The keys and separators must match what readMsgBody and lectureLimitTimeFromMsg look for. A
// limit of 0 is written out as "limit_time≫0", not left out.
QString LectureItem::toMsgString(qint64 limitTime) const
{
    return QStringLiteral("video_name≫") + videoName + QStringLiteral("∯img_path≫") + imgPath +
           QStringLiteral("∯video_path≫") + videoPath + QStringLiteral("∯limit_time≫") + QString::number(limitTime) +
           QStringLiteral("∯duration≫") + duration;
}
