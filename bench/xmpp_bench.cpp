// Throughput of the receiving side of the XMPP client (XmppStreamReader, what the socket transport runs on each
// chunk): decoding and splitting, and reading each stanza. Streams: 10,000 message stanzas in 4 KiB chunks;
// one element of almost 1 MiB in 1,460-byte chunks (a TCP segment), full of tags or plain text; 10,000 small
// stanzas in one chunk.
#include "features/xmpp/xmpp_stanzas.h"
#include "features/xmpp/xmpp_stream_reader.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

constexpr int kStanzas = 10'000;
constexpr qsizetype kElementCap = 1 << 20;

QByteArray makeMessageStream()
{
    QString stream = QStringLiteral("<?xml version='1.0'?><stream:stream xmlns='jabber:client' version='1.0'>");
    for (int i = 0; i < kStanzas; ++i) {
        QString stanza =
            XmppStanzas::message(QStringLiteral("message %1 with a & b < c, 你好 😀").arg(i),
                                 QStringLiteral("bob@localhost"), false, QString::number(i), 1, 1'700'000'000'000 + i);
        stanza.insert(8, QStringLiteral(" from='alice@localhost/Merisko-Windows-1600000000000'"));
        stream += stanza;
    }
    return stream.toUtf8();
}

// One element just under the cap whose body is filled with "<a/>" tags or with plain text.
QByteArray makeLargeElement(bool tags)
{
    const QByteArray open = "<message from='bob@localhost/r' id='big'><body>";
    const QByteArray close = "</body></message>";
    QByteArray out = open;
    while (out.size() + 4 + close.size() < kElementCap - 64)
        out += tags ? "<a/>" : "abcd";
    return out + close;
}

QByteArray makeSmallStanzas()
{
    QByteArray out;
    for (int i = 0; i < kStanzas; ++i)
        out += "<presence from='bob@localhost/r" + QByteArray::number(i) + "' type='unavailable'/>";
    return out;
}

// Feeds bytes in chunks of the given size through a fresh reader; the number of elements found.
int feedInChunks(const QByteArray& bytes, qsizetype chunk, const std::function<void(const QString&)>& onElement = {})
{
    XmppStreamReader reader(kElementCap);
    int count = 0;
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        const XmppStreamReader::Result read =
            reader.feed(QByteArrayView(bytes).sliced(at, std::min(chunk, bytes.size() - at)));
        for (const QString& element : read.elements) {
            if (onElement)
                onElement(element);
            ++count;
        }
        if (read.end != XmppStreamReader::End::None)
            return -1;
    }
    return count;
}

void measure(benchmark::State& state, const QByteArray& bytes, qsizetype chunk, int expected)
{
    for (auto _ : state) {
        if (feedInChunks(bytes, chunk) != expected)
            state.SkipWithError("wrong element count");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_SplitStream(benchmark::State& state)
{
    static const QByteArray bytes = makeMessageStream();
    measure(state, bytes, 4096, kStanzas);
    state.SetItemsProcessed(state.iterations() * kStanzas);
}
BENCHMARK(BM_SplitStream)->Unit(benchmark::kMillisecond);

void BM_SplitAndReadStream(benchmark::State& state)
{
    static const QByteArray bytes = makeMessageStream();
    for (auto _ : state) {
        feedInChunks(bytes, 4096, [](const QString& element) {
            const XmppChatMessage m = XmppStanzas::readMessage(element);
            benchmark::DoNotOptimize(m.body.size());
        });
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.SetItemsProcessed(state.iterations() * kStanzas);
}
BENCHMARK(BM_SplitAndReadStream)->Unit(benchmark::kMillisecond);

void BM_SplitLargeElementOfTags(benchmark::State& state)
{
    static const QByteArray bytes = makeLargeElement(true);
    measure(state, bytes, 1460, 1);
}
BENCHMARK(BM_SplitLargeElementOfTags)->Unit(benchmark::kMillisecond);

// The same size in plain text: the tags' case is measured against it.
void BM_SplitLargeElementOfText(benchmark::State& state)
{
    static const QByteArray bytes = makeLargeElement(false);
    measure(state, bytes, 1460, 1);
}
BENCHMARK(BM_SplitLargeElementOfText)->Unit(benchmark::kMillisecond);

void BM_SplitSmallStanzasInOneChunk(benchmark::State& state)
{
    static const QByteArray bytes = makeSmallStanzas();
    measure(state, bytes, bytes.size(), kStanzas);
    state.SetItemsProcessed(state.iterations() * kStanzas);
}
BENCHMARK(BM_SplitSmallStanzasInOneChunk)->Unit(benchmark::kMillisecond);

} // namespace
