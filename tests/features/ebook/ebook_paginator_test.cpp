#include "features/ebook/ebook_paginator.h"

#include <QFontInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace {

Block text(const QString& body, const QString& anchor = {})
{
    Block b;
    b.text = body;
    b.anchorId = anchor;
    return b;
}

Block heading(const QString& body, qint64 level)
{
    Block b = text(body);
    b.type = "heading";
    b.level = level;
    return b;
}

Block picture(const QString& url, const QString& caption = {})
{
    Block b;
    b.type = "image";
    b.imageUrl = url;
    b.imageCaption = caption;
    return b;
}

const QString kLatin = QStringLiteral(
    "It was the best of times, it was the worst of times, it was the age of wisdom, it was the age of foolishness, "
    "it was the epoch of belief, it was the epoch of incredulity, it was the season of Light, it was the season of "
    "Darkness, it was the spring of hope, it was the winter of despair.");
const QString kChinese = QStringLiteral(
    "天地玄黄，宇宙洪荒。日月盈昃，辰宿列张。寒来暑往，秋收冬藏。闰余成岁，律吕调阳。云腾致雨，露结为霜。金生丽水，"
    "玉出昆冈。剑号巨阙，珠称夜光。果珍李柰，菜重芥姜。海咸河淡，鳞潜羽翔。龙师火帝，鸟官人皇。");

// The height a page's blocks take, the spacing below the last one left out.
double usedHeight(const EbookPageData& page, const LayoutConfig& config, double width)
{
    double used = 0;
    for (qsizetype i = 0; i < page.blocks.size(); ++i) {
        const auto m = EbookPaginator::measureBlock(page.blocks[i], config, width);
        double h = m.height;
        if (i == 0 && !page.firstBlockLines.isWhole())
            h = page.firstBlockLines.count * m.lineHeight;
        used += h + (i + 1 < page.blocks.size() ? EbookPaginator::kBlockSpacing : 0);
    }
    return used;
}

} // namespace

TEST(EbookPaginatorTest, TheFiguresOfOneLine)
{
    const LayoutConfig config;
    const double width = EbookPaginator::contentWidth(390);
    EXPECT_EQ(width, 358);
    EXPECT_DOUBLE_EQ(EbookPaginator::measureBlock(text("One line."), config, width).height, 27);
    EXPECT_DOUBLE_EQ(EbookPaginator::measureBlock(text("一行。"), config, width).height, 27);
    EXPECT_DOUBLE_EQ(EbookPaginator::measureBlock(heading("Chapter", 1), config, width).height, 37.8);
    EXPECT_DOUBLE_EQ(EbookPaginator::measureBlock(picture("1/a.png"), config, width).height, 214.8);
    EXPECT_DOUBLE_EQ(EbookPaginator::measureBlock(picture("1/a.png", "  Fig. 1  "), config, width).height,
                     214.8 + 14.4 + 24);
    EXPECT_DOUBLE_EQ(EbookPaginator::measureBlock(picture("1/a.png", "   "), config, width).height, 214.8);
    // A line feed inside a paragraph starts a line, as the Text draws it.
    EXPECT_DOUBLE_EQ(EbookPaginator::measureBlock(text("a\nb"), config, width).height, 54);
    const auto wrapped = EbookPaginator::measureBlock(text(kLatin), config, width);
    EXPECT_GT(wrapped.lines, 3);
    EXPECT_DOUBLE_EQ(wrapped.height, wrapped.lines * 27.0);
}

TEST(EbookPaginatorTest, TextStylesScaleHeadings)
{
    struct Case {
        QString type;
        qint64 level;
        double size;
        bool bold;
    };
    const std::vector<Case> cases{{"text", 3, 18, false},     {"heading", 0, 25.2, true}, {"heading", 1, 25.2, true},
                                  {"heading", 2, 22.5, true}, {"heading", 3, 20.7, true}, {"heading", 4, 18.9, true},
                                  {"heading", 7, 18.9, true}, {"poem", 1, 18, false}};
    for (const Case& c : cases) {
        Block b = text("x");
        b.type = c.type;
        b.level = c.level;
        const EbookTextStyle style = EbookPaginator::blockTextStyle(b, LayoutConfig());
        EXPECT_DOUBLE_EQ(style.fontSize, c.size) << c.type.toStdString() << c.level;
        EXPECT_DOUBLE_EQ(style.lineHeight, c.size * 1.5) << c.type.toStdString() << c.level;
        EXPECT_EQ(style.font.pixelSize(), qRound(c.size));
        EXPECT_EQ(style.font.weight(), c.bold ? QFont::Bold : QFont::Normal);
    }
    const EbookTextStyle caption = EbookPaginator::captionTextStyle();
    EXPECT_DOUBLE_EQ(caption.lineHeight, 14.4);
    EXPECT_EQ(caption.font.pixelSize(), 12);
    EXPECT_DOUBLE_EQ(EbookPaginator::blockTextStyle(text("x"), LayoutConfig().copyWith(30.0)).lineHeight, 45);
}

TEST(EbookPaginatorTest, PagesFillFromTheTopAndAnExactFitStays)
{
    const LayoutConfig config;
    const QList<Block> blocks{text("a", "p0"), text("b", "p1"), text("c", "p2"), text("d", "p3")};
    // Three one-line paragraphs take 27 + 8 + 27 + 8 + 27 = 97.
    const auto exact = EbookPaginator::paginate(blocks, config, {390, 97 + 24});
    ASSERT_EQ(exact.size(), 2);
    EXPECT_EQ(exact[0].blocks.size(), 3);
    EXPECT_EQ(exact[1].startIndex, 3);
    const auto short1 = EbookPaginator::paginate(blocks, config, {390, 96.9 + 24});
    ASSERT_EQ(short1.size(), 2);
    EXPECT_EQ(short1[0].blocks.size(), 2);
    EXPECT_EQ(short1[1].startIndex, 2);
    EXPECT_EQ(short1[1].toPosition(0, 4), (ReaderPosition{0, 2, 0, 0.5}));

    // A content height of 1 (clamped): one block a page.
    const auto tiny =
        EbookPaginator::paginate({text("a"), heading("H", 1), picture("1/x.png"), text("b")}, config, {300, 20});
    ASSERT_EQ(tiny.size(), 4);
    for (qsizetype i = 0; i < tiny.size(); ++i) {
        EXPECT_EQ(tiny[i].blocks.size(), 1);
        EXPECT_EQ(tiny[i].startIndex, i);
        EXPECT_TRUE(tiny[i].firstBlockLines.isWhole());
    }
    EXPECT_EQ(EbookPaginator::paginate({text("a")}, config, {0, -50}).size(), 1);
}

TEST(EbookPaginatorTest, BlocksWithoutContentBelongToNoPage)
{
    const LayoutConfig config;
    EXPECT_TRUE(EbookPaginator::paginate({}, config, {390, 700}).isEmpty());
    EXPECT_TRUE(
        EbookPaginator::paginate({text(""), text("  \n "), picture(""), picture("  ", "A caption")}, config, {390, 700})
            .isEmpty());
    const auto pages =
        EbookPaginator::paginate({text(" "), picture("", "cap"), text("x", "p2"), heading("", 1)}, config, {390, 700});
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].startIndex, 0) << "the first page starts at 0 whatever was skipped";
    ASSERT_EQ(pages[0].blocks.size(), 1);
    EXPECT_EQ(pages[0].blocks[0].anchorId, "p2");
}

TEST(EbookPaginatorTest, ABlockTallerThanThePageContinuesOnTheNextPages)
{
    const LayoutConfig config;
    QString longText;
    for (int i = 0; i < 12; ++i)
        longText += kLatin + ' ';
    const QList<Block> blocks{text("Before.", "p0"), text(longText, "long"), text("After.", "p2")};
    const QSizeF area(390, 300); // 276 high: 10 lines of 27
    const double height = EbookPaginator::contentHeight(area.height());
    const auto measured = EbookPaginator::measureBlock(blocks[1], config, EbookPaginator::contentWidth(390));
    ASSERT_GT(measured.lines, 25);
    const auto pages = EbookPaginator::paginate(blocks, config, area);

    ASSERT_GE(pages.size(), 4);
    EXPECT_EQ(pages[0].blocks.size(), 1) << "the tall block starts on a page of its own";
    int next = 0;
    for (qsizetype p = 1; p < pages.size() && pages[p].blocks[0].anchorId == "long"; ++p) {
        const EbookPageData& page = pages[p];
        EXPECT_EQ(page.startIndex, 1) << "every slice keeps the index";
        EXPECT_EQ(page.firstBlockLines.from, next) << p;
        EXPECT_GT(page.firstBlockLines.count, 0);
        EXPECT_LE(page.firstBlockLines.count, 10);
        next += page.firstBlockLines.count;
        EXPECT_LE(usedHeight(page, config, 358), height + 1e-9) << p;
    }
    EXPECT_EQ(next, measured.lines) << "the slices hold every line once";
    EXPECT_EQ(pages[1].firstBlockLines, (LineRange{0, 10}));
    // The rest of the block shares its page with what follows when that fits.
    const int rest = measured.lines - (measured.lines - 1) / 10 * 10;
    EXPECT_EQ(pages.last().blocks.size(), rest * 27 + 8 + 27 <= 276 ? 2 : 1);
    EXPECT_EQ(pages.last().blocks.last().anchorId, "p2");

    // A single line taller than the page is not cut.
    const auto oneLine = EbookPaginator::paginate({heading("H", 1)}, config, {390, 30});
    ASSERT_EQ(oneLine.size(), 1);
    EXPECT_TRUE(oneLine[0].firstBlockLines.isWhole());
}

TEST(EbookPaginatorTest, EveryPageFitsAndEveryBlockIsShownInOrder)
{
    QList<Block> blocks;
    for (int i = 0; i < 300; ++i) {
        const QString id = "b" + QString::number(i);
        if (i % 23 == 0)
            blocks << heading(kLatin.left(20 + i % 40), i % 5);
        else if (i % 31 == 0)
            blocks << picture("1/p.png", i % 2 ? "A caption that is long enough to wrap onto a second line here" : "");
        else
            blocks << text((i % 2 ? kChinese : kLatin).left(10 + (i * 37) % 400), id);
    }
    for (const QSizeF area : {QSizeF(390, 700), QSizeF(1180, 820), QSizeF(450, 300)}) {
        for (const double size : {12.0, 18.0, 30.0}) {
            const LayoutConfig config = LayoutConfig().copyWith(size);
            const auto pages = EbookPaginator::paginate(blocks, config, area);
            const double width = EbookPaginator::contentWidth(area.width());
            const double height = EbookPaginator::contentHeight(area.height());
            qsizetype expected = 0;
            for (const EbookPageData& page : pages) {
                if (page.blocks.size() > 1 || !page.firstBlockLines.isWhole()) {
                    EXPECT_LE(usedHeight(page, config, width), height + 1e-9);
                }
                for (qsizetype b = 0; b < page.blocks.size(); ++b) {
                    if (b == 0 && page.firstBlockLines.from > 0)
                        continue; // a continued slice
                    ASSERT_LT(expected, blocks.size());
                    EXPECT_EQ(page.blocks[b], blocks[expected]);
                    ++expected;
                }
            }
            EXPECT_EQ(expected, blocks.size()) << area.width() << "x" << area.height() << " at " << size;
        }
    }
}

TEST(EbookPaginatorTest, RunsOffTheUiThreadWithTheSameResult)
{
    QList<Block> blocks;
    for (int i = 0; i < 200; ++i)
        blocks << text(i % 2 ? kLatin : kChinese, "p" + QString::number(i));
    const LayoutConfig config = LayoutConfig().copyWith(22.0);
    const auto here = EbookPaginator::paginate(blocks, config, {390, 700});
    auto there = QtConcurrent::run([&] { return EbookPaginator::paginate(blocks, config, {390, 700}); });
    EXPECT_EQ(there.result(), here);
}
