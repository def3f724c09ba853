#pragma once

#include "xmpp_xml.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

// The receiving side of one connection as plain text work: decodes chunks of bytes, cuts the complete top-level
// elements off the front and says when the stream has to end. The socket transport feeds it what it reads.
class XmppStreamReader {
public:
    enum class End {
        None,
        Closed,   // the peer's closing stream tag
        Broken,   // markup that is no element
        TooLarge, // an element longer than the limit
    };

    struct Result {
        QStringList elements; // complete elements in arrival order
        // The server's go-ahead for TLS arrived. Nothing read in clear is handed on: neither what came with it
        // nor anything behind it, until restart.
        bool proceed = false;
        End end = End::None;
    };

    explicit XmppStreamReader(qsizetype maxElementChars);

    Result feed(QByteArrayView chunk);
    // While raised, a proceed element stops the reading of clear text.
    void setAwaitingProceed(bool awaiting) { m_awaitingProceed = awaiting; }
    // A fresh decoder and an empty buffer, reading again: the stream starts over on the TLS layer.
    void restart();
    qint64 receivedChars() const { return m_receivedChars; }

private:
    qsizetype m_maxElementChars;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QString m_buffer;
    XmlSplitter m_splitter;
    bool m_awaitingProceed = false;
    bool m_stopped = false;
    qint64 m_receivedChars = 0;
};
