/*
 * Converts user records between database rows, JSON and the User type. JSON input is first
 * flattened by mapOf into the same kind of map a database row gives, so fromDb is the single place
 * where fields are read. fromDb, toDb and toJson share one set of column names; a new field has to
 * be added to all of them, or it is lost on a round trip.
 */
#include "models/user.h"

#include "core/utils/lenient.h"

namespace {

QString textAt(const QVariantMap& row, const char* key) { return User::toText(row.value(QLatin1String(key))); }
qint64 intAt(const QVariantMap& row, const char* key) { return User::toInt(row.value(QLatin1String(key))); }

} // namespace

qint64 User::toInt(const QVariant& value)
{
    // A flag is not a number here: its text "true" does not parse.
    if (value.typeId() == QMetaType::Bool)
        return 0;
    return numFrom(value);
}

QString User::toText(const QVariant& value)
{
    // Missing columns and nulls both become empty text.
    if (!value.isValid() || value.isNull())
        return {};
    // Real numbers come out in their shortest exact form ("1.5", "12").
    return value.toString();
}

// Turns a JSON object into a row of plain values. Anything but an object gives an empty map.
QVariantMap User::mapOf(const nlohmann::ordered_json& map)
{
    QVariantMap out;
    if (!map.is_object())
        return out;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const nlohmann::ordered_json& v = it.value();
        // Stays invalid for a JSON null, whose key is still inserted. Flags stay bool, so toInt
        // reads them as 0, while arrays and objects are kept as their JSON text.
        QVariant value;
        if (v.is_string())
            value = QString::fromStdString(v.get<std::string>());
        else if (v.is_number_integer())
            value = qint64(v.get<std::int64_t>());
        else if (v.is_number_float())
            value = v.get<double>();
        else if (v.is_boolean())
            value = v.get<bool>();
        else if (!v.is_null())
            value = QString::fromStdString(v.dump());
        out.insert(QString::fromStdString(it.key()), value);
    }
    return out;
}

// Columns are looked up by name, so their order and any extra ones do not matter.
User User::fromDb(const QVariantMap& row)
{
    User u;
    u.username = textAt(row, "username");
    u.nickname = textAt(row, "nickname");
    u.mobile = textAt(row, "mobile");
    u.sex = intAt(row, "sex");
    u.born = textAt(row, "born");
    u.marital = intAt(row, "marital");
    u.avatar = textAt(row, "avatar");
    u.locked = intAt(row, "locked");
    u.roleid = intAt(row, "roleid");
    u.score = intAt(row, "score");
    u.level = intAt(row, "level");
    u.plate = intAt(row, "plate");
    u.email = textAt(row, "email");
    u.createTime = textAt(row, "create_time");
    u.editTime = textAt(row, "edit_time");
    return u;
}

User User::fromJson(const nlohmann::ordered_json& map) { return fromDb(mapOf(map)); }

nlohmann::ordered_json User::toJson() const
{
    // An ordered object keeps the order of these assignments in its output.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["username"] = username.toStdString();
    j["nickname"] = nickname.toStdString();
    j["mobile"] = mobile.toStdString();
    j["sex"] = sex;
    j["born"] = born.toStdString();
    j["marital"] = marital;
    j["avatar"] = avatar.toStdString();
    j["locked"] = locked;
    j["roleid"] = roleid;
    j["score"] = score;
    j["level"] = level;
    j["plate"] = plate;
    j["email"] = email.toStdString();
    j["create_time"] = createTime.toStdString();
    j["edit_time"] = editTime.toStdString();
    return j;
}

QVariantMap User::toDb() const
{
    return {{"username", username}, {"nickname", nickname},
            {"mobile", mobile},     {"sex", sex},
            {"born", born},         {"marital", marital},
            {"avatar", avatar},     {"locked", locked},
            {"roleid", roleid},     {"score", score},
            {"level", level},       {"plate", plate},
            {"email", email},       {"create_time", createTime},
            {"edit_time", editTime}};
}

// Changes only what is passed: nullopt keeps the old value, while an empty string clears the
// avatar and 0 sets the score to zero.
User User::copyWith(std::optional<QString> newAvatar, std::optional<qint64> newScore) const
{
    User copy = *this;
    if (newAvatar)
        copy.avatar = *newAvatar;
    if (newScore)
        copy.score = *newScore;
    return copy;
}
