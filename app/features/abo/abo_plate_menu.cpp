/*
 * Builds the plate menu, its permission keys and its routes from one constant table, so a new row
 * reaches all three at once. The functions keep no state: the caller passes in the plate on show,
 * whose plates are viewed and the permission answers. Row order is both the menu order and the
 * order of the permission keys.
 */
#include "features/abo/abo_plate_menu.h"

#include "core/l10n/app_strings.h"

#include <QUrl>
#include <QVariantMap>

namespace {

struct Entry {
    const char* key;   // permission key
    const char* plate; // plate key it opens; "Happy" and "" match no plate
    const char* icon;
    // A function rather than a text, so the label is fetched each time the menu is built and not
    // once at program start.
    QString (*text)();
    bool otherOnly;
};

const Entry kEntries[] = {
    {"happy", "Happy", "sub_bar_happy.png", &AppStrings::happyTest, false},
    {"story", "", "sub_bar_story.png", &AppStrings::imageRecord, true},
    {"story_note", "StoryNote", "sub_bar_story_note.png", &AppStrings::aboMenuStory, false},
    {"goal", "Goal", "sub_bar_goal.png", &AppStrings::aboMenuGoal, false},
    {"strategy", "Strategy", "sub_bar_strategy.png", &AppStrings::aboMenuStrategy, false},
    {"abo12", "Abo12", "sub_bar_abo.png", &AppStrings::aboMenuAbo12, false},
    {"result", "Results", "sub_bar_result.png", &AppStrings::aboMenuResult, false},
    {"todo", "Todo", "sub_bar_todo.png", &AppStrings::aboMenuTodo, false},
    {"wisdom", "Wisdom", "sub_bar_wisdom.png", &AppStrings::aboMenuWisdom, false},
};

// The pointer leads into the constant table and so stays valid for the whole run; an unknown key
// gives null, which callers must test.
const Entry* entryOf(const QString& key)
{
    for (const Entry& entry : kEntries) {
        if (key == QLatin1String(entry.key))
            return &entry;
    }
    return nullptr;
}

// Keeps a member name within one path segment or query value: "a/b" becomes "a%2Fb".
QString encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

} // namespace

namespace AboPlateMenu {

QStringList permissionKeys()
{
    QStringList keys;
    for (const Entry& entry : kEntries)
        keys << QString::fromLatin1(entry.key);
    return keys;
}

QVariantList entries(const QString& plateOnShow, bool viewingOther, const QMap<QString, bool>& allowed)
{
    QVariantList out;
    for (const Entry& entry : kEntries) {
        if (entry.otherOnly && !viewingOther)
            continue;
        const QString key = QString::fromLatin1(entry.key);
        const QString plate = QString::fromLatin1(entry.plate);
        // The order of the tests matters: the plate on show is disabled before permissions are
        // looked at, so even a granted permission does not enable it. On the own plates the
        // remaining entries stay enabled without any lookup.
        bool enabled = true;
        if (entry.otherOnly)
            enabled = allowed.value(key, false);
        else if (plate == plateOnShow)
            enabled = false;
        else if (viewingOther)
            enabled = allowed.value(key, false);
        out << QVariantMap{{QStringLiteral("key"), key},
                           {QStringLiteral("plate"), plate},
                           {QStringLiteral("icon"),
                            QStringLiteral("qrc:/qt/qml/Marlowfen/assets/ui/") + QString::fromLatin1(entry.icon)},
                           {QStringLiteral("text"), entry.text()},
                           {QStringLiteral("enabled"), enabled}};
    }
    return out;
}

QString locationOf(const QString& key, bool viewingOther, const QString& member)
{
    const Entry* entry = entryOf(key);
    if (!entry)
        return {};
    // These two keys have routes of their own and must be caught before the general rule, which
    // would put them under "/abo/". That rule turns "goal" for another member ann into
    // "/abo/Goal?username=ann".
    if (key == QLatin1String("happy"))
        return viewingOther ? QStringLiteral("/user-happy/") + encoded(member) : QString();
    if (key == QLatin1String("story"))
        return QStringLiteral("/story-list/") + encoded(member);
    QString location = QStringLiteral("/abo/") + QString::fromLatin1(entry->plate);
    if (viewingOther)
        location += QStringLiteral("?username=") + encoded(member);
    return location;
}

// A width of 1000 gives 792; a width of 0 falls back to 400 and gives 192.
int leftEdge(double windowWidth) { return static_cast<int>((windowWidth > 0 ? windowWidth : 400) - 208); }

} // namespace AboPlateMenu
