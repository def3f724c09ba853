/*
 * Shows the notes of one plate by reading them from the controller on demand: each of its changed
 * signals leads to sync(), which copies the notes into the row model, trims the selection and
 * passes on the marks. Taps change the selection or open a question, and the answer spawns a
 * coroutine that sends the chosen notes through the services one after another. Selection and
 * crossed-out set hold note ids, not rows, so they stay right when rows shift. The services, plate
 * and username must be in place before start(), because the first load and the preference key are
 * built from them.
 */
#include "features/abo/abo_list_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "features/abo/abo_controller.h"
#include "features/abo/abo_plate_menu.h"
#include "features/main/app_wiring.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

AboListPageState::AboListPageState(QObject* parent)
    : QObject(parent)
    , m_rows(this)
{
}

AboListPageState::AboListPageState(AboPageServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_rows(this)
{
}

// QML calls this before it assigns any property, and start() follows from componentComplete(), so
// the services are ready and the plate and username are set by the time the load begins.
void AboListPageState::classBegin() { m_services = AppWiring::of(qmlEngine(this)).abo; }

// Asked for anew at each use instead of being stored, since the slot may be empty or may return
// null later; callers treat null as no notes, no load and no error.
AboController* AboListPageState::controller() const
{
    return m_services.controller ? m_services.controller() : nullptr;
}

// Only stores and announces the plate. Nothing is reloaded and the crossed-out set is not read
// again, so a change after start() would leave the page on the old data until the next sync.
void AboListPageState::setPlate(const AboPlate& plate)
{
    m_plate = plate;
    emit pageChanged();
}

void AboListPageState::setUsername(const QString& username)
{
    m_username = username;
    emit pageChanged();
}

// The exact opposite of canEdit(): an empty username and the signed-in member's own name both
// count as the own plate.
bool AboListPageState::viewingOther() const { return !m_username.isEmpty() && m_username != AppPrefs::username(); }
bool AboListPageState::canEdit() const { return m_username.isEmpty() || m_username == AppPrefs::username(); }
QString AboListPageState::member() const { return m_username.isEmpty() ? AppPrefs::username() : m_username; }
// The set is kept per member and plate: member "m1" on plate "Results" gives
// "abo_finished_m1_Results". An empty username is replaced by the signed-in one, so both ways of
// opening the own plate share one key.
QString AboListPageState::crossedOutKey() const
{
    return QStringLiteral("abo_finished_") + member() + QLatin1Char('_') + m_plate.key;
}

QList<AboItem> AboListPageState::items() const
{
    const AboController* c = controller();
    return c ? c->itemsOf(m_plate.key, m_username) : QList<AboItem>();
}

QString AboListPageState::countText() const
{
    const qsizetype count = m_rows.count();
    return count > 0 ? QStringLiteral("[ %1 ]").arg(count) : QString();
}

bool AboListPageState::loading() const
{
    const AboController* c = controller();
    return c && c->loadingOf(m_plate.key, m_username);
}

bool AboListPageState::offline() const
{
    const AboController* c = controller();
    return c && c->usingCacheOf(m_plate.key, m_username);
}

// A running load holds the empty text back, so it does not flash up before the first page arrives.
bool AboListPageState::showEmpty() const { return m_rows.count() == 0 && !loading(); }

QString AboListPageState::emptyText() const
{
    const AboController* c = controller();
    const std::optional<QString> error = c ? c->errorOf(m_plate.key, m_username) : std::nullopt;
    // A load error takes the place of the hint, so a failed load does not read as an empty plate.
    if (error)
        return *error;
    // The hint names the add button, which another member's plate shows only with the right permission.
    return canEdit() || m_addAllowed ? AppStrings::noContentAdd() : AppStrings::noContent();
}

void AboListPageState::setAddAllowed(bool allowed)
{
    if (m_addAllowed == allowed)
        return;
    m_addAllowed = allowed;
    // emptyText depends on this flag and is announced through listChanged.
    emit listChanged();
}

// Comparing sizes is enough because sync() drops ids that are no longer held and selecting only
// adds held ones. The count test keeps an empty list from passing as fully selected with 0 == 0.
bool AboListPageState::allSelected() const { return m_rows.count() > 0 && m_selection.size() == m_rows.count(); }

void AboListPageState::start()
{
    // A second call would connect sync() twice and load page 1 again.
    if (m_started)
        return;
    m_started = true;
    if (AboController* c = controller())
        connect(c, &AboController::changed, this, &AboListPageState::sync);
    // Read before the first sync, so that notes the controller already holds are drawn with their
    // marks at once, ahead of the load's result.
    readCrossedOut();
    sync();
    spawn(loadFirstPage(), QStringLiteral("[AboList] load"));
}

// Without a controller this finishes at once, so a refresh still gets to its end signal.
QCoro::Task<> AboListPageState::loadFirstPage()
{
    if (AboController* c = controller())
        co_await guarded(this, c->loadPlate(m_plate.key, 1, m_username));
}

void AboListPageState::sync()
{
    const qsizetype before = m_rows.count();
    m_rows.setItems(items(), m_plate.key == QLatin1String("Results"));
    // Ids of notes no longer held leave the selection.
    QSet<qint64> held;
    for (const AboItem& item : items())
        held.insert(item.itemId);
    m_selection.intersect(held);
    m_rows.setMarks(m_crossedOut, m_selection);
    emit listChanged();
    // allSelected compares against the row count, so it can change without a tap: with 3 of 3
    // notes selected, a further page of 20 makes it 3 of 23.
    if (before != m_rows.count())
        emit marksChanged();
}

void AboListPageState::readCrossedOut()
{
    const QVariant stored = AppPrefs::value(crossedOutKey());
    if (!stored.isValid())
        return;
    QJsonArray array;
    // The value may come back as a list or as the JSON text that writeCrossedOut() stores; both
    // are brought into one array. Text that is no JSON array leaves the set empty.
    if (stored.typeId() == QMetaType::QVariantList || stored.typeId() == QMetaType::QStringList) {
        array = QJsonArray::fromVariantList(stored.toList());
    } else {
        const QJsonDocument doc = QJsonDocument::fromJson(stored.toString().toUtf8());
        if (!doc.isArray()) {
            qDebug().noquote() << "[AboList] crossed-out set unreadable under" << crossedOutKey();
            return;
        }
        array = doc.array();
    }
    for (const QJsonValue& value : std::as_const(array)) {
        // Only whole numbers count as ids. The default 0.5 fails the whole-number test as well, so
        // the text [3, 4.5, "7"] yields just 3.
        const double number = value.toDouble(0.5);
        if (value.isDouble() && number == static_cast<double>(static_cast<qint64>(number)))
            m_crossedOut.insert(static_cast<qint64>(number));
    }
}

void AboListPageState::writeCrossedOut()
{
    QList<qint64> ids(m_crossedOut.begin(), m_crossedOut.end());
    // A QSet has no fixed order; sorting makes the same set give the same text, so 7 and 3 are
    // stored as [3,7].
    std::sort(ids.begin(), ids.end());
    QJsonArray array;
    for (qint64 id : ids)
        array.append(id);
    const QString text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    spawn(AppPrefs::setValue(crossedOutKey(), text), QStringLiteral("[AboList] crossed-out set"));
}

void AboListPageState::setPageCounter(int counter)
{
    if (m_pageCounter == counter)
        return;
    m_pageCounter = counter;
    emit pageCounterChanged();
}

void AboListPageState::scrolledNearEnd() { spawn(loadMore(), QStringLiteral("[AboList] load more")); }

QCoro::Task<> AboListPageState::loadMore()
{
    AboController* c = controller();
    // The view may report the end of the list repeatedly while scrolling; a load under way or an
    // exhausted plate ends the call here, before the counter moves.
    if (!c || !c->hasMoreOf(m_plate.key, m_username) || c->loadingOf(m_plate.key, m_username))
        co_return;
    const int page = m_pageCounter + 1;
    setPageCounter(page);
    co_await guarded(this, c->loadPlate(m_plate.key, page, m_username));
    // A page that failed is asked again at the next scroll to the end.
    if (c->errorOf(m_plate.key, m_username) && m_pageCounter == page)
        setPageCounter(page - 1);
}

void AboListPageState::refresh() { spawn(runRefresh(), QStringLiteral("[AboList] refresh")); }

QCoro::Task<> AboListPageState::runRefresh()
{
    // Reset before the wait, so the next scroll to the end asks for page 2 and a loadMore() still
    // waiting sees that the counter is no longer its own.
    setPageCounter(1);
    try {
        co_await loadFirstPage();
    } catch (const OwnerGone&) {
        // The page no longer exists here, so not even the end signal may be sent.
        co_return;
    }
    emit refreshEnded();
}

void AboListPageState::setMultiSelect(bool on)
{
    if (m_multiSelect == on)
        return;
    m_multiSelect = on;
    emit marksChanged();
}

void AboListPageState::leaveMultiSelect()
{
    m_selection.clear();
    m_rows.setMarks(m_crossedOut, m_selection);
    setMultiSelect(false);
    // Sent even when the mode was already off and setMultiSelect() stayed silent, because clearing
    // the selection changes allSelected too.
    emit marksChanged();
}

void AboListPageState::tapRow(int row)
{
    const QList<AboItem> held = items();
    if (row < 0 || row >= held.size())
        return;
    if (m_multiSelect)
        setRowSelected(row, !m_selection.contains(held.at(row).itemId));
    else
        emit editorRequested(QVariant::fromValue(held.at(row)));
}

// Starts multi-select with nothing selected, the pressed row included. On another member's plate
// it does nothing, which keeps delete and cross-out from being reached this way.
void AboListPageState::longPressRow(int row)
{
    if (!canEdit() || row < 0 || row >= m_rows.count())
        return;
    m_selection.clear();
    m_rows.setMarks(m_crossedOut, m_selection);
    setMultiSelect(true);
    emit marksChanged();
}

void AboListPageState::setRowSelected(int row, bool selected)
{
    const QList<AboItem> held = items();
    if (!m_multiSelect || row < 0 || row >= held.size())
        return;
    if (selected)
        m_selection.insert(held.at(row).itemId);
    else
        m_selection.remove(held.at(row).itemId);
    m_rows.setMarks(m_crossedOut, m_selection);
    emit marksChanged();
}

// A partial selection is completed first: 2 of 5 becomes 5 of 5, and only the next call clears it.
void AboListPageState::toggleSelectAll()
{
    if (allSelected()) {
        m_selection.clear();
    } else {
        for (const AboItem& item : items())
            m_selection.insert(item.itemId);
    }
    m_rows.setMarks(m_crossedOut, m_selection);
    emit marksChanged();
}

void AboListPageState::cancelMultiSelect() { leaveMultiSelect(); }

void AboListPageState::search(const QString& text)
{
    // Every note contains the empty text, so without this the list would jump to the first row.
    if (text.isEmpty())
        return;
    const QList<AboItem> held = items();
    for (qsizetype i = 0; i < held.size(); ++i) {
        // The whole note is searched, so a hit may lie in a later line that the row does not show.
        // The search starts at the top each time and stops at the first hit.
        if (held.at(i).content.contains(text, Qt::CaseSensitive)) {
            emit scrollToRequested(static_cast<int>(i));
            return;
        }
    }
    emit toastRequested(AppStrings::noMatch());
}

// Returns copies in list order, so the loops in runDelete() and runCrossOut() can take ids out of
// the selection while they run.
QList<AboItem> AboListPageState::selectedNotes() const
{
    QList<AboItem> out;
    for (const AboItem& item : items()) {
        if (m_selection.contains(item.itemId))
            out << item;
    }
    return out;
}

void AboListPageState::setDialog(const QString& dialog)
{
    if (m_dialog == dialog)
        return;
    m_dialog = dialog;
    emit dialogChanged();
}

void AboListPageState::askDelete()
{
    if (selectedNotes().isEmpty()) {
        emit toastRequested(AppStrings::aboNoSelection());
        return;
    }
    setDialog(QStringLiteral("delete"));
}

void AboListPageState::askCrossOut()
{
    const QList<AboItem> selected = selectedNotes();
    if (selected.isEmpty()) {
        emit toastRequested(AppStrings::aboNoSelection());
        return;
    }
    // With every selected note already crossed out there is nothing to ask; a mix still opens the
    // question, and runCrossOut() skips the finished ones.
    if (std::all_of(selected.begin(), selected.end(),
                    [this](const AboItem& item) { return m_crossedOut.contains(item.itemId); })) {
        emit toastRequested(AppStrings::aboAllDone());
        leaveMultiSelect();
        return;
    }
    setDialog(QStringLiteral("crossOut"));
}

void AboListPageState::answerDelete(bool ok)
{
    // The question closes before the work starts, so it cannot be answered twice while the notes
    // are being sent.
    setDialog({});
    if (ok)
        spawn(runDelete(), QStringLiteral("[AboList] delete"));
}

void AboListPageState::answerCrossOut(int answer)
{
    setDialog({});
    if (answer == 1)
        spawn(runCrossOut(), QStringLiteral("[AboList] cross out"));
    else if (answer == 2)
        spawn(runDelete(), QStringLiteral("[AboList] delete"));
}

QCoro::Task<> AboListPageState::runDelete()
{
    for (const AboItem& note : selectedNotes()) {
        try {
            co_await guarded(this, m_services.deleteItem(m_plate.key, note));
        } catch (const OwnerGone&) {
            // Passed on before the general handler, which uses members of a page that is gone.
            throw;
        } catch (...) {
            // The notes already gone keep their ids out of the stored set; this one and the later stay selected.
            writeCrossedOut();
            emit toastRequested(AppStrings::saveFail(errorText(std::current_exception())));
            co_return;
        }
        m_crossedOut.remove(note.itemId);
        m_selection.remove(note.itemId);
    }
    writeCrossedOut();
    leaveMultiSelect();
}

QCoro::Task<> AboListPageState::runCrossOut()
{
    QList<AboItem> open;
    for (const AboItem& note : selectedNotes()) {
        // Notes already crossed out are not finished again. With 4, 5 and 6 selected and 5 crossed
        // out, only 4 and 6 are sent; if 6 fails, 4 has left the selection while 5 and 6 remain
        // for another try.
        if (!m_crossedOut.contains(note.itemId))
            open << note;
    }
    for (const AboItem& note : open) {
        try {
            co_await guarded(this, m_services.finishItem(m_plate.key, note));
        } catch (const OwnerGone&) {
            throw;
        } catch (...) {
            emit toastRequested(AppStrings::saveFail(errorText(std::current_exception())));
            co_return;
        }
        m_selection.remove(note.itemId);
    }
    leaveMultiSelect();
}

void AboListPageState::openMenu() { spawn(runOpenMenu(), QStringLiteral("[AboList] menu")); }

QCoro::Task<> AboListPageState::runOpenMenu()
{
    const QVariantList entries = co_await menuEntries();
    emit menuReady(entries);
}

QCoro::Task<QVariantList> AboListPageState::menuEntries()
{
    // Stays empty on the own plate, where no permission is asked. For another member the keys are
    // checked one after another, so the menu appears only after the last answer.
    QMap<QString, bool> allowed;
    if (viewingOther()) {
        const QString who = member();
        for (const QString& key : AboPlateMenu::permissionKeys()) {
            bool answer = false;
            try {
                answer = m_services.canSee ? co_await guarded(this, m_services.canSee(who, key)) : false;
            } catch (const OwnerGone&) {
                throw;
            } catch (...) {
                // A failed check counts as not allowed and the loop goes on, so one error does not
                // cost the whole menu.
                qDebug().noquote() << "[AboList] checkCanSee(" + key +
                                          ") error: " + errorText(std::current_exception());
            }
            allowed.insert(key, answer);
        }
    }
    co_return AboPlateMenu::entries(m_plate.key, viewingOther(), allowed);
}

void AboListPageState::chooseMenu(const QString& key)
{
    const QString location = AboPlateMenu::locationOf(key, viewingOther(), member());
    // The happiness test has its own signal when no location is given for it; any other key
    // without a location is ignored.
    if (location.isEmpty() && key == QLatin1String("happy"))
        emit happyTestRequested();
    else if (!location.isEmpty())
        emit navigationRequested(location);
}

int AboListPageState::menuLeft(double windowWidth) const { return AboPlateMenu::leftEdge(windowWidth); }

// A row out of range, such as -1, gives an empty QVariant, which the editor takes as a new note.
QVariant AboListPageState::itemAt(int row) const
{
    const QList<AboItem> held = items();
    return row >= 0 && row < held.size() ? QVariant::fromValue(held.at(row)) : QVariant();
}
