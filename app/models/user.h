#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

#include <nlohmann/json.hpp>

// A member's public record. The same keys name the JSON members and the columns of the `user` table, so a server
// map, a table row and the stored USER_JSON text are all read by fromDb.
struct User {
    Q_GADGET
    Q_PROPERTY(QString username MEMBER username)
    Q_PROPERTY(QString nickname MEMBER nickname)
    Q_PROPERTY(QString mobile MEMBER mobile)
    Q_PROPERTY(qint64 sex MEMBER sex)
    Q_PROPERTY(QString born MEMBER born)
    Q_PROPERTY(qint64 marital MEMBER marital)
    Q_PROPERTY(QString avatar MEMBER avatar)
    Q_PROPERTY(qint64 locked MEMBER locked)
    Q_PROPERTY(qint64 roleid MEMBER roleid)
    Q_PROPERTY(qint64 score MEMBER score)
    Q_PROPERTY(qint64 level MEMBER level)
    Q_PROPERTY(qint64 plate MEMBER plate)
    Q_PROPERTY(QString email MEMBER email)
    Q_PROPERTY(QString createTime MEMBER createTime)
    Q_PROPERTY(QString editTime MEMBER editTime)

public:
    QString username;
    QString nickname;
    QString mobile;
    qint64 sex = 0;
    QString born;
    qint64 marital = 0;
    QString avatar;
    qint64 locked = 0;
    qint64 roleid = 0;
    qint64 score = 0;
    qint64 level = 0;
    qint64 plate = 0;
    QString email;
    QString createTime;
    QString editTime;

    // Lenient: a missing or null key gives "" or 0; numbers may come as texts and texts as numbers.
    static User fromDb(const QVariantMap& row);
    static User fromJson(const nlohmann::ordered_json& map);
    static User fromJson(const QVariantMap& map) { return fromDb(map); }

    // The fifteen keys in record order; integers as numbers.
    nlohmann::ordered_json toJson() const;
    // The fifteen columns of `user` (without update_time).
    QVariantMap toDb() const;

    User copyWith(std::optional<QString> newAvatar, std::optional<qint64> newScore) const;

    // The integer reading of both member records: numbers cut toward zero; texts read as integers (numFrom);
    // what does not parse (a decimal point, letters, empty), a flag, null and absent give 0.
    static qint64 toInt(const QVariant& value);
    // The text reading: "" for absent or null; numbers as their decimal text.
    static QString toText(const QVariant& value);
    // A JSON object as a flat QVariantMap with the same readings (nested values become their JSON text).
    static QVariantMap mapOf(const nlohmann::ordered_json& map);

    bool operator==(const User&) const = default;
};

Q_DECLARE_METATYPE(User)
