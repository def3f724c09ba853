// Throughput of the receiving side of the XMPP client on a stream of 10,000 message stanzas:
// decoding and splitting (in 4 KiB chunks, as from the socket) and reading each stanza.
#include "features/xmpp/xmpp_stanzas.h"
#include "features/xmpp/xmpp_xml.h"

#include <QStringDecoder>

#include <benchmark/benchmark.h>

namespace {

constexpr int kStanzas = 10'000;

QByteArray makeStream()
{
    QString stream = QStringLiteral("<?xml version='1.0'?><stream:stream xmlns='jabber:client' version='1.0'>");
    for (int i = 0; i < kStanzas; ++i) {
        QString stanza = XmppStanzas::message(QStringLiteral("message %1 with a & b < c, 你好 😀").arg(i),
                                              QStringLiteral("bob@localhost"), false, QString::number(i), 1,
                                              1'700'000'000'000 + i);
        stanza.insert(8, QStringLiteral(" from='alice@localhost/Merisko-Windows-1600000000000'"));
        stream += stanza;
    }
    return stream.toUtf8();
}

const QByteArray& stream()
{
    static const QByteArray s = makeStream();
    return s;
}

// The receiving step: decode each chunk, then take every complete element off the buffer.
template <typename OnElement>
int splitStream(const QByteArray& bytes, OnElement onElement)
{
    constexpr qsizetype kChunk = 4096;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString buffer;
    int count = 0;
    for (qsizetype at = 0; at < bytes.size(); at += kChunk) {
        buffer += decoder.decode(QByteArrayView(bytes).sliced(at, std::min(kChunk, bytes.size() - at)));
        qsizetype offset = 0;
        for (;;) {
            const XmlTake t = xmlTakeNext(QStringView(buffer).mid(offset));
            if (t.kind == XmlTake::Kind::Element) {
                onElement(QStringView(buffer).mid(offset + t.elementStart, t.elementLength));
                ++count;
            } else if (t.kind != XmlTake::Kind::Skipped) {
                break;
            }
            offset += t.consumed;
        }
        buffer.remove(0, offset);
    }
    return count;
}

void BM_SplitStream(benchmark::State& state)
{
    const QByteArray& bytes = stream();
    for (auto _ : state) {
        const int n = splitStream(bytes, [](QStringView element) { benchmark::DoNotOptimize(element.size()); });
        if (n != kStanzas)
            state.SkipWithError("wrong stanza count");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.SetItemsProcessed(state.iterations() * kStanzas);
}
BENCHMARK(BM_SplitStream)->Unit(benchmark::kMillisecond);

void BM_SplitAndReadStream(benchmark::State& state)
{
    const QByteArray& bytes = stream();
    for (auto _ : state) {
        splitStream(bytes, [](QStringView element) {
            const XmppChatMessage m = XmppStanzas::readMessage(element.toString());
            benchmark::DoNotOptimize(m.body.size());
        });
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.SetItemsProcessed(state.iterations() * kStanzas);
}
BENCHMARK(BM_SplitAndReadStream)->Unit(benchmark::kMillisecond);

} // namespace
