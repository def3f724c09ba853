/*
 * Copies a contact row with another avatar, leaving the original untouched.
 */
#include "features/contacts/models/contact_entry.h"

ContactEntry ContactEntry::copyWith(const QString& newAvatar) const
{
    ContactEntry copy = *this;
    copy.avatar = newAvatar;
    return copy;
}
