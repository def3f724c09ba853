#include "core/widgets/round_picture.h"

#include <gtest/gtest.h>

TEST(RoundPictureTest, CoverTakesTheCentredPartOfThePictureWithTheBoxsProportions)
{
    struct Case {
        QSizeF picture;
        QSizeF box;
        QRectF expected;
    };
    const Case cases[] = {
        {{200, 200}, {80, 80}, {0, 0, 200, 200}},   // square into square: all of it
        {{300, 100}, {80, 80}, {100, 0, 100, 100}}, // wide: the middle square
        {{100, 400}, {80, 80}, {0, 150, 100, 100}}, // tall: the middle square
        {{0, 0}, {80, 80}, {}},                     // no picture
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundPicture::coverSource(c.picture, c.box), c.expected)
            << c.picture.width() << "x" << c.picture.height();
}
