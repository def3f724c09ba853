/*
 * Keeps the known plates in one fixed table and answers the lookups of AboPlate from it by key.
 * Keys outside the table get a fallback instead of an error.
 */
#include "models/abo_plate.h"

#include "core/l10n/app_strings.h"

#include <array>

namespace {

struct PlateRow {
    AboPlate plate;
    const char* permissionKey;
    // A function rather than a text, so the title is fetched anew on every call.
    QString (*englishTitle)();
};

const std::array<PlateRow, 7>& plateRows()
{
    // Built on the first call and kept until the program ends, so the row pointers handed out by
    // rowOf stay valid.
    static const std::array<PlateRow, 7> rows = {{
        {{QStringLiteral("Goal"), QStringLiteral("目标"), false}, "goal", &AppStrings::aboMenuGoal},
        {{QStringLiteral("Abo12"), QStringLiteral("ABO12"), true}, "abo12", &AppStrings::aboMenuAbo12},
        {{QStringLiteral("Results"), QStringLiteral("结果"), false}, "result", &AppStrings::aboMenuResult},
        {{QStringLiteral("Todo"), QStringLiteral("日记"), true}, "todo", &AppStrings::aboMenuTodo},
        {{QStringLiteral("Wisdom"), QStringLiteral("悟记"), false}, "wisdom", &AppStrings::aboMenuWisdom},
        {{QStringLiteral("Strategy"), QStringLiteral("策略"), false}, "strategy", &AppStrings::aboMenuStrategy},
        {{QStringLiteral("StoryNote"), QStringLiteral("故事"), false}, "story_note", &AppStrings::aboMenuStory},
    }};
    return rows;
}

const PlateRow* rowOf(const QString& key)
{
    for (const PlateRow& row : plateRows()) {
        // Case counts: "Goal" is found, "goal" is not.
        if (row.plate.key == key)
            return &row;
    }
    return nullptr;
}

} // namespace

AboPlate AboPlate::byKey(const QString& key)
{
    if (const PlateRow* row = rowOf(key))
        return row->plate;
    // The key doubles as the title, so displayTitle has something to show.
    return {key, key, false};
}

QString AboPlate::displayTitle() const
{
    // The menu texts carry the Chinese title too; a plate outside the seven has only its own.
    const PlateRow* row = rowOf(key);
    return row ? row->englishTitle() : zhTitle;
}

QString AboPlate::permissionKey() const
{
    const PlateRow* row = rowOf(key);
    return row ? QString::fromLatin1(row->permissionKey) : QString();
}
