/*
 * Loads the member's videos, counters and own record and turns them into the text and maps that
 * QML binds to. QML calls classBegin, which takes the services from the engine's wiring, and then
 * componentComplete, which starts the first load. Later loads come from refresh, which
 * publishClosed also calls after a publication. load writes the members and emits changed, the one
 * notify signal of the properties.
 */
#include "features/mine/video_manage_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "features/chat/avatar_service.h"
#include "features/main/app_wiring.h"

#include <QVariantMap>

#include <cmath>

VideoManagePageState::VideoManagePageState(QObject* parent)
    : QObject(parent)
{
}

VideoManagePageState::VideoManagePageState(VideoPageServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

void VideoManagePageState::classBegin() { m_services = AppWiring::of(qmlEngine(this)).video; }

void VideoManagePageState::componentComplete() { start(); }

void VideoManagePageState::start()
{
    if (m_started)
        return;
    m_started = true;
    refresh();
}

void VideoManagePageState::refresh() { spawn(load(), QStringLiteral("[VIDEO] my videos")); }

// The unit follows from the raw value, before rounding: 1234 gives 1.2K, 9960 gives 10.0K, 10000
// gives 1.0W as W counts ten thousands, and 1500000 gives 1.50M. Negative values are printed as
// they are.
QString VideoManagePageState::formatCount(qint64 value)
{
    const auto scaled = [value](double unit, int decimals, const char* suffix) {
        const double factor = std::pow(10.0, decimals);
        const double rounded = std::round(double(value) / unit * factor) / factor;
        return QString::number(rounded, 'f', decimals) + QLatin1String(suffix);
    };
    if (value < 1000)
        return QString::number(value);
    if (value < 10'000)
        return scaled(1000.0, 1, "K");
    if (value < 1'000'000)
        return scaled(10'000.0, 1, "W");
    return scaled(1'000'000.0, 2, "M");
}

QVariantList VideoManagePageState::works() const
{
    QVariantList list;
    for (const TikTokVideo& v : m_works)
        list.append(QVariantMap{{QStringLiteral("id"), v.id},
                                {QStringLiteral("username"), v.username},
                                {QStringLiteral("title"), v.title},
                                {QStringLiteral("imgUrl"), v.imgUrl()},
                                {QStringLiteral("videoUrl"), v.videoUrl()}});
    return list;
}

QString VideoManagePageState::view() const
{
    // Works from an earlier load keep the grid up while a reload runs or after it failed.
    if (!m_works.isEmpty())
        return QStringLiteral("grid");
    return m_loading ? QStringLiteral("loading") : QStringLiteral("empty");
}

QString VideoManagePageState::emptyText() const { return m_errorText.value_or(AppStrings::noWorks()); }

QString VideoManagePageState::avatarUrl() const
{
    QString path = m_record && !m_record->avatar.isEmpty() ? m_record->avatar : QString();
    if (path.isEmpty() && m_services.storedAvatar)
        path = m_services.storedAvatar();
    return path.isEmpty() ? QString() : AvatarService::resolve(path);
}

QString VideoManagePageState::name() const
{
    if (m_record && !m_record->nickname.isEmpty())
        return m_record->nickname;
    return m_services.storedNickname ? m_services.storedNickname() : QString();
}

QCoro::Task<> VideoManagePageState::load()
{
    m_loading = true;
    m_errorText.reset();
    emit changed();
    const QString me = m_services.username ? m_services.username() : QString();
    try {
        // An unset slot takes the same way as a failed call, so its text ends up in emptyText.
        if (!m_services.userTikToks)
            throw std::runtime_error("no works");
        const TikTokUserProfile profile = co_await guarded(this, m_services.userTikToks(me));
        std::optional<User> record;
        // The record is optional: when this call fails, record stays empty and the works are still
        // shown.
        try {
            if (m_services.memberProfile)
                record = (co_await guarded(this, m_services.memberProfile(me))).user;
        } catch (const OwnerGone&) {
            // Rethrown so that nothing below touches the members: the owner was destroyed during
            // the await.
            throw;
        } catch (const std::exception&) {
            // Only the stored avatar and name are shown, and any member may publish.
        }
        // Assigned only after both awaits, so a failed works call leaves the previous works,
        // counters and record in place.
        m_works = profile.userWorks;
        m_likes = profile.likeCount;
        m_following = profile.followCount;
        m_followers = profile.followersCount;
        m_record = record;
    } catch (const OwnerGone&) {
        throw;
    } catch (const std::exception& e) {
        m_errorText = QString::fromUtf8(e.what());
    }
    m_loading = false;
    emit changed();
}

bool VideoManagePageState::addTapped()
{
    const qint64 level = m_record ? m_record->level : 0;
    // Level 14 passes and 15 gets the toast. Without a record the level counts as 0, which passes.
    if (level <= kHighestPublishingLevel)
        return true;
    emit toast(AppStrings::tiktokNotPublish());
    return false;
}

void VideoManagePageState::publishClosed(bool published)
{
    if (published)
        refresh();
}
