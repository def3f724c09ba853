// Sorting a plate of 10,000 notes of 40 characters, mixed digits, Latin letters, Chinese and symbols.
#include "core/utils/abo_sort.h"

#include <QList>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

QList<QString> mixedNotes(int count)
{
    // The fixed seed gives the same notes in every run, so timings can be compared.
    QRandomGenerator random(31);
    const QString latin = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ");
    QList<QString> notes;
    notes.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString note;
        const int kind = i % 4;
        for (int c = 0; c < 40; ++c) {
            // The bound is exclusive: the Chinese branch ends at 0x4E00 + 0x51A5 = 0x9FA5, the
            // last one at 0x21 + 0x5D = 0x7E. That last range also holds digits and letters.
            if (kind == 0)
                note += QChar(u'0' + random.bounded(10));
            else if (kind == 1)
                note += latin[random.bounded(int(latin.size()))];
            else if (kind == 2)
                note += QChar(char16_t(0x4E00 + random.bounded(0x51A6)));
            else
                note += QChar(char16_t(0x21 + random.bounded(0x5E)));
        }
        notes.push_back(note);
    }
    return notes;
}

void BM_SortTenThousandNotes(benchmark::State& state)
{
    const QList<QString> notes = mixedNotes(10'000);
    for (auto _ : state) {
        // Each round starts from the unsorted notes, since later rounds would otherwise sort a
        // sorted list. QList shares data until the first write, so the real copy falls within the
        // timed part.
        QList<QString> list = notes;
        sortByAboContent(list, [](const QString& s) { return s; });
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_SortTenThousandNotes)->Unit(benchmark::kMillisecond);

} // namespace
