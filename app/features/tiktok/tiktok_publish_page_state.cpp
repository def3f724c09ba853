/*
 * Drives the page that publishes a video: it loads the categories, checks a picked video, asks for
 * its cover and uploads the result. start(), pickVideo() and publish() hand the work to spawned
 * coroutines, which write into the members and emit changed() so that bound properties are read
 * again. These coroutines share the members across their awaits: upload() works on what pick() and
 * loadCategories() have stored, and refuses to begin without a video and a valid category. A
 * failed load, pick or upload becomes a toast, a missing cover is passed over, and OwnerGone is
 * rethrown so that no member is touched after it.
 */
#include "features/tiktok/tiktok_publish_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/plugins/media_picker.h"
#include "core/utils/async.h"
#include "features/main/app_wiring.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace {

QString textOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

} // namespace

TikTokPublishPageState::TikTokPublishPageState(QObject* parent)
    : QObject(parent)
{
}

TikTokPublishPageState::TikTokPublishPageState(VideoPageServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

// QML calls this before it sets the properties and componentComplete() after, so the services are
// in place when start() runs.
void TikTokPublishPageState::classBegin() { m_services = AppWiring::of(qmlEngine(this)).video; }

void TikTokPublishPageState::componentComplete() { start(); }

void TikTokPublishPageState::start()
{
    if (m_started)
        return;
    m_started = true;
    spawn(loadCategories(), QStringLiteral("[VIDEO] categories"));
}

QString TikTokPublishPageState::nameOf(const QString& path)
{
    // An absent separator gives -1: "clip.mp4" has cut -1 and comes back whole, while "C:\a/b.mp4"
    // is cut at the later "/" and gives "b.mp4".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString TikTokPublishPageState::percentOf(double progress)
{
    // A progress of 0.426 becomes 43, and 1.2 becomes 120 and is held at 100.
    const long percent = std::clamp(std::lround(progress * 100.0), 0L, 100L);
    return QString::number(percent) + QLatin1Char('%');
}

QString TikTokPublishPageState::pickedText() const
{
    if (!m_videoPath)
        return {};
    return m_videoName && !m_videoName->isEmpty() ? *m_videoName : *m_videoPath;
}

QString TikTokPublishPageState::hint() const
{
    return m_videoPath ? AppStrings::retapReselect() : AppStrings::pickVideoHint();
}

QString TikTokPublishPageState::percentText() const { return percentOf(m_progress); }

QVariantList TikTokPublishPageState::categories() const
{
    QVariantList list;
    for (const VideoType& type : m_categories)
        list.append(QVariantMap{
            {QStringLiteral("code"), type.code},
            {QStringLiteral("label"), type.nameZh + QStringLiteral("（") + type.nameEn + QStringLiteral("）")}});
    return list;
}

QString TikTokPublishPageState::categoryHint() const
{
    return m_loadingCategories ? AppStrings::loadingCategory() : AppStrings::selectCategory();
}

void TikTokPublishPageState::setCategoryIndex(int index)
{
    // -1 is let through as "nothing chosen"; with 3 categories, 0 to 2 pass and 3 is ignored.
    if (index < -1 || index >= m_categories.size() || index == m_categoryIndex)
        return;
    m_categoryIndex = index;
    emit changed();
}

void TikTokPublishPageState::setVisibility(int visibility)
{
    if (visibility < 0 || visibility > 2 || visibility == m_visibility)
        return;
    m_visibility = visibility;
    emit changed();
}

void TikTokPublishPageState::setTitle(const QString& title)
{
    // Cut first and compared after, so a text that differs only past its 30th UTF-16 unit counts
    // as unchanged and emits nothing.
    const QString cut = title.left(kMaxTitleLength);
    if (cut == m_title)
        return;
    m_title = cut;
    emit changed();
}

QCoro::Task<> TikTokPublishPageState::loadCategories()
{
    m_loadingCategories = true;
    emit changed();
    try {
        if (!m_services.videoTypes)
            throw std::runtime_error("no categories");
        m_categories = co_await guarded(this, m_services.videoTypes());
    } catch (const OwnerGone&) {
        throw;
    } catch (const std::exception& e) {
        // m_categoryIndex keeps its value here; upload() checks it against the emptied list and
        // asks for a category again.
        m_categories.clear();
        emit toast(AppStrings::categoryLoadFailWith(textOf(e)));
    }
    m_loadingCategories = false;
    emit changed();
}

void TikTokPublishPageState::pickVideo() { spawn(pick(), QStringLiteral("[VIDEO] pick")); }

QCoro::Task<> TikTokPublishPageState::pick()
{
    std::optional<QString> path;
    try {
        const std::shared_ptr<MediaPicker> picker = PluginRegistry::shared<MediaPicker>();
        if (!picker)
            throw std::runtime_error("no video picker");
        path = co_await guarded(this, picker->pickVideo());
        if (!path)
            co_return;
        // The system's dialog cannot hold the length to 300 s: the video itself is asked.
        const qint64 ms = m_services.durationOf ? co_await guarded(this, m_services.durationOf(*path)) : 0;
        // Without a durationOf slot the length counts as 0 and the pick is refused. Exactly 300000
        // ms still passes the next check.
        if (ms <= 0)
            throw std::runtime_error("not a video that can be played");
        if (ms > kMaxVideoMs)
            throw std::runtime_error("longer than 300 s");
    } catch (const OwnerGone&) {
        throw;
    } catch (const std::exception& e) {
        emit toast(AppStrings::pickVideoFailWith(textOf(e)));
        co_return;
    }
    // Raised only once the video is accepted, so a cancelled or refused pick leaves the earlier
    // video and its pending cover valid. After two accepted picks the first one holds 1 against a
    // count of 2, and its cover is ignored.
    const quint64 generation = ++m_pickGeneration;
    m_videoPath = *path;
    m_videoName = nameOf(*path);
    m_coverPath.reset();
    emit changed();
    if (!m_services.makeCover)
        co_return;
    try {
        const QString cover = co_await guarded(this, m_services.makeCover(*path));
        if (generation == m_pickGeneration && !cover.isEmpty()) {
            m_coverPath = cover;
            emit changed();
        }
    } catch (const OwnerGone&) {
        throw;
    } catch (const std::exception&) {
        // Published without a cover.
    }
}

void TikTokPublishPageState::publish() { spawn(upload(), QStringLiteral("[VIDEO] publish")); }

QCoro::Task<> TikTokPublishPageState::upload()
{
    // The flag is raised below before the first co_await, so a second call during an upload ends
    // here, without a toast.
    if (m_publishing)
        co_return;
    if (!m_videoPath) {
        emit toast(AppStrings::selectVideoFirst());
        co_return;
    }
    if (m_categoryIndex < 0 || m_categoryIndex >= m_categories.size()) {
        emit toast(AppStrings::selectCategoryFirst());
        co_return;
    }
    m_publishing = true;
    emit changed();

    // Takes the choices as they stand now: later edits, or a cover that arrives during the upload,
    // do not change what is sent.
    VideoPublication publication;
    publication.coverPath = m_coverPath;
    publication.fileName = m_videoName && !m_videoName->isEmpty() ? *m_videoName : QStringLiteral("video.mp4");
    publication.filePath = *m_videoPath;
    publication.visibility = m_visibility;
    publication.title = m_title.trimmed();
    publication.categoryCode = m_categories.at(m_categoryIndex).code;
    // A progress call that comes after the page is destroyed finds this pointer null and does
    // nothing.
    const QPointer<TikTokPublishPageState> alive(this);
    auto onProgress = [alive](double value) {
        if (!alive)
            return;
        alive->m_progress = value;
        emit alive->changed();
    };
    try {
        if (!m_services.publishVideo)
            throw std::runtime_error("no upload");
        const QMap<QString, QString> result =
            co_await guarded(this, m_services.publishVideo(std::move(publication), std::move(onProgress)));
        // Only "1" counts as published; another value or a missing key is reported as no right to
        // publish. The page closes in both cases.
        emit toast(result.value(QStringLiteral("publish")) == QLatin1String("1") ? AppStrings::publishSuccess()
                                                                                 : AppStrings::noPublishRight());
        m_publishing = false;
        emit changed();
        emit closed(true);
        co_return;
    } catch (const OwnerGone&) {
        throw;
    } catch (const std::exception& e) {
        emit toast(AppStrings::publishFailWith(textOf(e)));
    }
    m_publishing = false;
    emit changed();
}
