// libFuzzer target: bytes as they come off the socket, cut into chunks, decoded, split into stanzas, and every
// stanza read the way the client reads it. Must never crash, hang or grow without bound.
#include "features/xmpp/message_extent_xml.h"
#include "features/xmpp/xmpp_service_impl.h"
#include "features/xmpp/xmpp_stanzas.h"
#include "features/xmpp/xmpp_xml.h"

#include <QStringDecoder>

#include <cstddef>
#include <cstdint>

namespace {

constexpr qsizetype kMaxElementChars = 1 << 16;

void readStanza(const QString& stanza)
{
    const XmppChatMessage message = XmppStanzas::readMessage(stanza);
    (void)XmppServiceImpl::protocolMsgType(message);
    (void)MessageExtentXml::parse(message.extension);
    if (const auto push = XmppStanzas::readPush(stanza))
        (void)push->pushIq();
    (void)xmlAttr(stanza, u"from");
    (void)xmlAttr(stanza, u"type");
    (void)xmlText(stanza, u"ts");
    (void)xmlDecodeEntities(stanza);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the chunk size, so multi-byte characters and tags are cut at every place.
    const size_t chunk = 1 + data[0] % 61;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString buffer;
    for (size_t at = 1; at < size; at += chunk) {
        const size_t n = std::min(chunk, size - at);
        buffer += decoder.decode(QByteArrayView(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(n)));
        qsizetype offset = 0;
        for (;;) {
            const XmlTake t = xmlTakeNext(QStringView(buffer).mid(offset));
            if (t.consumed < 0 || offset + t.consumed > buffer.size())
                __builtin_trap();
            if (t.kind == XmlTake::Kind::Element) {
                if (t.consumed == 0 || t.elementStart + t.elementLength > t.consumed)
                    __builtin_trap();
                readStanza(buffer.mid(offset + t.elementStart, t.elementLength));
                offset += t.consumed;
            } else if (t.kind == XmlTake::Kind::Skipped) {
                if (t.consumed == 0)
                    __builtin_trap(); // no progress: would spin forever
                offset += t.consumed;
            } else if (t.kind == XmlTake::Kind::NeedMore) {
                break;
            } else {
                return 0; // the stream ends here
            }
        }
        buffer.remove(0, offset);
        if (buffer.size() > kMaxElementChars)
            return 0;
    }
    return 0;
}
