/*
 * Builds the section menu and the routes behind it for both member pages. Each page state reads
 * all() for keys, icons and labels, lays its own permission answers over them by key, and passes a
 * chosen key to routeOf(). There happy and story have routes of their own, while the plate
 * sections share one /abo/ route and differ by plate key.
 */
#include "features/user_detail/section_entries.h"

#include "core/l10n/app_strings.h"
#include "models/abo_plate.h"

#include <QUrl>

namespace {

// The plate word of a section key; Goal for anything else.
QString plateWord(const QString& key)
{
    // Not a plain change of case: result becomes the plural Results and story_note loses its
    // underscore.
    static const QList<std::pair<QString, QString>> words{
        {QStringLiteral("story_note"), QStringLiteral("StoryNote")}, {QStringLiteral("goal"), QStringLiteral("Goal")},
        {QStringLiteral("strategy"), QStringLiteral("Strategy")},    {QStringLiteral("abo12"), QStringLiteral("Abo12")},
        {QStringLiteral("result"), QStringLiteral("Results")},       {QStringLiteral("todo"), QStringLiteral("Todo")},
        {QStringLiteral("wisdom"), QStringLiteral("Wisdom")}};
    for (const auto& [k, word] : words) {
        if (k == key)
            return word;
    }
    return QStringLiteral("Goal");
}

} // namespace

// Percent-encoding yields ASCII only, so the Latin-1 step loses nothing. A name like a/b becomes
// a%2Fb and stays one path segment.
QString SectionEntries::encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QList<SectionEntry> SectionEntries::all()
{
    const auto icon = [](const char* name) {
        return QStringLiteral("qrc:/qt/qml/Marlowfen/assets/ui/%1.png").arg(QLatin1String(name));
    };
    return {
        {QStringLiteral("happy"), icon("sub_bar_happy"), AppStrings::happyIndex()},
        {QStringLiteral("story"), icon("sub_bar_story"), AppStrings::imageRecord()},
        {QStringLiteral("story_note"), icon("sub_bar_story_note"), AppStrings::plateDiary()},
        {QStringLiteral("goal"), icon("sub_bar_goal"), AppStrings::plateGoal()},
        {QStringLiteral("strategy"), icon("sub_bar_strategy"), AppStrings::plateStrategy()},
        {QStringLiteral("abo12"), icon("sub_bar_abo"), QStringLiteral("ABO12")},
        {QStringLiteral("result"), icon("sub_bar_result"), AppStrings::plateResults()},
        {QStringLiteral("todo"), icon("sub_bar_todo"), AppStrings::todo()},
        {QStringLiteral("wisdom"), icon("sub_bar_wisdom"), AppStrings::plateWisdom()},
    };
}

QString SectionEntries::routeOf(const QString& key, const QString& username, const QString& chatName)
{
    if (key == QLatin1String("happy")) {
        // For ann reached through "team 1" this gives /user-happy/ann?chatName=team%201; without a
        // chat name the query is left out.
        QString route = QStringLiteral("/user-happy/") + encoded(username);
        if (!chatName.isEmpty())
            route += QStringLiteral("?chatName=") + encoded(chatName);
        return route;
    }
    if (key == QLatin1String("story"))
        return QStringLiteral("/story-list/") + encoded(username);
    // The path names the plate here, so the member moves into the query.
    return QStringLiteral("/abo/") + AboPlate::byKey(plateWord(key)).key + QStringLiteral("?username=") +
           encoded(username);
}
