#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// A member's self-description: three section texts, a few free texts and option codes (0: not set).
struct UserInfo {
    QString username;
    QString intro;
    QString myGoal;
    QString supportMission;
    QString height;
    QString weight;
    qint64 shape = 0;
    qint64 disposition = 0;
    QString nowAddress;
    QString bornAddress;
    qint64 origin = 0;
    qint64 nation = 0;
    qint64 country = 0;
    qint64 city = 0;
    qint64 constellation = 0;
    qint64 profession = 0;
    qint64 education = 0;
    qint64 sport = 0;
    qint64 movie = 0;
    qint64 music = 0;
    qint64 isSmoke = 0;
    qint64 isDrink = 0;
    qint64 salary = 0;
    qint64 isChildren = 0;
    qint64 house = 0;
    qint64 car = 0;
    qint64 howMarital = 0;
    qint64 wantChildren = 0;
    qint64 houseword = 0;
    qint64 pet = 0;
    qint64 temper = 0;

    static const UserInfo& empty();
    static UserInfo fromJson(const nlohmann::ordered_json& map);
    // The 31 keys in their fixed order; texts as strings, codes as numbers.
    nlohmann::ordered_json toJson() const;
    UserInfo copyWith(const QString& intro, const QString& myGoal, const QString& supportMission) const;

    bool operator==(const UserInfo&) const = default;
};
