/*
 * Times the parsing of an update manifest and the comparison of two version strings. Inputs are
 * built before each timed loop, so only the call under test is measured, and its result goes to
 * DoNotOptimize so that the compiler can't drop the call. No result is checked: a wrong answer
 * changes no figure here.
 */
#include "features/update/update_info.h"
#include "features/update/update_service.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

QString typicalManifest()
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<update>
  <!-- Android -->
  <version_apk>2.1.0</version_apk><open_updata_apk>true</open_updata_apk><user_updata_apk>a,b</user_updata_apk>
  <cn_descr_apk>修复问题</cn_descr_apk><en_descr_apk>Fixes</en_descr_apk>
  <cn_url_apk>http://d.example/cn/app.apk</cn_url_apk><en_url_apk>http://d.example/en/app.apk</en_url_apk>
  <version_ios>3.0</version_ios><url_ios>https://apps.example</url_ios>
  <version_win>1.0.5</version_win><open_updata_win>false</open_updata_win><user_updata_win>ann, bob</user_updata_win>
  <cn_descr_win>修复问题</cn_descr_win><en_descr_win>Fixes</en_descr_win>
  <cn_url_win>http://d.example/cn/setup.exe</cn_url_win><en_url_win>http://d.example/en/setup.exe</en_url_win>
</update>)");
}

void BM_ParseTypicalManifest(benchmark::State& state)
{
    const QString xml = typicalManifest();
    for (auto _ : state)
        benchmark::DoNotOptimize(UpdateInfo::parse(xml));
}
BENCHMARK(BM_ParseTypicalManifest);

// A large answer that is no manifest at all (an error page, or garbage full of unclosed comments and tags).
void BM_ParseOneMiBOfGarbage(benchmark::State& state)
{
    QString garbage;
    while (garbage.size() < 1024 * 1024)
        garbage += QStringLiteral("<!-- <div class=\"x\"><version_win attr>1</version_win> <p>text &amp; more</p>");
    for (auto _ : state)
        benchmark::DoNotOptimize(UpdateInfo::parse(garbage));
    // size() counts UTF-16 units of two bytes each, so the rate is in bytes of memory, not
    // characters.
    state.SetBytesProcessed(state.iterations() * garbage.size() * 2);
}
BENCHMARK(BM_ParseOneMiBOfGarbage)->Unit(benchmark::kMillisecond);

void BM_IsVersionNewer(benchmark::State& state)
{
    // Compared as text, "1.0.10" would sort before "1.0.9" because '1' < '9'; only comparing the
    // parts as numbers (10 > 9) ranks it newer.
    const QString server = QStringLiteral("1.0.10");
    const QString local = QStringLiteral("1.0.9");
    for (auto _ : state)
        benchmark::DoNotOptimize(UpdateService::isVersionNewer(server, local));
}
BENCHMARK(BM_IsVersionNewer);

} // namespace
