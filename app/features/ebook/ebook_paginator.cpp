/*
 * Measures blocks by laying their text out and fills pages with them from the top. paginate takes
 * the insets off the area, asks measureBlock for each block with content, opens a new page when
 * the next block does not fit, and cuts text taller than a page between lines. The reader draws
 * with the same blockTextStyle, so a change to style or text options here must match the drawing
 * side or pages overflow.
 */
#include "features/ebook/ebook_paginator.h"

#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// Sums of reals that should meet the page height exactly must not miss it by a rounding error.
constexpr double kFitTolerance = 1e-6;

EbookTextStyle styleOf(double fontSize, double lineFactor, bool bold)
{
    EbookTextStyle style;
    style.fontSize = fontSize;
    style.lineHeight = fontSize * lineFactor;
    // A QML Text takes whole pixels (a fractional point size it rounds again), so the font keeps the rounded size
    // and the line height the nominal one.
    style.font.setPixelSize(std::max(1, int(std::lround(fontSize))));
    style.font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return style;
}

QTextOption textOption(Qt::Alignment alignment)
{
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    return option;
}

} // namespace

double EbookPaginator::headingScale(qint64 level)
{
    if (level <= 1)
        return 1.4;
    if (level == 2)
        return 1.25;
    if (level == 3)
        return 1.15;
    return 1.05;
}

EbookTextStyle EbookPaginator::blockTextStyle(const Block& block, const LayoutConfig& config)
{
    const bool heading = block.isHeading();
    return styleOf(config.fontSize * (heading ? headingScale(block.level) : 1.0), kLineHeightFactor, heading);
}

EbookTextStyle EbookPaginator::captionTextStyle() { return styleOf(kCaptionSize, kCaptionLineFactor, false); }

double EbookPaginator::contentWidth(double areaWidth)
{
    // An area 400 wide leaves 368; one narrower than the inset gives 1, never a negative line
    // width.
    return std::clamp(areaWidth - kHorizontalInset, 1.0, kMaxContent);
}

double EbookPaginator::contentHeight(double areaHeight)
{
    return std::clamp(areaHeight - kVerticalInset, 1.0, kMaxContent);
}

int EbookPaginator::lineCount(const QString& text, const EbookTextStyle& style, double width, bool justified)
{
    // The Text item lays out plain text with line feeds as line separators, wrapping at words (anywhere when a
    // word is wider than the line) and with design metrics.
    static const QTextOption justifiedOption = textOption(Qt::AlignJustify);
    static const QTextOption startOption = textOption(Qt::AlignLeft);
    QTextLayout layout(text.contains(QLatin1Char('\n')) ? QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator)
                                                        : text,
                       style.font);
    layout.setCacheEnabled(false);
    layout.setTextOption(justified ? justifiedOption : startOption);
    layout.beginLayout();
    int lines = 0;
    // Each line needs its width before the next createLine, which starts where this one broke; an
    // invalid line means the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

EbookPaginator::Measured EbookPaginator::measureBlock(const Block& block, const LayoutConfig& config,
                                                      double contentWidth)
{
    Measured measured;
    if (block.isImage()) {
        // The height comes from the width alone, so no picture has to be loaded: 368 wide gives
        // 220.8. lines stays 0, which keeps paginate from cutting pictures.
        measured.height = kPictureRatio * contentWidth;
        const QString caption = block.imageCaption.trimmed();
        if (!caption.isEmpty()) {
            const EbookTextStyle style = captionTextStyle();
            measured.height +=
                lineCount(block.imageCaption, style, contentWidth, false) * style.lineHeight + kCaptionAllowance;
        }
        return measured;
    }
    const EbookTextStyle style = blockTextStyle(block, config);
    measured.lineHeight = style.lineHeight;
    measured.lines = lineCount(block.text, style, contentWidth, true);
    measured.height = measured.lines * style.lineHeight;
    return measured;
}

QList<EbookPageData> EbookPaginator::paginate(const QList<Block>& blocks, const LayoutConfig& config, QSizeF size)
{
    const double width = contentWidth(size.width());
    const double height = contentHeight(size.height());
    QList<EbookPageData> pages;
    EbookPageData current;
    double used = 0;
    // nextStart is the index in blocks of the block that opens the next page; for a cut block it
    // is the same on several pages.
    const auto close = [&](qint64 nextStart) {
        pages.push_back(std::move(current));
        current = EbookPageData();
        current.startIndex = nextStart;
        used = 0;
    };
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const Block& block = blocks[i];
        // Skipped blocks still advance i, so startIndex stays an index into the full list.
        if (!block.hasContent())
            continue;
        const Measured measured = measureBlock(block, config, width);
        // A block goes onto an empty page whatever its height, otherwise an empty page would be
        // closed before it. used already holds the spacing below earlier blocks: 296 + 8 + 296
        // fits a height of 600.
        if (!current.blocks.isEmpty() && used + measured.height > height + kFitTolerance)
            close(i);
        current.blocks.push_back(block);
        // Only a block that opens its page is cut, and a single line cannot be. With height 600
        // and lines of 27, perPage is 22, so 50 lines become {0, 22}, {22, 22} and {44, 6}, with
        // used = 6 * 27 + 8 = 170.
        if (current.blocks.size() == 1 && measured.lines > 1 && measured.height > height + kFitTolerance) {
            // Taller than the page: whole pages of its lines, then the rest opens the next page.
            const int perPage = std::max(1, int(std::floor((height + kFitTolerance) / measured.lineHeight)));
            int from = 0;
            // The strict comparison leaves at least one line for the rest: 44 lines give two full
            // pages and no empty third.
            while (measured.lines - from > perPage) {
                current.firstBlockLines = {from, perPage};
                close(i);
                current.blocks.push_back(block);
                from += perPage;
            }
            const int rest = measured.lines - from;
            current.firstBlockLines = {from, rest};
            used = rest * measured.lineHeight + kBlockSpacing;
            continue;
        }
        used += measured.height + kBlockSpacing;
    }
    if (!current.blocks.isEmpty())
        pages.push_back(std::move(current));
    return pages;
}
