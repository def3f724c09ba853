// Decoding of server answers: a 1 MB TvJson answer and a 1 MB JSON answer, from bytes as they arrive.
#include "core/network/api_client.h"
#include "core/utils/tv_json.h"

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kAnswerBytes = 1024 * 1024;

// A flat map of many short entries, mixed ASCII and Chinese, as list answers carry.
QByteArray tvJsonAnswer()
{
    QByteArray text = "{";
    // The size is checked before each entry, so the text ends slightly above kAnswerBytes, by at
    // most one entry and the closing brace.
    for (int i = 0; text.size() < kAnswerBytes; ++i) {
        if (i > 0)
            text += "§§";
        // Key and value are joined by §: and entries by §§. For i = 1 this appends key_1§:值 value
        // 1 说明文本, while each seventh entry, from i = 0, has a single character as its value.
        text += QStringLiteral("key_%1§:%2")
                    .arg(i)
                    .arg(i % 7 == 0 ? QStringLiteral("卐") : QStringLiteral("值 value %1 说明文本").arg(i))
                    .toUtf8();
    }
    text += '}';
    return text;
}

QByteArray jsonAnswer()
{
    QByteArray text = R"({"result":"success","list":[)";
    for (int i = 0; text.size() < kAnswerBytes; ++i) {
        if (i > 0)
            text += ',';
        // One arg(i) fills all three %1 places, and the .5 after %2 makes every score a fraction:
        // i = 250 gives 50.5.
        text += QStringLiteral(R"({"id":%1,"username":"member_%1","nickname":"昵称 %1","score":%2.5,"vip":true})")
                    .arg(i)
                    .arg(i % 100)
                    .toUtf8();
    }
    text += "]}";
    return text;
}

void decodeAnswer(benchmark::State& state, const QByteArray& bytes)
{
    for (auto _ : state) {
        // Turning the bytes into text is timed along with the decoding, as both are needed for
        // each answer that arrives.
        auto decoded = ApiClient::decodeResponse(ApiClient::decodeLenient(bytes));
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_DecodeTvJsonAnswer(benchmark::State& state)
{
    // Static, because the library may call this function several times while it settles the
    // iteration count; the answer is built only once.
    static const QByteArray answer = tvJsonAnswer();
    decodeAnswer(state, answer);
}

void BM_DecodeJsonAnswer(benchmark::State& state)
{
    static const QByteArray answer = jsonAnswer();
    decodeAnswer(state, answer);
}

void BM_TvJsonDecodeOnly(benchmark::State& state)
{
    static const QByteArray answer = tvJsonAnswer();
    // Converted ahead of the loop, so only TvJson::decode is timed.
    const QString text = QString::fromUtf8(answer);
    for (auto _ : state) {
        auto decoded = TvJson::decode(text);
        benchmark::DoNotOptimize(decoded);
    }
    // Counts the UTF-8 bytes, not the UTF-16 text, so the rate compares directly with
    // BM_DecodeTvJsonAnswer.
    state.SetBytesProcessed(state.iterations() * answer.size());
}

BENCHMARK(BM_DecodeTvJsonAnswer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJsonAnswer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TvJsonDecodeOnly)->Unit(benchmark::kMillisecond);

} // namespace
