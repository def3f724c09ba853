#pragma once

#include <QColor>
#include <QString>

// The five colours of a reader theme; any theme text but "night", "green" and "sepia" draws as paper.
struct EbookPalette {
    QColor background;
    QColor text;
    QColor heading;
    QColor secondary; // captions, the loading indicator, status texts
    QColor highlight; // behind highlighted blocks

    static EbookPalette of(const QString& theme);
};
