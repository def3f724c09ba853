#pragma once

#include "models/user.h"

#include <QAbstractListModel>
#include <QHash>
#include <QQmlEngine>
#include <QStringList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// The blocked members as rows ready to draw. A row's member look-up starts the first time the view asks for the
// row (rows are built as they scroll into view) and is shared by every later request for that name while the
// model lives. Until it ends, and when it finds nothing, the row shows the user name and a letter avatar.
class BlockedUserListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the block list page's state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        UsernameRole = Qt::UserRole + 1,
        DisplayNameRole,
        AvatarUrlRole,
        LetterRole,
    };

    using Lookup = std::function<QCoro::Task<std::optional<User>>(QString username)>;

    explicit BlockedUserListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(m_names.size()); }
    QStringList names() const { return m_names; }

    void setLookup(Lookup lookup) { m_lookup = std::move(lookup); }
    void setNames(const QStringList& names);
    // Look-ups started so far (one per name).
    int lookupsStarted() const { return m_started; }

    static QString letterOf(const QString& username);

signals:
    void countChanged();

private:
    struct Info {
        QString displayName;
        QString avatarUrl;
    };

    Info infoFor(const QString& username) const;
    QCoro::Task<> lookUp(QString username);
    void rowsChangedFor(const QString& username);

    QStringList m_names;
    mutable QHash<QString, Info> m_infos;
    mutable int m_started = 0;
    Lookup m_lookup;
};
