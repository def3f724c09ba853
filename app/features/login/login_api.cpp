/*
 * Sends the account check as a form post and turns the JSON answer into a LoginApiResult. The
 * reading tolerates missing fields and several kinds of value, and falls back to "fail" and 0.
 */
#include "login_api.h"

#include "core/network/api_client.h"
#include "core/storage/db_naming.h"
#include "core/utils/tv_json.h"

using nlohmann::ordered_json;

namespace {

QString textOf(const ordered_json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Another kind becomes its JSON text: a boolean true reads as "true", which is not "success".
    return QString::fromStdString(value.dump());
}

// 1, 1.0 and "1" all read as 1, and a fraction is cut off. A boolean, a null or a text that is no
// integer gives 0.
qint64 lockedOf(const ordered_json& answer)
{
    auto it = answer.find("locked");
    if (it == answer.end())
        return 0;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_float())
        return static_cast<qint64>(it->get<double>());
    if (it->is_string()) {
        bool ok = false;
        const qint64 value = QString::fromStdString(it->get<std::string>()).toLongLong(&ok, 10);
        return ok ? value : 0;
    }
    return 0;
}

} // namespace

LoginApiResult LoginApiResult::fromAnswer(const ordered_json& answer)
{
    LoginApiResult out;
    if (!answer.is_object())
        return out;
    if (auto it = answer.find("result"); it != answer.end() && !it->is_null())
        out.result = textOf(*it);
    out.locked = lockedOf(answer);
    // A success with an empty or unsafe user name becomes "fail" and leaves user unset; locked
    // keeps the value read above.
    if (out.isSuccess()) {
        User user = User::fromJson(answer);
        if (user.username.isEmpty() || !DbNaming::isSafeUserName(user.username))
            out.result = QStringLiteral("fail");
        else
            out.user = user;
    }
    return out;
}

QCoro::Task<LoginApiResult> LoginApi::checkAccount(QString account, QString password, QString resource)
{
    // Both checks stand before the request, so a refused text throws without reaching the network.
    ApiClient::checkMemberText(account);
    ApiClient::checkMemberText(password);
    ordered_json json = {
        {"account", account.toStdString()},
        {"password", password.toStdString()},
        {"resource", resource.toStdString()},
        {"AppName", "Skelby"},
    };
    // The account data travels as one TvJson-encoded text inside the jsonStr field, not as form
    // fields of its own.
    ordered_json form = {{"type", "checkAccount"}, {"jsonStr", TvJson::encode(json).toStdString()}};
    const ordered_json answer = co_await ApiClient::instance().postForm(QStringLiteral("user"), std::move(form));
    co_return LoginApiResult::fromAnswer(answer);
}
