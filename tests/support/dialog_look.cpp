/*
 * Compares item positions in scene coordinates for the layout, then samples three pixels of one
 * grab for the colours.
 */
#include "support/dialog_look.h"

#include "core/theme/app_theme.h"
#include "support/qml_harness.h"

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <gtest/gtest.h>

void expectAppDialogLook(QmlHarness& harness, QQuickItem* title, QQuickItem* text, QQuickItem* cancel, QQuickItem* ok)
{
    ASSERT_TRUE(text && cancel && ok);
    if (title) {
        EXPECT_LT(title->mapToScene({0, 0}).y(), text->mapToScene({0, 0}).y()) << "the title above the text";
    }
    EXPECT_LT(cancel->mapToScene({0, 0}).x(), ok->mapToScene({0, 0}).x()) << "Cancel left of OK";
    const QImage shot = harness.grab();
    ASSERT_FALSE(shot.isNull());
    // The grab is in device pixels while items report logical ones: at a ratio of 2, scene point
    // (10, 20) is read at pixel (20, 40).
    const qreal ratio = shot.devicePixelRatio();
    const auto at = [&](QQuickItem* on, QPointF offset) {
        const QPointF p = on->mapToScene(offset) * ratio;
        return QColor(shot.pixel(qRound(p.x()), qRound(p.y())));
    };
    EXPECT_EQ(at(text, {-10, 2}), AppTheme::dialogBackground()) << "beside the text: the dialog's ground";
    // Sampled near the left edge at half height, to stay clear of the label.
    EXPECT_EQ(at(ok, {4, ok->height() / 2}), AppTheme::filledButton()) << "OK is filled";
    EXPECT_EQ(at(cancel, {3, cancel->height() / 2}), AppTheme::dialogBackground()) << "Cancel is a text button";
}
