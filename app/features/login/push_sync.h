#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <optional>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

class XmppService;
struct XmppPushEvent;

// One listener on the XMPP client's push stream, holding at most one subscription. Every event runs as a task of
// its own, so two quick pushes may finish in either order. UI thread only.
class PushSync : public QObject {
    Q_OBJECT

public:
    // Drops the current subscription, if any, and listens to the given client's pushes instead.
    void attach(XmppService* service);
    // Drops the current subscription.
    QCoro::Task<> detach();
    bool attached() const { return static_cast<bool>(m_subscription); }

    // A push payload as a map of texts: TvJson, or a JSON object when the TvJson reading has no user name. None
    // for a blank text or one that is neither.
    static std::optional<nlohmann::ordered_json> readPayload(const QString& text);
    // The entry as trimmed text ("" when absent).
    static QString entryOf(const nlohmann::ordered_json& map, const char* key);

protected:
    using QObject::QObject;

    // Sets one entry of the stored own record (USER_JSON) unless the record is empty or already holds that value.
    static QCoro::Task<> patchUserJson(const char* key, nlohmann::ordered_json value);

    virtual QCoro::Task<> onPush(XmppPushEvent event) = 0;

private:
    QMetaObject::Connection m_subscription;
};
