/*
 * Backs the editor for one of three profile texts: it supplies the current text, saves the trimmed
 * new one and asks the page to close. The services must be filled before anything else is used,
 * either by the constructor that takes them or by classBegin. A save runs as a spawned task, with
 * m_saving blocking a second one meanwhile.
 */
#include "features/story/story_section_edit_state.h"

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "features/main/app_wiring.h"
#include "features/story/story_controller.h"
#include "features/story/story_tab_state.h"

using Field = StoryController::StorySectionField;

StorySectionEditState::StorySectionEditState(QObject* parent)
    : QObject(parent)
{
}

StorySectionEditState::StorySectionEditState(StoryPageServices services, QObject* parent)
    : QObject(parent)
    , m_services(services.filled())
{
}

// QML calls this before it assigns properties, so the services are ready by the time bindings run.
void StorySectionEditState::classBegin() { m_services = AppWiring::of(qmlEngine(this)).storyPage.filled(); }

void StorySectionEditState::setField(int field)
{
    // Keeps m_field castable to Field in the switches below. The check holds only while intro is
    // the lowest value, supportMission the highest and there are no gaps between them.
    if (field == m_field || field < int(Field::intro) || field > int(Field::supportMission))
        return;
    m_field = field;
    emit fieldChanged();
}

QString StorySectionEditState::initialText() const
{
    if (!m_services.controller)
        return {};
    const UserInfo info = StoryTabState::ownInfo(*m_services.controller, m_services.signedInUser());
    switch (Field(m_field)) {
    case Field::intro:
        return info.intro;
    case Field::myGoal:
        return info.myGoal;
    case Field::supportMission:
        return info.supportMission;
    }
    return {};
}

void StorySectionEditState::save(const QString& text)
{
    if (m_saving)
        return;
    spawn(saveTask(text), QStringLiteral("[Story] section editor"));
}

QCoro::Task<> StorySectionEditState::saveTask(QString text)
{
    StoryController* controller = m_services.controller;
    if (m_saving || !controller)
        co_return;
    const QString trimmed = text.trimmed();
    const UserInfo current = StoryTabState::ownInfo(*controller, m_services.signedInUser());
    // saveSection takes all three texts at once, so the two not being edited are sent with their
    // current values. Editing myGoal replaces that one and passes intro and supportMission on
    // unchanged.
    QString intro = current.intro;
    QString myGoal = current.myGoal;
    QString supportMission = current.supportMission;
    switch (Field(m_field)) {
    case Field::intro:
        intro = trimmed;
        break;
    case Field::myGoal:
        myGoal = trimmed;
        break;
    case Field::supportMission:
        supportMission = trimmed;
        break;
    }
    m_saving = true;
    emit savingChanged();
    try {
        QCoro::Task<> saving = controller->saveSection(intro, myGoal, supportMission);
        co_await guarded(this, std::move(saving));
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        m_saving = false;
        emit savingChanged();
        emit toastRequested(AppStrings::saveFail(errorText(std::current_exception())));
        co_return;
    }
    // m_saving is left true after a success, so another save while the page closes does nothing;
    // only a failure resets it here for a retry.
    emit closeRequested(true);
}
