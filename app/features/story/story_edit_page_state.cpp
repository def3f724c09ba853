/*
 * Fills an editor's text, photos and time from its inputs, takes the user's changes and hands them
 * to the upload queue as a StoryDraft. QML sets the inputs first; componentComplete() then calls
 * start(), which picks the starting values by mode(). Picking and saving are coroutines that wait
 * under guarded() with stillShown() as their condition. They share m_left, set by leave() or by a
 * successful save, while m_picking and m_saving each bar a second run of their own kind.
 */
#include "features/story/story_edit_page_state.h"

#include "core/debug_log/log_file.h"
#include "core/l10n/app_strings.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/plugins/media_picker.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "core/utils/tv_json.h"
#include "features/main/app_wiring.h"
#include "features/story/story_api.h"
#include "features/story/story_list_model.h"
#include "features/story/story_time_picker_state.h"

#include <QDebug>
#include <QJSValue>

namespace {

QString p2s(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QVariantMap mapOf(const QVariant& value)
{
    // A JavaScript object from QML can arrive wrapped in a QJSValue, which has to be unwrapped
    // before it can be read as a map.
    if (value.canConvert<QJSValue>() && value.metaType() == QMetaType::fromType<QJSValue>())
        return qvariant_cast<QJSValue>(value).toVariant().toMap();
    return value.toMap();
}

} // namespace

StoryEditPageState::StoryEditPageState(QObject* parent)
    : QObject(parent)
{
}

StoryEditPageState::StoryEditPageState(StoryEditServices services, QObject* parent)
    : QObject(parent)
    , m_services(services)
{
}

void StoryEditPageState::classBegin() { m_services = AppWiring::of(qmlEngine(this)).storyEdit; }

void StoryEditPageState::setItem(const QVariant& item)
{
    m_itemInput = item;
    const QVariantMap map = item.isNull() ? QVariantMap() : mapOf(item);
    // An empty map counts as no item, so the mode falls back to New instead of editing a blank
    // story.
    m_hasItem = !map.isEmpty();
    m_item = m_hasItem ? StoryItem::fromMap(map) : StoryItem();
    emit inputsChanged();
}

void StoryEditPageState::setInsertAfterTime(const QString& time)
{
    m_insertAfterTime = time;
    emit inputsChanged();
}

StoryEditPageState::Mode StoryEditPageState::mode() const
{
    if (!m_insertAfterTime.isEmpty())
        return Mode::Insert;
    return m_hasItem ? Mode::Edit : Mode::New;
}

QString StoryEditPageState::modeName() const
{
    switch (mode()) {
    case Mode::Insert:
        return QStringLiteral("insert");
    case Mode::Edit:
        return QStringLiteral("edit");
    case Mode::New:
        break;
    }
    return QStringLiteral("new");
}

QString StoryEditPageState::title() const
{
    switch (mode()) {
    case Mode::Insert:
        return AppStrings::insertStoryTitle();
    case Mode::Edit:
        return AppStrings::editStoryTitle();
    case Mode::New:
        break;
    }
    return AppStrings::newStory();
}

void StoryEditPageState::setContent(const QString& content)
{
    if (content == m_content)
        return;
    m_content = content;
    emit contentChanged();
}

QVariantList StoryEditPageState::photoTiles() const
{
    const QString host = AppPrefs::serverHostOrDefault();
    QVariantList tiles;
    for (const QString& path : m_photos)
        tiles << QVariantMap{{QStringLiteral("path"), path},
                             {QStringLiteral("url"), StoryListModel::photoUrl(path, host)},
                             {QStringLiteral("remote"), StoryApi::isServerImagePath(path)}};
    return tiles;
}

void StoryEditPageState::start()
{
    // A second call would overwrite what the user has typed or picked since the first.
    if (m_started)
        return;
    m_started = true;
    switch (mode()) {
    case Mode::Insert:
        m_storyTime = insertTimePlus1(m_insertAfterTime);
        break;
    case Mode::New:
        m_storyTime = today();
        break;
    case Mode::Edit:
        m_content = m_item.content;
        m_photos = m_item.photoList();
        // An edited story without a time starts at the present moment, so the field is not left
        // blank.
        m_storyTime = m_item.storyTime.isEmpty() ? today() : m_item.storyTime;
        break;
    }
    emit contentChanged();
    emit photosChanged();
    emit storyTimeChanged();
}

void StoryEditPageState::pickImages() { spawn(runPickImages(), QStringLiteral("[Story] image pick")); }

QCoro::Task<> StoryEditPageState::runPickImages()
{
    // With seven photos on the page the picker is asked for at most two.
    const int room = kMaxPhotos - int(m_photos.size());
    if (room <= 0 || m_picking || m_left)
        co_return;
    const std::shared_ptr<MediaPicker> picker = PluginRegistry::shared<MediaPicker>();
    if (!picker)
        co_return;
    // One pick at a time: two answers of 9 - n each would pass nine photos.
    m_picking = true;
    QStringList picked;
    try {
        QCoro::Task<QStringList> picking = picker->pickImages(room, kJpegQuality);
        picked = co_await guarded(this, std::move(picking), [this] { return stillShown(); });
    } catch (const OwnerGone&) {
        // The object may no longer exist here, so no member is touched, not even m_picking. This
        // handler has to stand before the general one, which does write members.
        co_return;
    } catch (...) {
        m_picking = false;
        qWarning().noquote() << "[Story] image pick failed: " + errorText(std::current_exception());
        co_return;
    }
    // Cleared before the check for an empty answer; otherwise picking nothing would block every
    // later pick.
    m_picking = false;
    if (picked.isEmpty())
        co_return;
    m_photos += picked;
    emit photosChanged();
}

void StoryEditPageState::removePhoto(int index)
{
    if (index < 0 || index >= m_photos.size())
        return;
    m_photos.removeAt(index);
    emit photosChanged();
}

void StoryEditPageState::answerTime(const QVariant& text)
{
    // A cancelled sheet or an answer after leaving keeps the time as it was.
    if (text.isNull() || !text.isValid() || m_left)
        return;
    const QString answer = text.toString();
    if (answer.isEmpty())
        return;
    m_storyTime = compactStoryTime(answer);
    emit storyTimeChanged();
}

void StoryEditPageState::save() { spawn(runSave(), QStringLiteral("[Story] save")); }

QCoro::Task<> StoryEditPageState::runSave()
{
    if (m_saving || m_left)
        co_return;
    // The checks and the draft both use the trimmed text, so blanks alone are refused while the
    // text in the editor stays as typed.
    const QString content = m_content.trimmed();
    if (content.isEmpty()) {
        emit toastRequested(AppStrings::storyContentNotEmpty());
        co_return;
    }
    if (holdsListSeparators(content)) {
        emit toastRequested(AppStrings::storyContentSeparator());
        co_return;
    }
    if (m_photos.isEmpty()) {
        emit toastRequested(AppStrings::storyPhotoNotEmpty());
        co_return;
    }
    // Set before the first wait, so a second save() during queuing returns at the top and the
    // story is not queued twice.
    m_saving = true;
    emit savingChanged();

    StoryDraft draft;
    draft.content = content;
    draft.images = m_photos;
    draft.storyTime = m_storyTime;
    // Only an edit carries the identity of the existing story. Insert wins over Edit in mode(), so
    // a draft made with insertAfterTime set goes without it even when an item was given.
    if (mode() == Mode::Edit) {
        draft.storyId = m_item.storyId;
        draft.createTime = m_item.createTime;
        draft.editTime = m_item.editTime;
    }
    try {
        QCoro::Task<StoryPendingItem> queuing = m_services.uploadQueue().enqueue(std::move(draft));
        co_await guarded(this, std::move(queuing), [this] { return stillShown(); });
    } catch (const OwnerGone&) {
        co_return;
    } catch (...) {
        const QString why = errorText(std::current_exception());
        // Releasing the flag lets the user try again; text and photos are still in place, as the
        // draft was built from copies.
        m_saving = false;
        emit savingChanged();
        logToFile(QStringLiteral("故事保存失败: ") + why);
        qWarning().noquote() << QStringLiteral("故事入队失败: ") + why;
        emit toastRequested(AppStrings::uploadFailedRetry());
        co_return;
    }
    // Saving stays on until the page is gone.
    emit toastRequested(AppStrings::storyUploadInBackground());
    // Set before the close request, so whatever its receivers trigger already finds the page left:
    // save() and pickImages() return at once.
    m_left = true;
    emit closeRequested(true);
}

QString StoryEditPageState::today(const QDateTime& now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    // 5 January 2024, 07:08:09 gives "20240105070809".
    return QString::number(d.year()) + p2s(d.month()) + p2s(d.day()) + p2s(t.hour()) + p2s(t.minute()) +
           p2s(t.second());
}

QString StoryEditPageState::today() { return today(Clock::instance().nowLocal()); }

QString StoryEditPageState::y4(int year) { return QStringLiteral("%1").arg(std::abs(year), 4, 10, QLatin1Char('0')); }

QString StoryEditPageState::insertTimePlus1(const QString& time)
{
    const bool negative = time.startsWith(u'-');
    const QString rest = negative ? time.mid(1) : time;
    // The fixed offsets below hold only for a four-digit year and five two-digit parts, 14
    // characters in all.
    if (rest.size() != 14)
        return today();
    int parts[6] = {};
    const int starts[6] = {0, 4, 6, 8, 10, 12};
    for (int i = 0; i < 6; ++i) {
        const QString chunk = rest.mid(starts[i], i == 0 ? 4 : 2);
        bool ok = false;
        parts[i] = chunk.toInt(&ok);
        if (!ok)
            return today();
    }
    // The names are references into parts, so the carry below changes the array itself.
    auto& [year, month, day, hour, minute, second] = parts;
    // Each unit is raised only when the one below it overflows: 20231231235959 runs through second
    // 60, minute 60, hour 24, day 32 and month 13 to 20240101000000.
    if (++second >= 60) {
        second = 0;
        if (++minute >= 60) {
            minute = 0;
            if (++hour >= 24) {
                hour = 0;
                // The month length is asked for before the month moves on, so 28 February rolls
                // over in 2023 but becomes the 29th in 2024.
                if (++day > StoryTimePickerState::daysInMonth(year, month)) {
                    day = 1;
                    if (++month > 12) {
                        month = 1;
                        ++year;
                    }
                }
            }
        }
    }
    return (negative ? QStringLiteral("-") : QString()) + y4(year) + p2s(month) + p2s(day) + p2s(hour) + p2s(minute) +
           p2s(second);
}

QString StoryEditPageState::compactStoryTime(const QString& text)
{
    QString compact = text;
    // This strips a leading minus along with the date's dashes, which is why the sign is looked up
    // in the original text and put back.
    compact.remove(u'-').remove(u':').remove(u' ');
    return text.startsWith(u'-') ? QStringLiteral("-") + compact : compact;
}

bool StoryEditPageState::holdsListSeparators(const QString& text)
{
    return text.contains(u'§') || text.contains(TvJson::kEmptyValue) || TvJson::isUnsafeMemberText(text);
}
