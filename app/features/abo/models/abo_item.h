#pragma once

#include <QMetaType>
#include <QString>

#include <nlohmann/json.hpp>

// One note of an ABO plate.
struct AboItem {
    qint64 id = 0;     // local id: the creation time in epoch ms for a note made in the editor
    qint64 itemId = 0; // the server's id; 0 until stored
    qint64 number = 1;
    QString username; // whose plate holds the note
    QString content;
    QString createTime; // epoch ms as digits or a local ISO date-time
    QString editTime;
    qint64 state = 0; // 1 new, 2 changed in the editor, 0 once stored; never sent
    QString come;     // on Results: the plate a crossed-out note came from
    QString token;    // the client's save token (epoch ms as digits)
    QString author;

    // Integers leniently (number falls back to 1); a text field holding another kind throws FieldTypeError.
    static AboItem fromJson(const nlohmann::ordered_json& map);
    // The eleven keys in field order; integers as numbers.
    nlohmann::ordered_json toJson() const;

    bool operator==(const AboItem&) const = default;
};

Q_DECLARE_METATYPE(AboItem)
