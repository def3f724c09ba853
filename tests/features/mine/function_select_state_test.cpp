/*
 * Drives two list models for picking functions: a category tree flattened into rows, and a tick
 * list with a maximum. The tree comes from a coroutine given to the constructor, and rows exist
 * only once load() has succeeded. The tick list takes id and name maps through setItems() and
 * joins the ticked ones into one answer string.
 */
#include "features/mine/function_select_state.h"
#include "features/mine/function_sub_select_state.h"

#include "core/storage/app_prefs.h"

#include "support/account_fixture.h"
#include "support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// B has no subcategories and A2 has no items, so the empty levels are covered: three headers plus
// three subcategories give six rows.
QList<FunctionCategory> smallTree()
{
    return {
        {"A", {{1, "A1", {{11, "x"}}}, {2, "A2", {}}}},
        {"B", {}},
        {"C", {{3, "C1", {{31, "y"}, {32, "z"}}}}},
    };
}

QVariantList itemsOf(const QList<std::pair<qint64, QString>>& items)
{
    QVariantList list;
    for (const auto& [id, name] : items)
        list << QVariantMap{{"id", id}, {"name", name}};
    return list;
}

} // namespace

TEST(FunctionSelectTest, RowsWalkEachCategoryHeaderThenItsSubcategories)
{
    FunctionSelectState state([]() -> QCoro::Task<QList<FunctionCategory>> { co_return smallTree(); });
    EXPECT_FALSE(state.loaded());
    EXPECT_EQ(state.rowCount(), 0);
    ASSERT_TRUE(runVoidTask(state.load()));
    EXPECT_TRUE(state.loaded());
    ASSERT_EQ(state.rowCount(), 6);
    const QList<std::pair<QString, QString>> expected = {{"header", "A"}, {"sub", "A1"},   {"sub", "A2"},
                                                         {"header", "B"}, {"header", "C"}, {"sub", "C1"}};
    for (int n = 0; n < 6; ++n) {
        const QVariantMap row = state.rowAt(n);
        EXPECT_EQ(row.value("kind").toString(), expected[n].first) << n;
        EXPECT_EQ(row.value("name").toString(), expected[n].second) << n;
    }
    EXPECT_EQ(state.rowAt(5).value("items").toList(), itemsOf({{31, "y"}, {32, "z"}}));
    EXPECT_TRUE(state.rowAt(6).isEmpty());
    EXPECT_TRUE(state.rowAt(-1).isEmpty());
}

TEST(FunctionSelectTest, ATreeThatCannotBeReadKeepsThePageLoading)
{
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. Without
    // it the exception would leave a plain function call instead of the task.
    FunctionSelectState state([]() -> QCoro::Task<QList<FunctionCategory>> {
        throw std::runtime_error("no tree");
        co_return {};
    });
    EXPECT_ANY_THROW(runVoidTask(state.load()));
    EXPECT_FALSE(state.loaded());
    EXPECT_EQ(state.rowCount(), 0);
}

TEST(FunctionSubSelectTest, TicksStayWithinTheMaximumAndAnswerInTickingOrder)
{
    AccountFixture account;
    ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));
    FunctionSubSelectState one;
    QSignalSpy toasts(&one, &FunctionSubSelectState::toastRequested);
    one.setItems(itemsOf({{5, "First"}, {6, "Sec-ond%"}}));
    EXPECT_EQ(one.answer(), "");
    one.tap(0);
    one.tap(1);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first().first().toString(), "You can only select a maximum of 1 options!");
    EXPECT_EQ(one.ticked(), QList<int>{0});
    EXPECT_EQ(one.answer(), "First%5");
    one.tap(0);
    one.tap(1);
    // The name goes in unescaped: "Sec-ond%" plus "%" plus 6 gives two percent signs.
    EXPECT_EQ(one.answer(), "Sec-ond%%6");

    FunctionSubSelectState three;
    three.setMaximum(3);
    three.setItems(itemsOf({{1, "a"}, {2, "b"}, {3, "c"}}));
    // Taps 2, 0, 1 give [2, 0, 1]; the next 0 unticks it, leaving [2, 1], and another 0 appends it
    // again. Positions 7 and -1 are out of range and change nothing.
    for (int position : {2, 0, 1, 0, 0, 7, -1})
        three.tap(position);
    EXPECT_EQ(three.ticked(), QList<int>({2, 1, 0}));
    EXPECT_EQ(three.answer(), "c%3-b%2-a%1");
}
