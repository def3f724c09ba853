/*
 * Builds the entry lists of a settings-like page and runs what an entry starts. activate() opens a
 * page if pageOf() knows the key; the other keys start an action that takes the busy flag through
 * begin(). An action asks its question through ask(), which stores a continuation, and answer()
 * later runs that continuation with the text, or with nothing on cancel. Coroutines do the service
 * work, and finish() gives the flag back. The services are optional callbacks, set in start()
 * before the lists are first built.
 */
#include "features/mine/mine_page_state.h"

#include "core/config/app_config.h"
#include "core/l10n/app_strings.h"
#include "core/network/media_cache_cleanup.h"
#include "core/utils/async.h"
#include "core/utils/tv_json.h"
#include "features/main/app_wiring.h"
#include "features/mine/build_info.h"

#include <QDebug>

namespace {

const QString kRule = QStringLiteral("rule");
const QString kVideo = QStringLiteral("video");
const QString kEbook = QStringLiteral("ebook");
const QString kSettings = QStringLiteral("settings");
const QString kPassword = QStringLiteral("password");
const QString kBlock = QStringLiteral("block");
const QString kCache = QStringLiteral("cache");
const QString kCountry = QStringLiteral("country");
const QString kLogout = QStringLiteral("logout");

// The short-video feature's page; a placeholder stands in until it is built.
const QString kVideoPage = QStringLiteral("VideoManagePage");
const QString kEbookPage = QStringLiteral("EbookListPage");

QVariantMap entry(const QString& key, const QString& label, const QString& icon, const QString& trailing = {},
                  const QString& gate = {})
{
    return {{QStringLiteral("key"), key},
            {QStringLiteral("label"), label},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("trailing"), trailing},
            {QStringLiteral("gate"), gate}};
}

QString icon(const char* name) { return QStringLiteral("qrc:/qt/qml/Marlowfen/assets/ui/") + QLatin1String(name); }

} // namespace

MinePageState::MinePageState(QObject* parent)
    : QObject(parent)
{
    m_split.setStoredWidth(kStartListWidth);
}

MinePageState::MinePageState(MineServices services, QObject* parent)
    : QObject(parent)
{
    m_split.setStoredWidth(kStartListWidth);
    start(std::move(services));
}

void MinePageState::classBegin() { start(AppWiring::of(qmlEngine(this)).mine); }

// Reached from classBegin() in QML and from the second constructor otherwise. The services must be
// stored first, because both the listener and rebuild() read them.
void MinePageState::start(MineServices services)
{
    m_services = std::move(services);
    connect(&m_split, &SplitPaneState::changed, this, &MinePageState::windowWidthChanged);
    if (m_services.listenBlocked)
        m_services.listenBlocked(this, [this] { rebuild(); });
    rebuild();
}

// A missing callback or an empty country counts as China; any text other than "China" counts as
// overseas.
bool MinePageState::isChina() const
{
    const QString country = m_services.country ? m_services.country() : QString();
    return country.isEmpty() || country == QLatin1String("China");
}

// Makes all three lists anew from the current services, so a change in the blocked users or the
// country shows only after another call. The block entry appears only while someone is blocked.
// Without an isPhoneStyleBuild callback the build counts as phone style, which leaves the ebook
// entry out of m_entries.
void MinePageState::rebuild()
{
    const bool blocked = m_services.blockedUsers && !m_services.blockedUsers().isEmpty();
    const bool phoneStyle = !m_services.isPhoneStyleBuild || m_services.isPhoneStyleBuild();
    const QString country = isChina() ? AppStrings::countryChina() : AppStrings::countryOverseas();

    m_entries.clear();
    m_entries << entry(kRule, AppStrings::rules(), icon("icon_principle_icon.jpg"))
              << entry(kVideo, AppStrings::videoManage(), icon("icon_video_management.png"));
    if (!phoneStyle)
        m_entries << entry(kEbook, AppStrings::ebook(), icon("icon_ebook.png"), {}, QStringLiteral("readBook"));
    m_entries << entry(kPassword, AppStrings::changePassword(), icon("icon_change_pw.jpg"));
    if (blocked)
        m_entries << entry(kBlock, AppStrings::blockListTitle(), icon("icon_block.jpg"));
    m_entries << entry(kCache, AppStrings::clearCache(), icon("icon_clear_cache.jpg"))
              << entry(kCountry, AppStrings::switchCountry(), icon("icon_switch_country.jpg"), country,
                       QStringLiteral("changeServer"))
              << entry(kLogout, AppStrings::logout(), icon("icon_logout.jpg"));

    // These four are the keys selectedKey() accepts, and they don't depend on the build style or
    // on blocked users.
    m_sections = {entry(kRule, AppStrings::rules(), icon("icon_principle_icon.jpg")),
                  entry(kVideo, AppStrings::videoManage(), icon("icon_video_management.png")),
                  entry(kEbook, AppStrings::ebook(), icon("icon_ebook.png"), {}, QStringLiteral("readBook")),
                  entry(kSettings, AppStrings::settings(), {})};

    m_tiles.clear();
    m_tiles << entry(kPassword, AppStrings::changePassword(), icon("icon_change_pw.jpg"))
            << entry(kCache, AppStrings::clearCache(), icon("icon_clear_cache.jpg"));
    if (blocked)
        m_tiles << entry(kBlock, AppStrings::blockListTitle(), icon("icon_block.jpg"));
    // The tile's second line is Chinese in both languages.
    m_tiles << entry(kCountry, AppStrings::switchCountry(), icon("icon_switch_country.jpg"),
                     isChina() ? QStringLiteral("中国") : QStringLiteral("国际"), QStringLiteral("changeServer"))
            << entry(kLogout, AppStrings::logout(), icon("icon_logout.jpg"));
    emit entriesChanged();
}

void MinePageState::refresh() { rebuild(); }

QString MinePageState::selectedKey() const
{
    static const QStringList keys = {kRule, kVideo, kEbook, kSettings};
    // Before a selection, or after one that is not a section, settings is shown. Selecting
    // "cache", for instance, reads back as "settings", although m_selected keeps "cache".
    return keys.contains(m_selected) ? m_selected : kSettings;
}

void MinePageState::select(const QString& key)
{
    if (m_selected == key)
        return;
    m_selected = key;
    emit selectedKeyChanged();
}

void MinePageState::setWindowWidth(qreal width) { m_split.setWindowWidth(width); }

qreal MinePageState::available() const { return m_split.windowWidth() - DesktopLayout::kRailWidth; }

qreal MinePageState::tileWidth(qreal contentWidth)
{
    // Three tiles and the two gaps between them fill the width. With a gap of 10 and a width of
    // 320 a tile gets (320 - 20) / 3 = 100, unless the maximum is smaller.
    return std::min(kMaxTileWidth, (contentWidth - 2 * kTileGap) / 3);
}

QString MinePageState::versionText() const
{
    const BuildInfo& info = BuildInfo::current();
    return AppStrings::versionLabel(BuildInfo::versionText(info.version, info.buildDate));
}

QStringList MinePageState::notices() const { return AppStrings::versionNotices(); }

// An empty map means the key opens no page; activate() relies on that to go on to the actions.
QVariantMap MinePageState::pageOf(const QString& key) const
{
    const auto page = [](const QString& name, QVariantMap properties = {}) {
        return QVariantMap{{QStringLiteral("page"), name}, {QStringLiteral("properties"), properties}};
    };
    if (key == kRule)
        return page(QStringLiteral("TvRulePage"));
    if (key == kVideo)
        return page(kVideoPage);
    if (key == kEbook)
        return page(kEbookPage);
    if (key == kBlock)
        return page(QStringLiteral("BlockListPage"));
    return {};
}

void MinePageState::activate(const QString& key)
{
    const QVariantMap opened = pageOf(key);
    if (!opened.isEmpty()) {
        emit openPage(opened.value(QStringLiteral("page")).toString(),
                      opened.value(QStringLiteral("properties")).toMap());
        return;
    }
    if (key == kPassword)
        changePassword();
    else if (key == kCache)
        clearCache();
    else if (key == kCountry)
        switchCountry();
    else if (key == kLogout)
        confirmLogout();
}

// One flag covers all the actions, so a second one cannot start while a dialog or a service call
// of the first is pending. After a true result each way out, cancelling included, has to reach
// finish(), or the page stays busy.
bool MinePageState::begin()
{
    if (m_busy)
        return false;
    m_busy = true;
    emit busyChanged();
    return true;
}

// Calling it when nothing is running does nothing and emits no signal.
void MinePageState::finish()
{
    if (!m_busy)
        return;
    m_busy = false;
    emit busyChanged();
}

void MinePageState::toast(const QString& text) { emit toastRequested(text); }

// There is one slot for the dialog and its continuation, so a new question replaces the one
// before. The kind must not be empty, since answer() takes an empty m_dialog to mean that no
// dialog is open.
void MinePageState::ask(const QString& kind, const QString& title, const QString& text, const QString& hint,
                        Answer then)
{
    m_dialog = kind;
    m_dialogTitle = title;
    m_dialogText = text;
    m_dialogHint = hint;
    m_then = std::move(then);
    emit dialogChanged();
}

void MinePageState::answer(bool ok, const QString& text)
{
    if (m_dialog.isEmpty())
        return;
    // The continuation is moved out and the dialog cleared before it runs, because it may call
    // ask() itself, as the old-password step does. Clearing afterwards would wipe the new
    // question. A second answer to the same dialog finds m_dialog empty and is dropped.
    Answer then = std::move(m_then);
    m_then = {};
    m_dialog.clear();
    m_dialogTitle.clear();
    m_dialogText.clear();
    m_dialogHint.clear();
    emit dialogChanged();
    // Confirming with an empty field passes an empty text, which differs from the nullopt of a
    // cancel.
    if (then)
        then(ok ? std::optional<QString>(text) : std::nullopt);
}

// Two questions in a row under one busy flag: the old password is compared here with the held one,
// and only a match leads to the question for the new one.
void MinePageState::changePassword()
{
    if (!begin())
        return;
    ask(QStringLiteral("oldPassword"), AppStrings::verifyOldPwd(), {}, AppStrings::enterOldPwd(),
        [this](std::optional<QString> old) {
            if (!old) {
                finish();
                return;
            }
            // Without a held password nothing can match, not even an empty answer.
            const std::optional<QString> held = m_services.heldPassword ? m_services.heldPassword() : std::nullopt;
            if (!held || held->isEmpty() || *old != *held) {
                toast(AppStrings::wrongPasswordBang());
                finish();
                return;
            }
            ask(QStringLiteral("newPassword"), AppStrings::newPassword(), {}, AppStrings::enterNewPwd(),
                [this](std::optional<QString> fresh) {
                    // An empty new password ends the action quietly, just like a cancel.
                    if (!fresh || fresh->isEmpty()) {
                        finish();
                        return;
                    }
                    spawn(sendNewPassword(*fresh), QStringLiteral("[Mine] change password"));
                });
        });
}

QCoro::Task<> MinePageState::sendNewPassword(QString password)
{
    // Checked before the service is called, so the user gets a message about the reserved
    // characters and not the general failure text.
    if (TvJson::isUnsafeMemberText(password)) {
        toast(AppStrings::tvJsonReservedText());
        finish();
        co_return;
    }
    if (!m_services.changePassword) {
        finish();
        co_return;
    }
    // The answer counts only for the account that asked, and only while the page is there.
    const QString account = m_services.signedInAccount ? m_services.signedInAccount() : QString();
    // Without a signedInAccount callback there is nothing to compare, and the answer counts.
    const std::function<bool()> sameAccount = [this, account] {
        return !m_services.signedInAccount || m_services.signedInAccount() == account;
    };
    bool changed = false;
    try {
        changed = co_await guarded(this, m_services.changePassword(password), sameAccount);
    } catch (const OwnerGone&) {
        // Has to come before the catch-all, whose handler uses the page to show a toast and
        // finish.
        throw;
    } catch (...) {
        toast(AppStrings::changeFailWith(errorText(std::current_exception())));
        finish();
        co_return;
    }
    if (!changed) {
        toast(AppStrings::changeFail());
        finish();
        co_return;
    }
    qInfo().noquote() << QStringLiteral("[Mine] password changed, leaving the account");
    toast(AppStrings::pwdChanged());
    // The busy flag stays set through the logout; leave() releases it if the page still exists.
    co_await leave();
}

QCoro::Task<> MinePageState::leave()
{
    // The page normally goes with the navigation to the login page.
    const MineServices services = m_services;
    const QPointer<MinePageState> self(this);
    if (services.logout)
        co_await services.logout();
    if (self)
        self->finish();
}

void MinePageState::clearCache()
{
    if (!begin())
        return;
    spawn(measureAndAsk(), QStringLiteral("[Mine] clear cache"));
}

// The size is measured before the question because the dialog text quotes it; without a cacheSize
// callback it quotes 0 bytes. The busy flag taken in clearCache() is held from the measuring to
// the end of clearNow().
QCoro::Task<> MinePageState::measureAndAsk()
{
    qint64 bytes = 0;
    if (m_services.cacheSize)
        bytes = co_await guarded(this, m_services.cacheSize());
    ask(QStringLiteral("clearCache"), AppStrings::confirmClearCache(),
        AppStrings::clearCacheMsgSize(formatCacheSize(bytes)), {}, [this](std::optional<QString> ok) {
            if (!ok) {
                finish();
                return;
            }
            spawn(clearNow(), QStringLiteral("[Mine] clear cache"));
        });
}

QCoro::Task<> MinePageState::clearNow()
{
    bool cleared = true;
    if (m_services.clearCaches)
        cleared = co_await guarded(this, m_services.clearCaches());
    // A partial clearing goes to the log and shows the failure toast, but ends the action like a
    // full one.
    if (!cleared)
        qWarning().noquote() << QStringLiteral("[Mine] clear cache: some files were left");
    toast(cleared ? AppStrings::cacheCleared() : AppStrings::cacheClearFailed());
    finish();
}

void MinePageState::switchCountry()
{
    if (!begin())
        return;
    // The target is the opposite of the current side: from China to overseas, and from any other
    // country to China.
    const QString from = isChina() ? AppStrings::countryChina() : AppStrings::countryOverseas();
    const QString to = isChina() ? AppStrings::countryOverseas() : AppStrings::countryChina();
    ask(QStringLiteral("switchCountry"), AppStrings::confirmSwitchCountry(), AppStrings::switchCountryConfirm(from, to),
        {}, [this](std::optional<QString> ok) {
            if (!ok) {
                finish();
                return;
            }
            spawn(leaveForOtherCountry(), QStringLiteral("[Mine] switch country"));
        });
}

QCoro::Task<> MinePageState::leaveForOtherCountry()
{
    // The host is worked out before switchServer runs, since isChina() reads the current country
    // and could answer differently once the switch is made.
    const QString host = isChina() ? AppConfig::overseasHost() : AppConfig::chinaHost();
    const MineServices services = m_services;
    qInfo().noquote() << QStringLiteral("[Mine] switch country to ") + (isChina() ? "Overseas" : "China");
    const QPointer<MinePageState> self(this);
    // Shown before the wait, because the page may be gone when the switch returns.
    toast(AppStrings::countrySwitched());
    if (services.switchServer)
        co_await services.switchServer(host);
    if (self)
        self->finish();
}

void MinePageState::confirmLogout()
{
    if (!begin())
        return;
    ask(QStringLiteral("logout"), AppStrings::confirmLogout(), AppStrings::confirmLogoutQ(), {},
        [this](std::optional<QString> ok) {
            if (!ok) {
                finish();
                return;
            }
            // The page pointer and the services are passed as parameters, not captured. A
            // coroutine copies its parameters into its own frame, whereas captures live in the
            // lambda object, which is destroyed at the end of this statement while the coroutine
            // may still be waiting. The log helper inside may refer to services because that copy
            // lasts as long as the coroutine.
            spawn(
                [](QPointer<MinePageState> self, MineServices services) -> QCoro::Task<> {
                    const auto log = [&services](const QString& line) {
                        if (services.logToFile)
                            services.logToFile(line);
                    };
                    log(QStringLiteral("[Mine] logout confirmed"));
                    if (self)
                        self->toast(AppStrings::loggedOut());
                    if (services.logout)
                        co_await services.logout();
                    // The account and the location are read after the logout has returned, so
                    // these two lines record the state it left behind.
                    log(QStringLiteral("[Mine] logout done isLogined=") +
                        (services.signedInAccount && !services.signedInAccount().isEmpty() ? "true" : "false"));
                    log(QStringLiteral("[Mine] go /login ok, loc=") +
                        (services.location ? services.location() : QString()));
                    if (self)
                        self->finish();
                }(this, m_services),
                QStringLiteral("[Mine] logout"));
        });
}
