/*
 * Drives the lecture dialog from loading its list to handing over a result. The QML engine calls
 * classBegin, which fetches the services, and later componentComplete, which starts the one
 * automatic load. The setters, the selection and the video pick then fill the state, with the
 * single signal changed announcing each update. confirm checks the showing tab's input, stores the
 * result and emits accepted, or emits snack with the reason and leaves the dialog's state alone.
 */
#include "features/chat/lecture_dialog_state.h"

#include "core/l10n/app_strings.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/plugins/media_picker.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "features/chat/chat_page_state.h"
#include "features/lecture/lecture_api.h"
#include "features/lecture/lecture_dao.h"
#include "features/media/video_engines.h"
#include "features/main/app_wiring.h"

#include <QDebug>

LectureDialogServices LectureDialogServices::forApp()
{
    LectureDialogServices s;
    // The singletons are looked up when a service is called, not when this set is built.
    s.syncFromWeb = [] { return LectureApi::instance().syncFromWeb(); };
    s.storedLectures = [] { return LectureDao::instance().getAll(); };
    s.videoDurationMs = [](QString path) { return VideoEngines::durationOf(std::move(path)); };
    return s;
}

// Both parameters are taken by value because the coroutine can outlive the caller's own variables
// while it waits.
QCoro::Task<bool> chatVideoTooLong(VideoDurationProbe probe, QString path)
{
    if (!probe)
        co_return false;
    // Stays 0 when the probe throws, so an unreadable length counts as not too long. A video of
    // exactly 1,800,000 ms passes as well.
    qint64 ms = 0;
    try {
        ms = co_await probe(std::move(path));
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Video] length unknown: " + QString::fromUtf8(e.what());
    }
    co_return ms > kMaxChatVideoMs;
}

LectureDialogState::LectureDialogState(QObject* parent)
    : QObject(parent)
{
}

LectureDialogState::LectureDialogState(LectureDialogServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

// Runs before QML assigns the properties, so the services are in place by the time
// componentComplete starts the load.
void LectureDialogState::classBegin() { m_services = AppWiring::of(qmlEngine(this)).chatPage.lectureDialog; }

void LectureDialogState::componentComplete() { start(); }

void LectureDialogState::start()
{
    if (m_started)
        return;
    m_started = true;
    spawn(loadServerList(), QStringLiteral("[Lecture] list"));
}

QCoro::Task<> LectureDialogState::loadServerList()
{
    // Tells "no answer" from "an empty answer": an empty list from the server is kept, and the
    // stored lectures are read only when the sync failed or is not set.
    std::optional<QList<LectureItem>> list;
    try {
        if (m_services.syncFromWeb)
            list = co_await guarded(this, m_services.syncFromWeb());
    } catch (const OwnerGone&) {
        // Not treated as a failed sync, since going on would use members of a dialog that no
        // longer exists.
        throw;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Lecture] library sync failed, stored lectures shown: " + QString::fromUtf8(e.what());
    }
    if (!list) {
        try {
            if (m_services.storedLectures)
                list = co_await guarded(this, m_services.storedLectures());
        } catch (const OwnerGone&) {
            // Without this handler the catch-all below would swallow the exception and the members
            // would still be written.
            throw;
        } catch (...) {
        }
    }
    // If both sources fail the list is empty, but loading still ends.
    m_lectures = list.value_or(QList<LectureItem>());
    m_loading = false;
    emit changed();
}

void LectureDialogState::setTab(int tab)
{
    if (tab == m_tab || (tab != kLibraryTab && tab != kLocalTab))
        return;
    m_tab = tab;
    emit changed();
}

QVariantList LectureDialogState::lectureRows() const
{
    QVariantList rows;
    for (const LectureItem& item : m_lectures) {
        rows << QVariantMap{{QStringLiteral("videoId"), item.videoId},
                            {QStringLiteral("videoName"), item.videoName},
                            {QStringLiteral("thumbUrl"), ChatPageState::resolveRootUrl(item.imgPath)},
                            {QStringLiteral("duration"), item.duration},
                            {QStringLiteral("selected"), m_selected && m_selected->videoId == item.videoId}};
    }
    return rows;
}

void LectureDialogState::select(const QString& videoId)
{
    // An unknown id leaves the earlier choice in place.
    for (const LectureItem& item : std::as_const(m_lectures)) {
        if (item.videoId == videoId) {
            // Stored as a copy, so the choice does not depend on the list staying as it is.
            m_selected = item;
            emit changed();
            return;
        }
    }
}

void LectureDialogState::pickVideo() { spawn(pickVideoFile(), QStringLiteral("[Lecture] pick")); }

QCoro::Task<> LectureDialogState::pickVideoFile()
{
    // Held in the coroutine so that the picker stays alive while its dialog is open.
    const std::shared_ptr<MediaPicker> picker = PluginRegistry::shared<MediaPicker>();
    if (!picker)
        co_return;
    const std::optional<QString> path = co_await guarded(this, picker->pickVideo());
    if (!path || path->isEmpty())
        co_return;
    const bool tooLong = co_await guarded(this, chatVideoTooLong(m_services.videoDurationMs, *path));
    if (tooLong) {
        emit snack(AppStrings::videoTooLong());
        co_return;
    }
    // Written only after both waits and the length check.
    m_videoPath = *path;
    emit changed();
}

void LectureDialogState::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit changed();
}

void LectureDialogState::setDays(int days)
{
    if (days == m_days)
        return;
    // Out-of-range input is clamped, not refused: 45 becomes 30 and -1 becomes 0.
    m_days = qBound(0, days, 30);
    emit changed();
}

void LectureDialogState::setHours(int hours)
{
    if (hours == m_hours)
        return;
    m_hours = qBound(0, hours, 23);
    emit changed();
}

void LectureDialogState::setMinutes(int minutes)
{
    if (minutes == m_minutes)
        return;
    m_minutes = qBound(0, minutes, 59);
    emit changed();
}

QString LectureDialogState::pickText() const
{
    return m_videoPath.isEmpty() ? AppStrings::lecturePickVideo() : AppStrings::lectureVideoSelected();
}

QString LectureDialogState::noteText() const
{
    // The setters keep all three values at 0 or above, so this is true exactly when limitTimeMs
    // gets a span above zero.
    return m_days > 0 || m_hours > 0 || m_minutes > 0 ? AppStrings::lectureExpiredAfter()
                                                      : AppStrings::lectureLongTerm();
}

qint64 LectureDialogState::limitTimeMs(int days, int hours, int minutes, qint64 nowMs)
{
    // The cast makes the whole product 64-bit; 30 days are 2,592,000,000 ms, too many for a 32-bit
    // int. One day, 2 hours and 30 minutes are 1590 minutes, or 95,400,000 ms.
    const qint64 span = ((qint64(days) * 24 + hours) * 60 + minutes) * 60'000;
    // An empty span must give 0 and not nowMs, which would mean expiring at once.
    return span <= 0 ? 0 : nowMs + span;
}

bool LectureDialogState::confirm()
{
    // The span counts from the moment of OK, not from when the dialog opened.
    const qint64 limit = limitTimeMs(m_days, m_hours, m_minutes, Clock::instance().nowMs());
    if (m_tab == kLocalTab) {
        if (m_videoPath.isEmpty()) {
            emit snack(AppStrings::lecturePickVideoFirst());
            return false;
        }
        // An empty title is accepted; the check and the result both use the trimmed text.
        const QString title = m_title.trimmed();
        // The lecture body separates its pairs with these two; a title holding one would break it.
        if (title.contains(QStringLiteral("∯")) || title.contains(QStringLiteral("≫"))) {
            emit snack(AppStrings::lectureTitleInvalid());
            return false;
        }
        m_result = LectureResult{m_videoPath, title, limit, std::nullopt};
    } else {
        if (!m_selected) {
            emit snack(AppStrings::lecturePickFirst());
            return false;
        }
        // Path and title stay empty here; the item is what marks a library lecture.
        m_result = LectureResult{QString(), QString(), limit, m_selected};
    }
    // Emitted after m_result is set, so a slot can read result() straight away.
    emit accepted();
    return true;
}
