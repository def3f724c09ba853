/*
 * Builds and takes apart addresses of the form name@host/resource by plain text search, without
 * checking that they are well formed.
 */
#include "xmpp_utils.h"

QString XmppUtils::buildToJid(const QString& name, const XmppSettings& settings)
{
    if (name.contains(u"center"))
        return name + u'@' + settings.centreRoomService + u'.' + settings.domain;
    if (name.contains(u"group"))
        return name + u'@' + settings.groupRoomService + u'.' + settings.domain;
    return name + u'@' + settings.domain;
}

QString XmppUtils::stripResource(const QString& address)
{
    const qsizetype slash = address.indexOf(u'/');
    return slash < 0 ? address : address.left(slash);
}

QString XmppUtils::bareName(const QString& address)
{
    const QString bare = stripResource(address);
    const qsizetype at = bare.indexOf(u'@');
    return at < 0 ? bare : bare.left(at);
}

QString XmppUtils::resourceOf(const QString& address)
{
    // The first slash splits, so "a@b/c/d" gives "c/d"; without a slash the result is a null
    // string.
    const qsizetype slash = address.indexOf(u'/');
    return slash < 0 ? QString() : address.mid(slash + 1);
}
