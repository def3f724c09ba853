#include "features/story/story_api.h"

#include "core/config/app_config.h"
#include "core/network/api_client.h"
#include "core/storage/app_prefs.h"
#include "core/utils/lenient.h"
#include "features/contacts/user_dao.h"

StoryApi& StoryApi::instance()
{
    static StoryApi api;
    return api;
}

QCoro::Task<MemberProfile> StoryApi::getUserFromWeb(QString username)
{
    const QString url = AppConfig::pluginUrl(AppPrefs::serverHostOrDefault()) +
                        QStringLiteral("user?type=getUserFromWeb&username=") +
                        ApiClient::encodeQueryComponent(username);
    const QString text = co_await ApiClient::instance().getText(url);
    const nlohmann::ordered_json map = mapFrom(ApiClient::decodeResponse(text));

    MemberProfile profile;
    profile.user = User::fromJson(map);
    profile.perm = UserPerm::fromJson(map);
    profile.info = UserInfo::fromJson(map);
    // The self-description always belongs to the member asked for, whatever the answer says.
    profile.info.username = username;

    UserDao& dao = UserDao::instance();
    co_await dao.saveUser(profile.user);
    co_await dao.saveUserPerm(profile.perm);
    co_return profile;
}
