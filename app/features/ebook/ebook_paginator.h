#pragma once

#include "features/ebook/ebook_text_style.h"
#include "features/ebook/models/block.h"
#include "features/ebook/models/ebook_page_data.h"
#include "features/ebook/models/layout_config.h"

#include <QList>
#include <QSizeF>

// Cuts a book's blocks into the pages the reader draws: every block measured with Qt's text layout in the style,
// width and alignment the reader draws it with, pages filled from the top. Pure and synchronous: safe to run off
// the UI thread.
class EbookPaginator {
public:
    static constexpr double kHorizontalInset = 32; // 16 on each side
    static constexpr double kVerticalInset = 24;   // 12 at top and bottom
    static constexpr double kMaxContent = 100000;
    static constexpr double kBlockSpacing = 8; // below every block
    static constexpr double kLineHeightFactor = 1.5;
    static constexpr double kPictureRatio = 0.6; // picture height per content width
    static constexpr double kCaptionSize = 12;
    static constexpr double kCaptionLineFactor = 1.2;
    static constexpr double kCaptionAllowance = 24;

    // A block's measured height; for a text block also its lines, each exactly lineHeight high.
    struct Measured {
        double height = 0;
        double lineHeight = 0;
        int lines = 0;
    };

    // The pages of blocks in an area of `size` (the whole reading area); none when no block has content. A text
    // block taller than the page is cut at line boundaries and continues on the following pages.
    static QList<EbookPageData> paginate(const QList<Block>& blocks, const LayoutConfig& config, QSizeF size);

    // The style of a text or heading block: the font size times the heading scale (1.0 for all but headings),
    // bold for headings, lines 1.5 times the size.
    static EbookTextStyle blockTextStyle(const Block& block, const LayoutConfig& config);
    // Picture captions: size 12, lines 1.2 times that.
    static EbookTextStyle captionTextStyle();
    // Level 1 or less 1.4, 2 1.25, 3 1.15, 4 and more 1.05.
    static double headingScale(qint64 level);

    // The content width of an area of that width (clamped to 1..100000).
    static double contentWidth(double areaWidth);
    static double contentHeight(double areaHeight);

    static Measured measureBlock(const Block& block, const LayoutConfig& config, double contentWidth);
    // The lines of text laid out at width in style: justified for blocks, start-aligned for captions.
    static int lineCount(const QString& text, const EbookTextStyle& style, double width, bool justified);

private:
    EbookPaginator() = delete;
};
