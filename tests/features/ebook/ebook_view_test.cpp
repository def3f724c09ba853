/*
 * Draws ebook text blocks and a small page stack in a QML harness and compares them with what the
 * paginator and the reading gate report. The block tests give an EbookBlockText item the style
 * from EbookPaginator::blockTextStyle, let it settle, then compare its geometry with measureBlock
 * for the same block, config and width. The gate tests store a member's role and reading right,
 * push a reader page, run EbookAccess::ensure on it and check the answer, the toast and the stack
 * depth.
 */
#include "core/l10n/app_strings.h"
#include "core/storage/app_prefs.h"
#include "core/widgets/app_toast.h"
#include "features/contacts/user_dao.h"
#include "features/ebook/ebook_access.h"
#include "features/ebook/ebook_paginator.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

const QString kLatin = QStringLiteral(
    "Whether I shall turn out to be the hero of my own life, or whether that station will be held by anybody else, "
    "these pages must show. To begin my life with the beginning of my life, I record that I was born (as I have "
    "been informed and believe) on a Friday, at twelve o'clock at night.");
const QString kChinese = QStringLiteral(
    "我是在一个星期五的夜里十二点钟出生的。据说那时钟声开始敲响，我也同时开始啼哭。保姆和邻居里几位见多识广的太太，"
    "在我出生前好几个月就对我非常关心，她们断言说：第一，我注定这一生要受苦受难；第二，我有特权看到鬼魂。");
// Mixes scripts within one line and adds a very long hyphenated word and a 20-digit number, so
// wrapping also meets runs with few or no places to break.
const QString kMixed = QStringLiteral(
    "Chapter 一：the rain in 伦敦 fell all night, 而 Mr. Peggotty 说 “Mas’r Davy” 不会回来了。Supercalifragilistic"
    "expialidocious-and-a-very-long-unbreakable-word 之后是 short words 和 标点，还有 numbers 12345678901234567890。");

Block block(const QString& text, const QString& type = QStringLiteral("text"), qint64 level = 0)
{
    Block b;
    b.type = type;
    b.text = text;
    b.level = level;
    return b;
}

} // namespace

// The Text that draws a block is exactly as high as the paginator measured, for every script and size.
TEST(EbookBlockTextViewTest, DrawnHeightEqualsMeasuredHeight)
{
    QmlHarness harness(QSize(390, 700));
    QQuickItem* item = harness.loadType(QStringLiteral("EbookBlockText"));
    ASSERT_NE(item, nullptr);
    // 390 is also the harness width. The item and measureBlock must share this content width,
    // because a different width would wrap the text into another number of lines.
    const double width = EbookPaginator::contentWidth(390);
    item->setWidth(width);
    // The fourth text joins two scripts with a line feed, so a forced line break is measured too.
    // Four texts, three sizes and three blocks give 36 combinations, all drawn by the same item,
    // so a value left over from the previous combination would show up as a mismatch.
    for (const QString& text : {kLatin, kChinese, kMixed, kLatin + "\n" + kChinese}) {
        for (const double size : {12.0, 18.0, 30.0}) {
            for (const Block& b :
                 {block(text), block(text.left(90), "heading", 1), block(text.left(90), "heading", 3)}) {
                const LayoutConfig config = LayoutConfig().copyWith(size);
                const EbookTextStyle style = EbookPaginator::blockTextStyle(b, config);
                // The style comes from the same block and config that measureBlock receives below,
                // so both sides start from equal inputs.
                item->setProperty("textStyle", QVariant::fromValue(style));
                item->setProperty("text", b.text);
                harness.settle();
                const auto measured = EbookPaginator::measureBlock(b, config, width);
                const QString what = b.type + " " + text.left(12) + " at " + QString::number(size);
                // EXPECT_DOUBLE_EQ tolerates only a few units in the last place, so even a
                // fraction of a pixel between drawing and measuring fails.
                EXPECT_DOUBLE_EQ(item->height(), measured.height) << what.toStdString();
                auto* label = harness.findAs<QQuickItem>(QStringLiteral("ebookBlockLabel"));
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->property("lineCount").toInt(), measured.lines) << what.toStdString();
                EXPECT_EQ(label->property("font").value<QFont>(), style.font) << what.toStdString();
            }
        }
    }
    harness.grabTo(QStringLiteral("ebook-block-text"));
}

TEST(EbookBlockTextViewTest, ASliceShowsItsLinesOnly)
{
    QmlHarness harness(QSize(390, 700));
    QQuickItem* item = harness.loadType(QStringLiteral("EbookBlockText"));
    ASSERT_NE(item, nullptr);
    item->setWidth(358);
    const Block b = block(kLatin + kLatin + kChinese);
    const EbookTextStyle style = EbookPaginator::blockTextStyle(b, LayoutConfig());
    item->setProperty("textStyle", QVariant::fromValue(style));
    item->setProperty("text", b.text);
    const int lines = EbookPaginator::measureBlock(b, LayoutConfig(), 358).lines;
    ASSERT_GT(lines, 6);
    item->setProperty("lineFrom", 3);
    item->setProperty("lineCount", 2);
    harness.settle();
    // A line is 27 high with the default config, so two lines make 54.
    EXPECT_DOUBLE_EQ(item->height(), 54);
    EXPECT_TRUE(item->clip());
    // The label keeps its full text and is moved up by the three skipped lines, 3 × 27 = 81.
    // Clipping on the item hides what lies outside the slice.
    EXPECT_DOUBLE_EQ(harness.find(QStringLiteral("ebookBlockLabel"))->y(), -81);
    // A line count of -1 means everything from lineFrom to the end: a block of 10 lines would be
    // (10 - 3) × 27 = 189 high.
    item->setProperty("lineCount", -1);
    harness.settle();
    EXPECT_DOUBLE_EQ(item->height(), (lines - 3) * 27.0) << "the rest of the block";
    harness.grabTo(QStringLiteral("ebook-block-slice"));
}

namespace {

// A page stack with a list page and, above it, a reader page that asks the gate.
struct EbookGateViewTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;
    QmlHarness harness;
    QQuickItem* stack = nullptr;

    void SetUp() override
    {
        account.setAccount(QStringLiteral("reader"));
        // The toast is compared with an English literal, so the language has to be fixed first.
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));
        // Pushes and pops are immediate, so no transition runs while a test looks at the stack.
        // The list page is the initial item: the depth starts at 1 and becomes 2 with a reader
        // page on top.
        stack = harness.loadQml(R"(
import QtQuick
import QtQuick.Controls
StackView {
    objectName: "stack"
    anchors.fill: parent
    initialItem: Rectangle { objectName: "listPage"; color: "white" }
    Component { id: readerPage; Rectangle { objectName: "readerPage"; color: "beige" } }
    function openReader() { return push(readerPage, {}, StackView.Immediate) }
    function back() { pop(StackView.Immediate) }
}
)");
        ASSERT_NE(stack, nullptr);
    }
    // The DAO is a singleton that outlives the fixture. It is closed here, before the account
    // member is destroyed, so no database stays open into the next test.
    void TearDown() override { runVoidTask(UserDao::instance().close()); }

    // Writes both records the gate cases vary, the role in the user and the right in the
    // permissions. The username has to match the account chosen in SetUp.
    void saveMember(qint64 roleId, qint64 canReadBook)
    {
        User user;
        user.username = QStringLiteral("reader");
        user.roleid = roleId;
        ASSERT_TRUE(runVoidTask(UserDao::instance().saveUser(user)));
        UserPerm perm;
        perm.username = user.username;
        perm.canReadBook = canReadBook;
        ASSERT_TRUE(runVoidTask(UserDao::instance().saveUserPerm(perm)));
    }
    // An untyped QML function hands its result back as a QVariant, hence the return argument's
    // type. If the call fails, the variant stays empty and the result is null.
    QQuickItem* openReader()
    {
        QVariant page;
        QMetaObject::invokeMethod(stack, "openReader", Q_RETURN_ARG(QVariant, page));
        harness.settle();
        return page.value<QQuickItem*>();
    }
    QString toastText() const { return QmlHarness::toastText(); }
    int depth() const { return stack->property("depth").toInt(); }
};

} // namespace

TEST_F(EbookGateViewTest, AMemberWithoutTheRightIsToldAndTakenBack)
{
    saveMember(0, 0);
    QQuickItem* reader = openReader();
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(depth(), 2);
    EXPECT_EQ(runTask(EbookAccess::ensure(reader)), false);
    EXPECT_EQ(toastText(), "This account is not allowed to view Tavenor Book");
    harness.grabTo(QStringLiteral("ebook-gate-denied"));
    harness.settle();
    EXPECT_EQ(depth(), 1);

    // Where there is nothing to go back to, the page stays.
    QQuickItem* list = harness.find(QStringLiteral("listPage"));
    EXPECT_EQ(runTask(EbookAccess::ensure(list)), false);
    EXPECT_EQ(depth(), 1);
}

TEST_F(EbookGateViewTest, MembersWithTheRightAndAdministratorsPass)
{
    struct Case {
        qint64 roleId;
        qint64 canReadBook;
    };
    // Either condition is enough by itself: the first case has the right with role 0, the second
    // has role 10 without the right.
    for (const Case c : {Case{0, 1}, Case{10, 0}}) {
        saveMember(c.roleId, c.canReadBook);
        QQuickItem* reader = openReader();
        EXPECT_EQ(runTask(EbookAccess::ensure(reader)), true) << c.roleId;
        EXPECT_EQ(AppToast::instance().current(), nullptr);
        EXPECT_EQ(depth(), 2);
        // Takes the reader page off again, so the next case starts from depth 1 and its push leads
        // to 2.
        QMetaObject::invokeMethod(stack, "back");
        harness.settle();
    }
}

TEST_F(EbookGateViewTest, APageClosedDuringTheCheckIsLeftAlone)
{
    saveMember(0, 0);
    QQuickItem* reader = openReader();
    // A QPointer turns null when its object is destroyed, so the last check shows that the list
    // page survived.
    QPointer<QQuickItem> list(harness.find(QStringLiteral("listPage")));
    // The empty optional tells an unfinished check apart from one that answered false.
    auto answer = std::make_shared<std::optional<bool>>();
    // The page and the result holder are passed as parameters, not captured. A coroutine copies
    // its parameters into its frame, while captures live in the temporary lambda, which is gone
    // once this statement ends.
    auto started = startTask([](QQuickItem* page, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
        *out = co_await EbookAccess::ensure(page);
    }(reader, answer));
    // The check waits for the member's records; the page goes meanwhile.
    delete reader;
    ASSERT_TRUE(waitUntil([&] { return started->done; }));
    EXPECT_EQ(*answer, false);
    EXPECT_EQ(AppToast::instance().current(), nullptr);
    EXPECT_TRUE(list);
}
