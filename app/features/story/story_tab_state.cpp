/*
 * Backs the signed-in member's story tab by reading a shared story controller on demand, with only
 * the profile table kept here. The getters for the member's story data first ask showsOwn(), so
 * while the controller holds someone else the tab reports loading and shows none of that data.
 * attach() must run before use, from classBegin() or from the constructor that takes services.
 * From then on the controller's changed signal drives onControllerChanged(), which passes it on
 * and recomputes the table for new data. Section edits and the avatar change run as coroutines
 * through the controller and report failures by toast.
 */
#include "features/story/story_tab_state.h"

#include "core/l10n/app_strings.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "features/chat/avatar_service.h"
#include "features/main/app_wiring.h"
#include "features/story/story_api.h"
#include "features/story/story_controller.h"
#include "features/story/story_list_model.h"
#include "features/story/story_platform_io.h"

#include <QVariantMap>

using Field = StoryController::StorySectionField;

namespace {

// The view passes sections as plain ints. A number that is none of the three enumerators gives
// nullopt, on which both callers return without doing anything.
std::optional<Field> fieldOf(int field)
{
    switch (field) {
    case int(Field::intro):
        return Field::intro;
    case int(Field::myGoal):
        return Field::myGoal;
    case int(Field::supportMission):
        return Field::supportMission;
    default:
        return std::nullopt;
    }
}

QString tabTitle(Field field)
{
    switch (field) {
    case Field::intro:
        return AppStrings::whoAmI();
    case Field::myGoal:
        return AppStrings::myGoal();
    case Field::supportMission:
        return AppStrings::supportEarth();
    }
    return {};
}

} // namespace

StoryTabState::StoryTabState(QObject* parent)
    : QObject(parent)
{
}

StoryTabState::StoryTabState(StoryPageServices services, QObject* parent)
    : QObject(parent)
{
    attach(std::move(services));
}

StoryTabState::~StoryTabState() = default;

// The engine is known only once QML has created the object, so the services are fetched here and
// not in the constructor. classBegin runs before the bindings are set, so they already read an
// attached controller.
void StoryTabState::classBegin() { attach(AppWiring::of(qmlEngine(this)).storyPage); }

void StoryTabState::attach(StoryPageServices services)
{
    m_services = services.filled();
    // Drops the link to an earlier controller, so a second attach does not leave two senders
    // calling the slot. On the first attach the connection is empty and this does nothing.
    disconnect(m_listener);
    m_controller = m_services.controller;
    if (m_controller)
        m_listener = connect(m_controller, &StoryController::changed, this, &StoryTabState::onControllerChanged);
    onControllerChanged();
}

QString StoryTabState::username() const { return m_services.signedInUser ? m_services.signedInUser() : QString(); }

bool StoryTabState::shows(const StoryController& controller, const QString& account)
{
    // With account "b" and a user record still of "a" the answer is false. With no record and an
    // info without a username it is true, since no other member's data can be shown.
    if (controller.username() != account)
        return false;
    // Right after a load of the signed-in member starts, the controller still holds the last member's data.
    const std::optional<User> user = controller.user();
    const QString infoOf = controller.info().username;
    return (!user || user->username == account) && (infoOf.isEmpty() || infoOf == account);
}

bool StoryTabState::showsOwn() const { return m_controller && shows(*m_controller, username()); }

bool StoryTabState::loading() const
{
    // No controller at all also counts as loading, since showsOwn() is then false.
    return !showsOwn() || m_controller->state() == StoryController::StoryPageState::loading;
}

bool StoryTabState::failed() const
{
    return showsOwn() && m_controller->state() == StoryController::StoryPageState::error;
}

QString StoryTabState::errorText() const
{
    const QString error = m_controller ? m_controller->error() : QString();
    return error.isEmpty() ? AppStrings::loadFailed() : error;
}

bool StoryTabState::offline() const { return showsOwn() && m_controller->isOffline(); }

QString StoryTabState::avatarUrl() const
{
    if (!showsOwn() || !m_controller->user())
        return {};
    return AvatarService::resolve(m_controller->user()->avatar, m_controller->avatarStamp());
}

QString StoryTabState::letter() const
{
    const std::optional<User> user = showsOwn() ? m_controller->user() : std::nullopt;
    if (!user || user->nickname.isEmpty())
        return QStringLiteral("?");
    // The first character as the member sees it (a surrogate pair stays whole).
    const QString& nickname = user->nickname;
    return nickname.left(nickname.at(0).isHighSurrogate() ? 2 : 1);
}

qint64 StoryTabState::points() const
{
    const std::optional<User> user = showsOwn() ? m_controller->user() : std::nullopt;
    return user ? user->score : 0;
}

QVariantList StoryTabState::tiles() const
{
    QVariantList tiles;
    if (!showsOwn())
        return tiles;
    const QString host = AppPrefs::serverHostOrDefault();
    for (const StoryItem& story : m_controller->stories()) {
        const QStringList photos = story.photoList();
        const QString first = photos.value(0);
        // An empty path must not count as local: a story without photos gives url "", local false
        // and photo false.
        const bool local = !first.isEmpty() && !StoryApi::isServerImagePath(first);
        const QString url = first.isEmpty() ? QString()
                            : local         ? localFileImage(first).toString()
                                            : StoryListModel::photoUrl(first, host);
        tiles << QVariantMap{{QStringLiteral("url"), url},
                             {QStringLiteral("local"), local},
                             {QStringLiteral("photo"), !first.isEmpty()}};
    }
    return tiles;
}

QString StoryTabState::intro() const { return showsOwn() ? m_controller->info().intro : QString(); }

QString StoryTabState::myGoal() const { return showsOwn() ? m_controller->info().myGoal : QString(); }

QString StoryTabState::supportMission() const { return showsOwn() ? m_controller->info().supportMission : QString(); }

QVariantList StoryTabState::infoRows() const
{
    // Does not ask showsOwn(): the last computed rows stay until a newer computation replaces
    // them.
    QVariantList rows;
    for (const StoryInfoRows::Row& row : m_rows)
        rows << QVariantMap{{QStringLiteral("label"), row.label}, {QStringLiteral("value"), row.value}};
    return rows;
}

UserInfo StoryTabState::ownInfo(const StoryController& controller, const QString& account)
{
    if (shows(controller, account))
        return controller.info();
    return controller.ownInfo().value_or(UserInfo::empty());
}

void StoryTabState::start()
{
    if (m_controller)
        m_controller->requestLoad(username());
}

void StoryTabState::activate()
{
    // Coming back to a tab that already holds the member's own data starts no load.
    if (m_controller && !showsOwn())
        start();
}

void StoryTabState::editSection(int field)
{
    // Refused while another member is shown, because the dialog would open with that member's
    // text.
    const std::optional<Field> f = fieldOf(field);
    if (!f || !showsOwn())
        return;
    emit sectionEditRequested(field, tabTitle(*f), m_controller->sectionText(*f), kSectionMaxLength, kSectionMaxLines);
}

void StoryTabState::saveSection(int field, const QString& text)
{
    spawn(saveSectionTask(field, text), QStringLiteral("[Story] section"));
}

QCoro::Task<> StoryTabState::saveSectionTask(int field, QString text)
{
    const std::optional<Field> f = fieldOf(field);
    if (!f || !m_controller)
        co_return;
    // The two other sections as the signed-in member's own self-description holds them.
    const UserInfo base = ownInfo(*m_controller, username());
    QString intro = base.intro;
    QString myGoal = base.myGoal;
    QString supportMission = base.supportMission;
    // The controller saves the three sections in one call, so the edited one is replaced and the
    // other two go along as they are. With myGoal edited, intro and supportMission are those of
    // base.
    switch (*f) {
    case Field::intro:
        intro = text;
        break;
    case Field::myGoal:
        myGoal = text;
        break;
    case Field::supportMission:
        supportMission = text;
        break;
    }
    try {
        QCoro::Task<> save = m_controller->saveSection(intro, myGoal, supportMission);
        co_await guarded(this, std::move(save));
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        // The leading :: is needed: the member errorText() hides the free function of that name.
        emit toastRequested(AppStrings::saveFail(::errorText(std::current_exception())));
    }
}

void StoryTabState::changeAvatar() { spawn(changeAvatarTask(), QStringLiteral("[Story] avatar")); }

QCoro::Task<> StoryTabState::changeAvatarTask()
{
    // Outside the try block, so a failure of the picker itself raises no toast here. An empty
    // result ends the change quietly.
    const QString picked = co_await guarded(this, m_services.pickAvatar());
    if (picked.isEmpty() || !m_controller)
        co_return;
    try {
        const QString prepared = co_await guarded(this, m_services.prepareAvatar(picked));
        // m_controller is a QPointer and may have become null during the wait, so it is tested
        // again before the upload.
        if (!m_controller)
            co_return;
        const QString path = co_await guarded(this, m_controller->uploadAvatar(prepared));
        if (!path.isEmpty())
            co_await guarded(this, m_services.storeAvatar(path));
        emit toastRequested(AppStrings::avatarUpdated());
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        emit toastRequested(AppStrings::avatarUploadFail(::errorText(std::current_exception())));
    }
}

void StoryTabState::profileClosed(const QVariant& result)
{
    // The type is tested first because toBool() would also accept a number or most non-empty
    // strings.
    if (result.typeId() == QMetaType::Bool && result.toBool())
        start();
}

void StoryTabState::onControllerChanged()
{
    // Sent before the check below, so the view also hears that the controller went over to another
    // member and switches to loading.
    emit changed();
    if (!showsOwn())
        return;
    std::pair<std::optional<User>, UserInfo> input{m_controller->user(), m_controller->info()};
    // The look-ups run once per distinct record and self-description.
    if (m_rowsInput && *m_rowsInput == input)
        return;
    // Remembered before the computation ends, so further change signals with the same data do not
    // start it again.
    m_rowsInput = input;
    spawn(computeRows(input.first, input.second, ++m_rowsGeneration), QStringLiteral("[Story] profile table"));
}

QCoro::Task<> StoryTabState::computeRows(std::optional<User> user, UserInfo info, quint64 generation)
{
    // Computations can finish out of order. If generation 1 ends after generation 2 was started,
    // it finds m_rowsGeneration at 2 and drops its rows.
    QList<StoryInfoRows::Row> rows = co_await guarded(this, StoryInfoRows::compute(user, info, m_services.basic));
    // A newer record or self-description has its own computation.
    if (generation != m_rowsGeneration)
        co_return;
    m_rows = rows;
    m_rowsReady = true;
    emit infoRowsChanged();
}
