/*
 * Stores the list before emitting, so slots reading value() see it.
 */
#include "core/storage/blocked_users_notifier.h"

void BlockedUsersNotifier::setValue(const QStringList& value)
{
    m_value = value;
    emit valueChanged();
}
