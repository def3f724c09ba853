/*
 * Times three AppStrings calls: a plain text in both languages, one with two arguments in Chinese
 * and the house rules in English. Each benchmark sets the language before its loop, so the timing
 * covers the text calls and not the change of preference.
 */
#include "core/l10n/app_strings.h"
#include "core/storage/app_prefs.h"

#include <benchmark/benchmark.h>

// Each text reads the language preference anew: a look-up in the store's memory copy and one comparison.
static void BM_TextGetter(benchmark::State& state)
{
    // Arg(0) runs with "zh" and Arg(1) with "en".
    auto write = AppPrefs::setLanguage(state.range(0) ? QStringLiteral("en") : QStringLiteral("zh"));
    for (auto _ : state)
        benchmark::DoNotOptimize(AppStrings::cancel());
}
BENCHMARK(BM_TextGetter)->Arg(0)->Arg(1);

static void BM_TextWithArguments(benchmark::State& state)
{
    auto write = AppPrefs::setLanguage(QStringLiteral("zh"));
    const QString who = QStringLiteral("ann");
    const QString when = QStringLiteral("2024-05-01 10:00");
    for (auto _ : state)
        benchmark::DoNotOptimize(AppStrings::updateBy(who, when));
}
BENCHMARK(BM_TextWithArguments);

static void BM_HouseRules(benchmark::State& state)
{
    auto write = AppPrefs::setLanguage(QStringLiteral("en"));
    for (auto _ : state)
        benchmark::DoNotOptimize(AppStrings::houseRules());
}
BENCHMARK(BM_HouseRules);
