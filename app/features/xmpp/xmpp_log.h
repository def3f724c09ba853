#pragma once

#include <QString>

#include <functional>

// Where the XMPP client's log-file lines go. Lines never hold message bodies, passwords or stream tails.
class XmppLog {
public:
    using Sink = std::function<void(const QString& line)>;

    static void write(const QString& line);
    // Replaces the destination (tests); an empty sink restores the default.
    static void setSink(Sink sink);
};
