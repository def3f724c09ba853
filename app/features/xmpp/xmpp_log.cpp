/*
 * Hands each line to the installed sink, or to the log file while none is set.
 */
#include "xmpp_log.h"

#include "core/debug_log/log_file.h"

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
    logToFile(line);
}

void XmppLog::setSink(Sink s) { sink() = std::move(s); }
