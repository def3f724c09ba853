/*
 * Completes a partly filled service table for the story pages: a slot the caller has set is kept,
 * an empty one gets the app's default. The work is done on a copy, so the table it is called on
 * stays as it was.
 */
#include "features/story/story_page_services.h"

#include "core/imaging/image_compress.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/plugins/media_picker.h"
#include "core/storage/app_prefs.h"
#include "features/main/app_controllers.h"
#include "features/mine/basic_db.h"

#include <memory>
#include <optional>

namespace {

constexpr int kAvatarMaxSide = 800;
constexpr int kAvatarQuality = 88;

} // namespace

StoryPageServices StoryPageServices::filled() const
{
    StoryPageServices s = *this;
    if (!s.controller)
        s.controller = AppControllers::instance().story();
    if (!s.signedInUser)
        s.signedInUser = [] { return AppPrefs::username(); };
    if (!s.pickAvatar) {
        s.pickAvatar = []() -> QCoro::Task<QString> {
            const std::shared_ptr<MediaPicker> picker = PluginRegistry::shared<MediaPicker>();
            if (!picker)
                co_return QString();
            const std::optional<QString> picked = co_await picker->pickImage(kAvatarMaxSide, kAvatarQuality);
            // No picker and no picture both end as an empty path, so callers have one case to
            // test.
            co_return picked.value_or(QString());
        };
    }
    if (!s.prepareAvatar) {
        s.prepareAvatar = [](QString path) {
            return prepareDesktopImagePath(std::move(path), QStringLiteral("avatar"), kAvatarMaxSide);
        };
    }
    if (!s.storeAvatar)
        s.storeAvatar = [](QString path) { return AppPrefs::setAvatar(std::move(path)); };
    if (!s.basic)
        s.basic = &BasicDb::instance();
    return s;
}
