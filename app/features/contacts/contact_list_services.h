#pragma once

#include "features/contacts/models/contact_entry.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

// What the contact list page reaches outside itself: the app-wide contact controller, filled by the app's
// wiring. An empty slot makes its step do nothing.
struct ContactListServices {
    using Listen = std::function<QMetaObject::Connection(QObject* context, std::function<void()> onChange)>;

    std::function<QList<ContactGroup>()> groups;
    // The text of the last failed sync; empty when it did not fail.
    std::function<QString()> error;
    // Every change notification of the controller.
    Listen listenContacts;
    std::function<QCoro::Task<>()> ensureLoaded;
    // A sync; ends when it has ended, failed or not.
    std::function<QCoro::Task<>()> refresh;

    static ContactListServices forApp();
};
