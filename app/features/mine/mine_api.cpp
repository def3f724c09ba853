/*
 * Sends a password change for the username held in the preferences and turns the server's reply
 * into a bool. The member fields are encoded first and travel as one text value, jsonStr, inside
 * the form.
 */
#include "features/mine/mine_api.h"

#include "core/network/api_client.h"
#include "core/storage/app_prefs.h"
#include "core/utils/tv_json.h"

using nlohmann::ordered_json;

QCoro::Task<bool> MineApi::changePassword(QString newPassword)
{
    ApiClient::checkMemberText(newPassword);
    const ordered_json json = {{"username", AppPrefs::username().toStdString()},
                               {"password", newPassword.toStdString()}};
    ordered_json form = {{"type", "changePassword"}, {"jsonStr", TvJson::encode(json).toStdString()}};
    const ordered_json answer = co_await ApiClient::instance().postForm(QStringLiteral("user"), std::move(form));
    const auto result = answer.find("result");
    if (result == answer.end())
        co_return false;
    // A missing result, or one of another type such as the number 1, counts as failure.
    co_return (result->is_boolean() && result->get<bool>()) ||
        (result->is_string() && result->get<std::string>() == "true");
}
