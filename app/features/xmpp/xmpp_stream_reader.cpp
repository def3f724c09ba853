/*
 * Turns raw socket chunks into finished elements. Each feed decodes a chunk, appends it to
 * m_buffer and lets the splitter take steps until it wants more text or the stream ends. Once
 * m_stopped is set, feed returns empty results until restart is called.
 */
#include "xmpp_stream_reader.h"

namespace {

bool isProceed(QStringView element)
{
    // The character after the name decides, so "<proceedings>" does not count as a proceed
    // element.
    const QStringView tag = u"<proceed";
    if (!element.startsWith(tag) || element.size() == tag.size())
        return false;
    const QChar next = element[tag.size()];
    return next == u'/' || next == u'>' || next == u' ' || next == u'\t' || next == u'\r' || next == u'\n';
}

} // namespace

XmppStreamReader::XmppStreamReader(qsizetype maxElementChars)
    : m_maxElementChars(maxElementChars)
{
}

void XmppStreamReader::restart()
{
    // A new decoder also drops the bytes of a half-received character. The received count and the
    // awaiting flag carry over.
    m_decoder = QStringDecoder(QStringDecoder::Utf8);
    m_buffer.clear();
    m_splitter.reset();
    m_stopped = false;
}

XmppStreamReader::Result XmppStreamReader::feed(QByteArrayView chunk)
{
    Result result;
    if (m_stopped)
        return result;
    const QString text = m_decoder.decode(chunk);
    m_receivedChars += text.size();
    m_buffer.append(text);

    qsizetype offset = 0;
    while (result.end == End::None) {
        const XmlTake t = m_splitter.next(QStringView(m_buffer).mid(offset));
        if (t.kind == XmlTake::Kind::NeedMore)
            break;
        switch (t.kind) {
        case XmlTake::Kind::Element: {
            const QStringView element = QStringView(m_buffer).mid(offset + t.elementStart, t.elementLength);
            if (m_awaitingProceed && isProceed(element)) {
                // Elements cut earlier from this same chunk are dropped too, as they also came in
                // clear.
                result.elements.clear();
                result.proceed = true;
                m_stopped = true;
                m_buffer.clear();
                m_splitter.reset();
                return result;
            }
            result.elements << element.toString();
            break;
        }
        case XmlTake::Kind::StreamEnd:
            result.end = End::Closed;
            break;
        case XmlTake::Kind::Broken:
            result.end = End::Broken;
            break;
        default:
            break;
        }
        offset += t.consumed;
    }
    if (result.end == End::None) {
        // The splitter's positions count from the front of the unfinished element, so exactly the
        // consumed text must go. The size test below then measures only that remainder, not the
        // whole chunk.
        m_buffer.remove(0, offset);
        if (m_buffer.size() > m_maxElementChars)
            result.end = End::TooLarge;
    }
    if (result.end != End::None) {
        m_stopped = true;
        m_buffer.clear();
        m_splitter.reset();
    }
    return result;
}
