#pragma once

#include <QMetaType>
#include <QString>

#include <nlohmann/json.hpp>

// One stored set of the six importance percentages of the happiness test, texts exactly as the server sends them.
struct HappyBaseItem {
    qint64 id = 0;
    qint64 hbId = 0; // the server's id
    QString username;
    QString person;
    QString family;
    QString friend_;
    QString help;
    QString money;
    QString hobby;
    QString createTime;
    QString editTime;
    qint64 flag = 0;

    // Integers leniently; a text field holding another kind throws FieldTypeError.
    static HappyBaseItem fromJson(const nlohmann::ordered_json& map);
    // The twelve keys in field order; integers as numbers.
    nlohmann::ordered_json toJson() const;

    bool operator==(const HappyBaseItem&) const = default;
};

Q_DECLARE_METATYPE(HappyBaseItem)
