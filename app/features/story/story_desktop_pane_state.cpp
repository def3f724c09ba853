/*
 * Drives a list of entries and the page opened beside it. open() marks an entry and hands out a
 * token, pageOf() describes the page to push as a map of name and properties, and pageClosed()
 * compares its token with the counter before it touches the selection or requests a load. One
 * signal announces both selection and counter, since the counter moves only when an entry is
 * selected.
 */
#include "features/story/story_desktop_pane_state.h"

#include "core/l10n/app_strings.h"
#include "features/main/app_wiring.h"
#include "features/story/story_controller.h"

namespace {

const QString kStory = QStringLiteral("story");
const QString kWho = QStringLiteral("who");
const QString kGoal = QStringLiteral("goal");
const QString kMission = QStringLiteral("mission");
const QString kProfile = QStringLiteral("profile");

QVariantMap entry(const QString& key, const QString& label, const QString& icon)
{
    return {{QStringLiteral("key"), key}, {QStringLiteral("label"), label}, {QStringLiteral("icon"), icon}};
}

QVariantMap editor(StoryController::StorySectionField field, const QString& title)
{
    return {{QStringLiteral("page"), QStringLiteral("StorySectionEditPage")},
            {QStringLiteral("properties"),
             QVariantMap{{QStringLiteral("field"), int(field)}, {QStringLiteral("title"), title}}}};
}

} // namespace

StoryDesktopPaneState::StoryDesktopPaneState(QObject* parent)
    : QObject(parent)
{
    m_split.setStoredWidth(kStartWidth);
}

StoryDesktopPaneState::StoryDesktopPaneState(StoryPageServices services, QObject* parent)
    : StoryDesktopPaneState(parent)
{
    m_services = services.filled();
}

// QML calls this before it assigns properties; the engine is known by now, which it is not yet in
// the constructor.
void StoryDesktopPaneState::classBegin() { m_services = AppWiring::of(qmlEngine(this)).storyPage.filled(); }

QVariantList StoryDesktopPaneState::entries() const
{
    // Icons are the glyphs the view draws in the entry's square.
    return {entry(kStory, AppStrings::myStory(), QStringLiteral("book")),
            entry(kWho, AppStrings::whoAmI(), QStringLiteral("person")),
            entry(kGoal, AppStrings::myGoal(), QStringLiteral("flag")),
            entry(kMission, AppStrings::missionShort(), QStringLiteral("globe")),
            entry(kProfile, AppStrings::profileInfo(), QStringLiteral("badge"))};
}

int StoryDesktopPaneState::open(const QString& key)
{
    if (key == m_selected)
        return 0;
    // Counting before returning makes the first token 1, so 0 stays free to mean that nothing
    // opened.
    ++m_counter;
    m_selected = key;
    m_openedKey = key;
    emit selectedKeyChanged();
    return m_counter;
}

QVariantMap StoryDesktopPaneState::pageOf(const QString& key) const
{
    using Field = StoryController::StorySectionField;
    if (key == kStory) {
        const QString username = m_services.signedInUser ? m_services.signedInUser() : QString();
        return {{QStringLiteral("page"), QStringLiteral("StoryListPage")},
                {QStringLiteral("properties"),
                 QVariantMap{{QStringLiteral("username"), username}, {QStringLiteral("pos"), 0}}}};
    }
    if (key == kWho)
        return editor(Field::intro, AppStrings::whoAmI());
    if (key == kGoal)
        return editor(Field::myGoal, AppStrings::myGoal());
    if (key == kMission)
        return editor(Field::supportMission, AppStrings::missionShort());
    return {{QStringLiteral("page"), QStringLiteral("EditUserInfoPage")},
            {QStringLiteral("properties"), QVariantMap()}};
}

void StoryDesktopPaneState::pageClosed(int token, const QVariant& result)
{
    // If one entry opened with token 1 and another then with token 2, the first page's close
    // reports 1 and the second entry stays highlighted.
    if (token != m_counter)
        return;
    // The story list reloads whatever it returned, the other pages only for a real bool true;
    // without the type check a string such as "1" would also count.
    const bool reload = (result.typeId() == QMetaType::Bool && result.toBool()) || m_openedKey == kStory;
    // With the selection empty, open() accepts the same key again.
    m_selected.clear();
    emit selectedKeyChanged();
    if (reload && m_services.controller)
        m_services.controller->requestLoad(m_services.signedInUser ? m_services.signedInUser() : QString());
}
