#pragma once

#include <QObject>
#include <QString>

#include <optional>

// A member's new avatar path.
struct UserAvatarChange {
    QString username;
    QString avatar;

    bool operator==(const UserAvatarChange&) const = default;
};

// App-wide news of a member's new avatar; holds the last change of this run. UI thread only.
class UserAvatarBus : public QObject {
    Q_OBJECT

public:
    static UserAvatarBus& instance();

    // Ignored for an empty user name; otherwise always notifies, also for a repeated pair.
    void publish(const QString& username, const QString& avatar);
    std::optional<UserAvatarChange> last() const { return m_last; }

signals:
    void changed();

private:
    UserAvatarBus() = default;

    std::optional<UserAvatarChange> m_last;
};
