/*
 * Holds what the note editing page shows and turns its text into a stored note. The plate, the
 * note and the member are set from outside, and title and timeLine are derived from them. A save
 * checks the right to change another member's plate, then the text, builds the note and passes it
 * to the saveItem service. The page learns the outcome through signals: a toast for a refusal or
 * failure, a close request for success.
 */
#include "features/abo/abo_edit_state.h"

#include "core/l10n/app_strings.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "features/abo/abo_controller.h"
#include "features/abo/abo_time_text.h"
#include "features/main/app_wiring.h"

AboEditState::AboEditState(QObject* parent)
    : QObject(parent)
{
}

AboEditState::AboEditState(AboPageServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

// QML calls this after construction and before it sets properties, when the engine needed to find
// the services is known. The other constructor receives them directly.
void AboEditState::classBegin() { m_services = AppWiring::of(qmlEngine(this)).abo; }

void AboEditState::setPlate(const AboPlate& plate)
{
    m_plate = plate;
    emit pageChanged();
}

QVariant AboEditState::item() const { return m_item ? QVariant::fromValue(*m_item) : QVariant(); }

void AboEditState::setItem(const QVariant& item)
{
    // An invalid, null or unrelated value clears the note, which puts the page into adding mode.
    setItem(item.canConvert<AboItem>() && item.isValid() && !item.isNull()
                ? std::optional<AboItem>(item.value<AboItem>())
                : std::nullopt);
}

void AboEditState::setItem(std::optional<AboItem> item)
{
    m_item = std::move(item);
    emit pageChanged();
}

void AboEditState::setUsername(const QString& username)
{
    m_username = username;
    emit pageChanged();
}

// An empty name stands for the own member, so it does not count as another.
bool AboEditState::viewingOther() const { return !m_username.isEmpty() && m_username != AppPrefs::username(); }

QString AboEditState::title() const
{
    if (!m_item)
        return AppStrings::addPlate(m_plate.displayTitle());
    // Content "Milk\nEggs" gives "Milk"; content that begins with a line break has an empty first
    // line and gets the placeholder.
    const QString firstLine = m_item->content.section(QLatin1Char('\n'), 0, 0);
    return firstLine.isEmpty() ? AppStrings::emptyContentParen() : firstLine;
}

QString AboEditState::timeLine() const
{
    return m_item && !m_item->editTime.isEmpty() ? AboTimeText::formatTime(m_item->editTime) : QString();
}

void AboEditState::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

QString AboEditState::isoNow()
{
    return Clock::instance().nowLocal().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

void AboEditState::save(const QString& text) { spawn(runSave(text), QStringLiteral("[AboEdit] save")); }

QCoro::Task<> AboEditState::runSave(QString text)
{
    // A call made while a note is being sent is dropped without a message.
    if (m_saving)
        co_return;
    try {
        if (viewingOther()) {
            // Without a permission service the answer is no, so another member's plate stays
            // closed to changes.
            const bool allowed = m_services.canChangeAbo ? co_await guarded(this, m_services.canChangeAbo()) : false;
            if (!allowed) {
                emit toastRequested(AppStrings::userRestricted());
                co_return;
            }
        }
        const QString content = text.trimmed();
        if (content.isEmpty()) {
            emit toastRequested(AppStrings::contentNotEmpty());
            co_return;
        }
        setSaving(true);

        const QString now = isoNow();
        AboItem note;
        note.username = m_username.isEmpty() ? AppPrefs::username() : m_username;
        note.author = note.username;
        note.content = content;
        note.id = m_item ? m_item->id : Clock::instance().nowMs();
        // An itemId of 0 makes the server add the note; a kept one makes it change the existing
        // note.
        note.itemId = m_item ? m_item->itemId : 0;
        note.number = 1;
        note.createTime = m_item ? m_item->createTime : now;
        note.editTime = now;
        // 2 marks a changed note and 1 a new one; the controller sets 0 once the server has
        // answered.
        note.state = m_item ? 2 : 1;
        // A changed note keeps where it came from (a Results note its origin plate).
        note.come = m_item ? m_item->come : m_plate.key;
        if (m_services.controller && m_services.controller())
            note.token = m_services.controller()->newToken();
        co_await guarded(this, m_services.saveItem(m_plate.key, note));
        // The saving flag stays set after success, as the page is asked to close; a failure clears
        // it so that the member can try again.
        emit closeRequested(true);
    } catch (const OwnerGone&) {
        // The session or this object has ended, so neither a toast nor a close request is sent.
        co_return;
    } catch (...) {
        setSaving(false);
        emit toastRequested(AppStrings::saveFail(errorText(std::current_exception())));
    }
}
