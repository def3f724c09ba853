#pragma once

#include <QString>
#include <QVariant>

#include <array>

#include <nlohmann/json.hpp>

// A member's permission record: twenty-six switches (on only when exactly 1) and three texts. The keys name both
// the JSON members of the server and the columns of the `user_perm` table, in the order of keys().
struct UserPerm {
    QString username;
    qint64 closeAll = 0;
    qint64 closeInfo = 0;
    qint64 closeHappy = 0;
    qint64 closeAllAbo = 0;
    qint64 closeGoal = 0;
    qint64 closeStoryNote = 0;
    qint64 closeStrategy = 0;
    qint64 closeAbo12 = 0;
    qint64 closeResult = 0;
    qint64 closeTodo = 0;
    qint64 closeWisdom = 0;
    qint64 canChangeOtherAbo = 0;
    qint64 closeStory = 0;
    qint64 singleChat = 0;
    qint64 sendVideo = 0;
    qint64 sendLecture = 0;
    qint64 canSave = 0;
    qint64 canDel = 0;
    qint64 canAddTtd = 0;
    qint64 canRenameTtd = 0;
    qint64 canDelTtd = 0;
    qint64 canShareUserTtd = 0;
    qint64 canShareGroupTtd = 0;
    qint64 canSeeAllLocation = 0;
    qint64 canChangeServer = 0;
    qint64 canReadBook = 0;
    QString canSeeUserLocation;
    QString seeUser;
    QString seeRoom;

    static constexpr int kSwitchCount = 26;
    struct Switch {
        const char* key;
        qint64 UserPerm::*field;
    };
    struct Text {
        const char* key;
        QString UserPerm::*field;
    };
    // The switches from close_all to can_read_book, then the three texts, in column order.
    static const std::array<Switch, kSwitchCount>& switches();
    static const std::array<Text, 3>& texts();

    // Both read the thirty keys the same lenient way as User (the switches through User::toInt).
    static UserPerm fromDb(const QVariantMap& row);
    static UserPerm fromJson(const nlohmann::ordered_json& map);

    QVariantMap toDb() const;
    nlohmann::ordered_json toJson() const;

    bool operator==(const UserPerm&) const = default;
};
