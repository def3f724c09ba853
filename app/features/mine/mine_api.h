#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// The server call of the "Other" page.
class MineApi {
public:
    // Sets the signed-in member's password: true when the server's "result" is true (boolean or text). A password
    // holding the TvJson separators is refused before anything is sent; failures raise ApiException.
    static QCoro::Task<bool> changePassword(QString newPassword);

private:
    MineApi() = delete;
};
