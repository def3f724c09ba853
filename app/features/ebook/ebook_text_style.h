#pragma once

#include <QFont>
#include <QMetaType>
#include <QtQml/qqmlregistration.h>

// How the reader draws a text: the font, the nominal size and the fixed height of every line. The reader's Text
// binds `font` and `lineHeight` (with Text.FixedHeight) and the paginator measures with the same values, so a block
// is exactly as high on the page as it was measured.
struct EbookTextStyle {
    Q_GADGET
    QML_VALUE_TYPE(ebookTextStyle)
    Q_PROPERTY(QFont font MEMBER font)
    Q_PROPERTY(qreal fontSize MEMBER fontSize)
    Q_PROPERTY(qreal lineHeight MEMBER lineHeight)

public:
    QFont font;
    qreal fontSize = 0;   // nominal size (font size × heading scale); the font holds it in whole pixels
    qreal lineHeight = 0; // fixed, in logical pixels

    bool operator==(const EbookTextStyle&) const = default;
};
