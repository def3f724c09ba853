#pragma once

#include "models/user.h"

#include <QString>

#include <optional>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

// The server's answer to an account check.
struct LoginApiResult {
    QString result = QStringLiteral("fail");
    // Present exactly when result is "success" and the answer names a user that may own local files.
    std::optional<User> user;
    qint64 locked = 0;

    bool isSuccess() const { return result == QLatin1String("success"); }

    // A "success" without a usable user name is read as "fail": the name later names the account's files.
    static LoginApiResult fromAnswer(const nlohmann::ordered_json& answer);
};

class LoginApi {
public:
    // Form post of the account check to the stored server host. Member-typed text with TvJson separators is
    // refused before anything is sent; transport failures raise ApiException.
    static QCoro::Task<LoginApiResult> checkAccount(QString account, QString password, QString resource);

private:
    LoginApi() = delete;
};
