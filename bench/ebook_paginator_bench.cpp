#include "features/ebook/ebook_paginator.h"

#include "support/ebook_book.h"
#include "support/process_probe.h"

#include <QTextLayout>

#include <benchmark/benchmark.h>

// Paginating a whole generated book of about 5 MB (20,000 paragraphs with a heading every 50) at the phone size
// with the defaults, and again after a font change. Run one benchmark per process for its memory figure:
// --benchmark_filter=BM_Paginate/0/18 (Latin) or BM_Paginate/1/18 (CJK).

namespace {

using bench_ebook::book;
using bench_ebook::utf8Size;

} // namespace

static void BM_Paginate(benchmark::State& state)
{
    const QList<Block> blocks = book(state.range(0) == 1);
    // 18: the defaults; 20: after a font change, when the reader lays the book out again.
    const LayoutConfig config = LayoutConfig().copyWith(double(state.range(1)));
    const qint64 before = residentBytes();
    qint64 pages = 0;
    for (auto _ : state) {
        const auto laidOut = EbookPaginator::paginate(blocks, config, QSizeF(390, 700));
        pages = laidOut.size();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["book_MB"] = double(utf8Size(blocks)) / 1e6;
    state.counters["pages"] = double(pages);
    state.counters["peak_above_book_MB"] = double(peakResidentBytes() - before) / 1e6;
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
