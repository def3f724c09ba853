// One edit in the chat input with emoji: the repair after the edit and the pictures' layout, on a 4,000-character
// text with 300 tokens.
#include "features/chat/emoji_input_controller.h"
#include "features/chat/expression_util.h"

#include <benchmark/benchmark.h>

namespace {

QString textWithTokens()
{
    const QStringList& names = Expressions::lists().first();
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("[EXP/%1]").arg(names.at(i % names.size())) + QStringLiteral("ab");
    while (text.size() < 4000)
        text += QLatin1Char('x');
    return text;
}

void BM_EditRepairAndPictures(benchmark::State& state)
{
    const QString text = textWithTokens();
    EmojiInputController input;
    const int caret = int(text.size() / 2);
    for (auto _ : state) {
        // A letter typed in the middle, then the picture layout the view asks for.
        QString edited = text;
        edited.insert(caret, QLatin1Char('k'));
        input.memberEdited(edited, caret + 1, caret + 1);
        benchmark::DoNotOptimize(input.pictures());
    }
}
BENCHMARK(BM_EditRepairAndPictures)->Unit(benchmark::kMicrosecond);

void BM_BackspaceRepairOfABrokenToken(benchmark::State& state)
{
    const QString text = textWithTokens();
    const qsizetype close = text.indexOf(QLatin1Char(']'), text.size() / 2);
    EmojiInputController input;
    for (auto _ : state) {
        QString edited = text;
        edited.remove(close, 1);
        input.memberEdited(edited, int(close), int(close));
        benchmark::DoNotOptimize(input.pictures());
    }
}
BENCHMARK(BM_BackspaceRepairOfABrokenToken)->Unit(benchmark::kMicrosecond);

} // namespace
