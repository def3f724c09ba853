// libFuzzer target over the receiving side of the XMPP client: the bytes of one input go, cut into chunks, through
// the transport's receiving step (XmppStreamReader) and every element through the service's routing and readers.
// Must never crash, hang or grow without bound. Two round trips are checked on every input as well:
// - valid stanzas built from the input's text, joined and cut at arbitrary bytes, split back into the same list;
// - any text escaped and read again gives the text back (characters XML does not allow as U+FFFD).
#include "features/xmpp/message_extent_xml.h"
#include "features/xmpp/xmpp_service_impl.h"
#include "features/xmpp/xmpp_stanzas.h"
#include "features/xmpp/xmpp_stream_reader.h"
#include "features/xmpp/xmpp_xml.h"

#include <QList>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>

namespace {

constexpr qsizetype kElementCap = 1 << 20; // the client's limit for one element

void check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

// What the service does with one received element, short of publishing it.
void route(const QString& element)
{
    const XmppInbound in = XmppStanzas::route(element, QStringLiteral("localhost"));
    (void)XmppServiceImpl::protocolMsgType(in.message);
    (void)MessageExtentXml::parse(in.message.extension);
    if (in.push)
        (void)in.push->pushIq();
}

// Feeds bytes in chunks of the given sizes (cycled) to a fresh reader; the elements it found, or none when the
// stream ended.
std::optional<QStringList> receive(QByteArrayView bytes, const std::vector<qsizetype>& cuts)
{
    XmppStreamReader reader(kElementCap);
    QStringList elements;
    qsizetype at = 0;
    for (size_t i = 0; at < bytes.size(); ++i) {
        const qsizetype n = std::min(cuts[i % cuts.size()], bytes.size() - at);
        const XmppStreamReader::Result read = reader.feed(bytes.sliced(at, n));
        check(!read.proceed);
        elements << read.elements;
        if (read.end != XmppStreamReader::End::None)
            return std::nullopt;
        at += n;
    }
    return elements;
}

// An attribute value in the given quote as a server may write it: "&", "<" and that quote escaped, while ">" and
// the other quote stay raw.
QString attrValue(const QString& text, QChar quote)
{
    QString out = xmlSanitize(text);
    out.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"));
    return out.replace(quote, quote == u'"' ? QStringLiteral("&quot;") : QStringLiteral("&apos;"));
}

// Texts taken from the input: pieces between 0xFF bytes, read as UTF-8 or (every other one) as raw UTF-16, so
// controls, lone surrogates and U+FFFE come up too.
QStringList texts(QByteArrayView data)
{
    QStringList out;
    for (QByteArrayView rest = data; !rest.isEmpty();) {
        const qsizetype end = rest.indexOf('\xff');
        const QByteArrayView piece = end < 0 ? rest : rest.first(end);
        if (out.size() % 2 == 0)
            out << QString::fromUtf8(piece);
        else {
            QString utf16(piece.size() / 2, Qt::Uninitialized);
            std::memcpy(utf16.data(), piece.data(), static_cast<size_t>(utf16.size()) * 2);
            out << utf16;
        }
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
    }
    return out;
}

void checkEscapeRoundTrip(const QString& text)
{
    const QString clean = xmlSanitize(text);
    check(xmlText(QStringLiteral("<b>") + xmlEscape(text) + QStringLiteral("</b>"), u"b") == clean);
    check(xmlAttr(QStringLiteral("<a v=\"") + xmlEscapeAttr(text) + QStringLiteral("\"/>"), u"v") == clean);
    check(xmlAttr(QStringLiteral("<a v='") + attrValue(text, u'\'') + QStringLiteral("'/>"), u"v") == clean);
}

void checkSplitRoundTrip(const QStringList& pieces, std::minstd_rand& random)
{
    QStringList stanzas;
    QString joined;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& t = pieces[i];
        QString stanza;
        switch (i % 3) {
        case 0:
            stanza = QStringLiteral("<message id=\"%1\" to='b@localhost'><body>%2</body></message>")
                         .arg(attrValue(t, u'"'), xmlEscape(t));
            break;
        case 1:
            stanza =
                QStringLiteral("<iq type='set'><push type='TTD_Todo' jsonStr='%1'/></iq>").arg(attrValue(t, u'\''));
            break;
        default:
            stanza = QStringLiteral("<presence from=\"%1\"/>").arg(attrValue(t, u'"'));
            break;
        }
        if (stanza.size() > kElementCap)
            continue;
        stanzas << stanza;
        joined += stanza;
        if (random() % 4 == 0)
            joined += u' '; // a keep-alive between stanzas
    }
    std::vector<qsizetype> cuts;
    for (int i = 0; i < 16; ++i)
        cuts.push_back(1 + static_cast<qsizetype>(random() % 1460));
    const QByteArray bytes = joined.toUtf8();
    const std::optional<QStringList> elements = receive(bytes, cuts);
    check(elements.has_value() && *elements == stanzas);

    // What the service reads out of them is what went in.
    for (qsizetype i = 0; i < stanzas.size() && i < pieces.size(); ++i) {
        const XmppInbound in = XmppStanzas::route(stanzas[i], QStringLiteral("localhost"));
        const QString clean = xmlSanitize(pieces[i]);
        if (i % 3 == 0)
            check(in.message.id == clean && in.message.body == clean);
        else if (i % 3 == 1)
            check(in.push && in.push->data.value(QStringLiteral("jsonStr")) == clean);
        else
            check(in.from == clean);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The first byte chooses the chunk size, so multi-byte characters and tags are cut at every place.
    const std::vector<qsizetype> chunk{1 + data[0] % 61};
    const QByteArrayView stream = input.sliced(1);
    XmppStreamReader reader(kElementCap);
    for (qsizetype at = 0; at < stream.size(); at += chunk[0]) {
        const XmppStreamReader::Result read = reader.feed(stream.sliced(at, std::min(chunk[0], stream.size() - at)));
        for (const QString& element : read.elements)
            route(element.trimmed());
        if (read.end != XmppStreamReader::End::None)
            break;
    }

    const QStringList pieces = texts(stream);
    std::minstd_rand random(static_cast<unsigned>(qHash(stream)));
    for (const QString& t : pieces)
        checkEscapeRoundTrip(t);
    checkSplitRoundTrip(pieces, random);
    return 0;
}
