/*
 * Holds the emoji names to a fixed table, checks how a message is cut into text and picture spans,
 * and how remains of half-deleted tokens are matched. Expected spans come from txt and emo; emo
 * takes its path from Expressions::assetOf, so the form of the path is pinned only in the first
 * test.
 */
#include "features/chat/expression_util.h"

#include <gtest/gtest.h>

namespace {

ExpressionSpan txt(const char* s) { return {false, QString::fromUtf8(s), {}}; }
ExpressionSpan emo(const char* name)
{
    const QString n = QString::fromLatin1(name);
    return {true, QStringLiteral("[EXP/") + n + QLatin1Char(']'), Expressions::assetOf(n)};
}

} // namespace

TEST(ExpressionsTest, FourListsOf23DistinctNamesWithTheirAssets)
{
    ASSERT_EQ(Expressions::lists().size(), 4);
    QSet<QString> all;
    for (const QStringList& list : Expressions::lists()) {
        EXPECT_EQ(list.size(), 23);
        for (const QString& n : list)
            all.insert(n);
    }
    // 4 lists of 23 give 92; a name used twice, even across lists, would make the set smaller.
    EXPECT_EQ(all.size(), 92);
    EXPECT_EQ(Expressions::lists()[3][7], QStringLiteral("ep_pray"));
    EXPECT_EQ(Expressions::assetOf(QStringLiteral("ep_pray")), QStringLiteral("assets/expressions/ep_pray.png"));
}

TEST(ExpressionsTest, SpansSplitTextAndKnownTokens)
{
    struct Case {
        const char* text;
        QList<ExpressionSpan> spans;
    };
    // A token of unknown name becomes a text span of its own, so "x[EXP/zz_none]y" gives three
    // spans. "[EXP/Aa_keai]" with its capital is not taken as a token and stays joined to the text
    // around it.
    const QList<Case> cases = {
        {"", {}},
        {"plain 你好", {txt("plain 你好")}},
        {"[EXP/aa_keai]", {emo("aa_keai")}},
        {"[EXP/zz_unknown]", {txt("[EXP/zz_unknown]")}},
        {"hi [EXP/aa_keai][EXP/ep_pray] bye", {txt("hi "), emo("aa_keai"), emo("ep_pray"), txt(" bye")}},
        {"a [EXP/Aa_keai] b", {txt("a [EXP/Aa_keai] b")}},
        {"x[EXP/zz_none]y[EXP/di_good]", {txt("x"), txt("[EXP/zz_none]"), txt("y"), emo("di_good")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buildExpressionSpans(QString::fromUtf8(c.text)), c.spans) << c.text;
}

TEST(ExpressionsTest, FragmentPatternsFindHalfDeletedTokensOnly)
{
    struct Case {
        const char* text;
        const char* brokenHead; // match of the broken-head pattern, or null
        const char* unclosed;   // match of the unclosed pattern, or null
    };
    // The [ in front keeps a whole token from matching as a broken head. An unclosed match stops
    // at the space, leaving " tail" out.
    const QList<Case> cases = {
        {"[EXP/aa_keai]", nullptr, nullptr},        {"hi [EXP/aa_keai][EXP/ep_pray]", nullptr, nullptr},
        {"hi [EXP/aa_ke", nullptr, "[EXP/aa_ke"},   {"EXP/aa_keai] rest", "EXP/aa_keai]", nullptr},
        {"xEXP/aa_keai]", "EXP/aa_keai]", nullptr}, {"[EXP/aa_keai tail", nullptr, "[EXP/aa_keai"},
    };
    for (const Case& c : cases) {
        const auto head = brokenHeadExpressionPattern().match(QString::fromUtf8(c.text));
        const auto open = unclosedExpressionPattern().match(QString::fromUtf8(c.text));
        EXPECT_EQ(head.hasMatch(), c.brokenHead != nullptr) << c.text;
        EXPECT_EQ(open.hasMatch(), c.unclosed != nullptr) << c.text;
        if (c.brokenHead) {
            EXPECT_EQ(head.captured(), QString::fromUtf8(c.brokenHead));
        }
        if (c.unclosed) {
            EXPECT_EQ(open.captured(), QString::fromUtf8(c.unclosed));
        }
    }
}
