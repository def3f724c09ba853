#pragma once

#include <QString>

#include <stdexcept>

// A failure of the XMPP client; the text is what the logs and the error source show.
class XmppError : public std::runtime_error {
public:
    explicit XmppError(const QString& text)
        : std::runtime_error(text.toStdString())
    {
    }
    QString text() const { return QString::fromUtf8(what()); }
};

// An attempt that a teardown left behind; its outcome is never used.
class XmppAbandoned : public XmppError {
public:
    XmppAbandoned()
        : XmppError(QStringLiteral("attempt abandoned"))
    {
    }
};
