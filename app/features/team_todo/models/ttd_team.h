#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

#include <nlohmann/json.hpp>

// One team of todo items as the server, the caches and the pushes carry it. Immutable: changes make new records.
struct TTDTeam {
    qint64 id = 0;     // the server's row number; carried
    qint64 teamId = 0; // 0 until the server created the team
    QString teamName;
    QString username; // whose copy this is
    QString createUser;
    QString shareUser;  // user names joined by ","
    QString shareGroup; // room names joined by ","
    QString editUser;
    qint64 flag = 0;   // change code sent to the server: 1 new, 2 renamed, 3 deleted, 21 users, 22 rooms
    qint64 read = -1;  // 1 read
    qint64 state = -1; // 0 normal, 3 deleted
    qint64 token = 0;  // epoch ms at which this client made the record
    qint64 createTime = 0;
    qint64 editTime = 0;
    qint64 refreshTime = 0; // carried

    struct Changes {
        std::optional<qint64> state;
        std::optional<QString> username;
    };

    // Integers leniently (read and state fall back to -1); a text field holding another kind throws.
    static TTDTeam fromJson(const nlohmann::ordered_json& map);
    // The fifteen keys in field order; integers as numbers.
    nlohmann::ordered_json toJson() const;

    TTDTeam copyWith(const Changes& changes) const;
    // Shared with a room, or with anyone besides the first entry of shareUser.
    bool isShared() const;
    // Whether username is one of the pieces of shareUser split at ",".
    bool sharesWithUser(const QString& username) const;

    bool operator==(const TTDTeam&) const = default;
};

Q_DECLARE_METATYPE(TTDTeam)
