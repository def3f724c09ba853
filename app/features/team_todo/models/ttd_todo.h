#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

#include <nlohmann/json.hpp>

// One todo item of a team as the server, the caches and the pushes carry it. Immutable: changes make new records.
struct TTDTodo {
    qint64 id = 0;     // the server's row number; carried
    qint64 todoId = 0; // 0 until the server created the todo
    qint64 teamId = 0;
    QString username; // whose copy this is
    QString createUser;
    QString content;     // may hold line feeds
    QString contentBack; // carried
    QString openUser;    // user names joined by ","; the first holds the todo open in the editor
    QString editUser;
    qint64 flag = 0;      // change code sent to the server: 1 new, 2 changed, 3 deleted, 0 none or done
    qint64 read = -1;     // 1 read
    bool checked = false; // carried
    qint64 state = -1;    // 0 normal, 1 done, 3 deleted
    qint64 token = 0;     // epoch ms at which this client made the record
    qint64 createTime = 0;
    qint64 editTime = 0;
    qint64 refreshTime = 0; // carried

    struct Changes {
        std::optional<qint64> read;
        std::optional<qint64> state;
        std::optional<QString> username;
    };

    // Integers leniently (read and state fall back to -1); `checked` only for the flag true; a text field holding
    // another kind throws.
    static TTDTodo fromJson(const nlohmann::ordered_json& map);
    // The seventeen keys in field order; integers as numbers, `checked` as a flag.
    nlohmann::ordered_json toJson() const;

    TTDTodo copyWith(const Changes& changes) const;
    // The content without tabs and carriage returns, up to its first line feed.
    QString firstLine() const;

    bool operator==(const TTDTodo&) const = default;
};

Q_DECLARE_METATYPE(TTDTodo)
