#pragma once

#include <QMetaType>
#include <QString>

#include <nlohmann/json.hpp>

// One happiness test result. Scores and indexes stay texts; the views read them as numbers where they draw them.
struct HappyValueItem {
    qint64 id = 0;
    qint64 hvId = 0; // the server's id
    QString username;
    QString person;
    QString family;
    QString friend_;
    QString help;
    QString money;
    QString hobby;
    QString value; // the happiness index, computed by the server
    QString meaning;
    QString efficiency;
    QString createTime;
    QString editTime; // epoch ms as digits; the dashboard labels come from it
    qint64 flag = 0;

    // Integers leniently; a text field holding another kind throws FieldTypeError.
    static HappyValueItem fromJson(const nlohmann::ordered_json& map);
    // The fifteen keys in field order; integers as numbers.
    nlohmann::ordered_json toJson() const;

    bool operator==(const HappyValueItem&) const = default;
};

Q_DECLARE_METATYPE(HappyValueItem)
