/*
 * Sends a room's changes to the server by two routes: the settings as a form post with the room
 * encoded inside one field, and the picture as a file upload. Both turn the server's varied
 * answers into a plain result or an ApiException. The upload only yields the picture's path; the
 * page then saves the room with that path.
 */
#include "features/room_info/room_info_api.h"

#include "core/l10n/app_strings.h"
#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/network/upload_form.h"
#include "core/storage/app_prefs.h"
#include "core/utils/lenient.h"
#include "core/utils/tv_json.h"
#include "core/utils/upload_naming.h"

namespace {

using json = nlohmann::ordered_json;

const HttpRequest::Limits kUploadLimits{RoomInfoApi::kUploadTimeoutMs, std::nullopt, RoomInfoApi::kUploadTimeoutMs};

// Only the fields set here reach the server, so a new editable setting has to be added here too.
json savePayload(const Room& room)
{
    json payload = json::object();
    payload["roomName"] = room.roomName.toStdString();
    payload["nickname"] = room.nickname.toStdString();
    payload["avatar"] = room.avatar.toStdString();
    payload["manager"] = room.manager.toStdString();
    payload["hide_member"] = room.hideMember;
    payload["can_chat"] = room.canChat.toStdString();
    payload["close_chat"] = room.closeChat;
    return payload;
}

} // namespace

RoomInfoApi& RoomInfoApi::instance()
{
    static RoomInfoApi api;
    return api;
}

QCoro::Task<bool> RoomInfoApi::saveRoomToWeb(Room room)
{
    // Throws before anything is sent.
    ApiClient::checkMemberText(room.nickname);
    json form = json::object();
    form["type"] = "saveRoomToWeb";
    form["jsonStr"] = TvJson::encode(savePayload(room)).toStdString();
    json answer;
    try {
        answer = co_await ApiClient::instance().postForm(QStringLiteral("chat"), std::move(form));
    } catch (const ApiException& e) {
        // An empty body surfaces as an exception that only its message tells from a real failure,
        // so the text compared here must stay the one thrown for it.
        if (e.message() == AppStrings::emptyResponse())
            co_return true;
        throw;
    }
    if (answer.empty())
        co_return true;
    const auto result = answer.find("result");
    if (result == answer.end())
        co_return false;
    if (result->is_boolean())
        co_return result->get<bool>();
    // Numbers don't count: {"result":1} gives false, {"result":"true"} gives true.
    co_return result->is_string() && result->get<std::string>() == "true";
}

QCoro::Task<QString> RoomInfoApi::uploadRoomAvatar(QString roomName, QString filePath)
{
    UploadForm form;
    // The room's name, not the member's: the server files the picture under the room.
    form.fields = {{QStringLiteral("username"), roomName}, {QStringLiteral("type"), QStringLiteral("head")}};
    // The file name is still built from the signed-in member; only the form field carries the
    // room.
    form.files = {{QStringLiteral("head"),
                   androidUploadImageName(AppPrefs::username()),
                   QStringLiteral("image/jpeg"),
                   filePath,
                   {}}};
    const QString url = ApiClient::instance().baseUrl() + QStringLiteral("upload");
    const QByteArray bytes = co_await UploadForm::post(url, std::move(form), kUploadLimits);
    // This answer may come as JSON or TvJson, unlike the story uploads' TvJson.
    const QString text = ApiClient::decodeLenient(bytes);
    // Tested before decoding, so an empty reply gets its own message.
    if (text.isEmpty())
        throw ApiException(AppStrings::groupAvatarUploadEmpty());
    const json answer = ApiClient::decodeResponse(text);
    if (!answer.is_object() || textAt(answer, "result") != QLatin1String("true"))
        throw ApiException(AppStrings::groupAvatarUploadFail(text));
    co_return textAt(answer, "avatar");
}
