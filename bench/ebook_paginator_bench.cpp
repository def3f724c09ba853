#include "features/ebook/ebook_paginator.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTextLayout>

#include <benchmark/benchmark.h>

// Paginating a whole generated book of about 5 MB (20,000 paragraphs with a heading every 50) at the phone size
// with the defaults, and again after a font change. Run one benchmark per process for its memory figure:
// --benchmark_filter=BM_Paginate/0/18 (Latin) or BM_Paginate/1/18 (CJK).

namespace {

constexpr int kParagraphs = 20000;

const QStringList& latinWords()
{
    static const QStringList words =
        QStringLiteral(
            "the of and to in a is that for it as was with be by on not he this are or his from at which but have an "
            "they you were her she there been one all we their has would when if so no will more about its out up into "
            "them can only other new some what could time these two may then first any my now such like our over man "
            "me "
            "even most made after also did many before must through back years where much your way well down should "
            "because each just those people how too little state good very make world still own see men work long get "
            "here between both life being under never day same another know while last might us great old year off "
            "come since against go came right used take three extraordinarily incomprehensible")
            .split(' ');
    return words;
}

QString latinParagraph(QRandomGenerator& random)
{
    QString text;
    const int length = 200 + int(random.bounded(100));
    while (text.size() < length) {
        text += latinWords()[int(random.bounded(latinWords().size()))];
        text += random.bounded(12) == 0 ? QStringLiteral(", ") : QStringLiteral(" ");
    }
    text[0] = text[0].toUpper();
    return text.trimmed() + '.';
}

QString cjkParagraph(QRandomGenerator& random)
{
    QString text;
    const int length = 70 + int(random.bounded(30)); // about 250 bytes of UTF-8
    while (text.size() < length) {
        text += QChar(char16_t(0x4E00 + random.bounded(0x5000)));
        if (random.bounded(10) == 0)
            text += random.bounded(3) == 0 ? QChar(0x3002) : QChar(0xFF0C);
    }
    return text;
}

QList<Block> book(bool cjk)
{
    QRandomGenerator random(42);
    QList<Block> blocks;
    blocks.reserve(kParagraphs + kParagraphs / 50);
    for (int i = 0; i < kParagraphs; ++i) {
        Block block;
        if (i % 50 == 0) {
            block.type = QStringLiteral("heading");
            block.level = 1 + (i / 50) % 3;
            block.text = cjk ? cjkParagraph(random).left(12) : latinParagraph(random).left(40);
            blocks.push_back(block);
            block = Block();
        }
        block.text = cjk ? cjkParagraph(random) : latinParagraph(random);
        block.anchorId = QStringLiteral("p") + QString::number(i);
        blocks.push_back(block);
    }
    return blocks;
}

qint64 utf8Size(const QList<Block>& blocks)
{
    qint64 bytes = 0;
    for (const Block& b : blocks)
        bytes += b.text.toUtf8().size();
    return bytes;
}

// The resident high-water mark of the process, in bytes.
qint64 peakResident()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

qint64 resident()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

} // namespace

static void BM_Paginate(benchmark::State& state)
{
    const QList<Block> blocks = book(state.range(0) == 1);
    // 18: the defaults; 20: after a font change, when the reader lays the book out again.
    const LayoutConfig config = LayoutConfig().copyWith(double(state.range(1)));
    const qint64 before = resident();
    qint64 pages = 0;
    for (auto _ : state) {
        const auto laidOut = EbookPaginator::paginate(blocks, config, QSizeF(390, 700));
        pages = laidOut.size();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["book_MB"] = double(utf8Size(blocks)) / 1e6;
    state.counters["pages"] = double(pages);
    state.counters["peak_above_book_MB"] = double(peakResident() - before) / 1e6;
}
BENCHMARK(BM_Paginate)
    ->Args({0, 18})
    ->Args({0, 20})
    ->Args({1, 18})
    ->Args({1, 20})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The floor: Qt's text layout alone over the same paragraphs at the same width and font, once.
static void BM_BareTextLayout(benchmark::State& state)
{
    const QList<Block> blocks = book(state.range(0) == 1);
    QFont font;
    font.setPixelSize(18);
    QTextOption option(Qt::AlignJustify);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    for (auto _ : state) {
        int lines = 0;
        for (const Block& b : blocks) {
            QTextLayout layout(b.text, font);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(358);
                ++lines;
            }
            layout.endLayout();
        }
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_BareTextLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
