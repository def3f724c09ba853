/*
 * Completes a copy of the services with the app's own server calls and basic data, leaving set
 * slots and the original as they are.
 */
#include "features/mine/profile_editor_services.h"

#include "features/mine/basic_db.h"

ProfileEditorServices ProfileEditorServices::filled() const
{
    ProfileEditorServices s = *this;
    if (!s.fetch)
        s.fetch = [](QString username) { return StoryApi::instance().getUserFromWeb(std::move(username)); };
    if (!s.save)
        s.save = [](User user, UserInfo info) { return StoryApi::instance().saveUserToWeb(user, info); };
    if (!s.basic)
        s.basic = &BasicDb::instance();
    return s;
}
