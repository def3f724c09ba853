#include "xmpp_log.h"

#include <QDebug>

namespace {

XmppLog::Sink& sink()
{
    static XmppLog::Sink s;
    return s;
}

} // namespace

void XmppLog::write(const QString& line)
{
    if (sink()) {
        sink()(line);
        return;
    }
    qInfo().noquote() << line;
}

void XmppLog::setSink(Sink s) { sink() = std::move(s); }
