#include "models/abo_plate.h"

#include <array>

AboPlate AboPlate::byKey(const QString& key)
{
    static const std::array<AboPlate, 7> plates = {{
        {QStringLiteral("Goal"), QStringLiteral("目标"), false},
        {QStringLiteral("Abo12"), QStringLiteral("ABO12"), true},
        {QStringLiteral("Results"), QStringLiteral("结果"), false},
        {QStringLiteral("Todo"), QStringLiteral("日记"), true},
        {QStringLiteral("Wisdom"), QStringLiteral("悟记"), false},
        {QStringLiteral("Strategy"), QStringLiteral("策略"), false},
        {QStringLiteral("StoryNote"), QStringLiteral("故事"), false},
    }};
    for (const AboPlate& plate : plates) {
        if (plate.key == key)
            return plate;
    }
    return {key, key, false};
}
