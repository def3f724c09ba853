#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

// App-wide news of members' scores: the latest score per user name of this run. UI thread only.
class UserScoreBus : public QObject {
    Q_OBJECT

public:
    static UserScoreBus& instance();

    // Ignored for an empty user name; notifies only when the stored score changes.
    void publish(const QString& username, qint64 score);
    std::optional<qint64> scoreOf(const QString& username) const;

signals:
    void changed();

private:
    UserScoreBus() = default;

    QHash<QString, qint64> m_scores;
};
