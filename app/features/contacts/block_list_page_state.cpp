/*
 * Loads the stored blocked names into the row model, asks before an unblock and then carries it
 * out. The QML path and the constructor with services meet in start(), which sets the look-up and
 * reads the list. Between question and answer the chosen name is held in m_confirming; after an
 * unblock the list is read from storage again, not edited in place.
 */
#include "features/contacts/block_list_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "features/main/app_wiring.h"

BlockListPageState::BlockListPageState(QObject* parent)
    : QObject(parent)
    , m_rows(this)
{
}

BlockListPageState::BlockListPageState(BlockListServices services, QObject* parent)
    : QObject(parent)
    , m_rows(this)
{
    start(std::move(services));
}

void BlockListPageState::classBegin() { start(AppWiring::of(qmlEngine(this)).blockList); }

void BlockListPageState::start(BlockListServices services)
{
    m_services = std::move(services);
    // Has to be set before the first look-up runs: one that finds no function stores an empty
    // record, and that name is not asked for again.
    m_rows.setLookup(m_services.userOf);
    reload();
}

void BlockListPageState::reload()
{
    // Taken before the names are replaced, so the signal goes out only when the state flips: going
    // from two names to one is silent, from one to none is not.
    const bool wasEmpty = empty();
    m_rows.setNames(m_services.blockedUsers ? m_services.blockedUsers() : QStringList());
    if (wasEmpty != empty())
        emit emptyChanged();
}

QString BlockListPageState::title() const { return AppStrings::blockListTitle(); }
QString BlockListPageState::emptyText() const { return AppStrings::blockListEmpty(); }
// The same in both languages.
QString BlockListPageState::unblockText() const { return QStringLiteral("解除拉黑"); }
QString BlockListPageState::confirmTitle() const { return AppStrings::unblockConfirmTitle(); }
QString BlockListPageState::confirmText() const { return AppStrings::unblockConfirmDesc(); }
QString BlockListPageState::cancelText() const { return AppStrings::cancel(); }
QString BlockListPageState::okText() const { return AppStrings::confirm(); }

void BlockListPageState::askUnblock(const QString& username)
{
    m_confirming = username;
    emit confirmingChanged();
}

void BlockListPageState::answerUnblock(bool yes)
{
    // Cleared on either answer, while the local copy keeps the name for the unblock.
    const QString username = std::exchange(m_confirming, QString());
    emit confirmingChanged();
    if (yes)
        spawn(unblock(username), QStringLiteral("[BlockList] unblock"));
}

QCoro::Task<> BlockListPageState::unblock(QString username)
{
    // When the service throws, neither the new read nor the tip below is reached.
    if (m_services.unblock)
        co_await guarded(this, m_services.unblock(username));
    reload();
    showSnackBar(AppStrings::unblockedTip());
}

void BlockListPageState::showSnackBar(const QString& text)
{
    m_snackBar.show(text, kSnackBarMs, this, [this] { emit snackBarTextChanged(); });
}
