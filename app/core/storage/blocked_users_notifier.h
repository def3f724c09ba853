#pragma once

#include <QObject>
#include <QStringList>

// The user names the member has blocked, for views that follow the list.
class BlockedUsersNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList value READ value NOTIFY valueChanged)

public:
    using QObject::QObject;

    QStringList value() const { return m_value; }
    // Notifies on every call, also when the list is the same.
    void setValue(const QStringList& value);

signals:
    void valueChanged();

private:
    QStringList m_value;
};
