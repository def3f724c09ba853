/*
 * Supplies fixed colours, sizes and font weights to QML as properties of a singleton, and to C++
 * as static functions that need no object. QML reads go through the property table to these same
 * functions, so both sides see the same values. The properties are CONSTANT and have no change
 * signal: a binding reads a value once and would not notice a later change. A new entry needs both
 * a getter and a property line before QML can see it.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

// The app's one (light) theme: colours, sizes and text styles that every view draws with.
class AppTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor secondary READ secondary CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor pageBackground READ pageBackground CONSTANT)
    Q_PROPERTY(QColor phoneFrameBackground READ phoneFrameBackground CONSTANT)
    Q_PROPERTY(QColor desktopBackground READ desktopBackground CONSTANT)
    Q_PROPERTY(QColor appBarBackground READ appBarBackground CONSTANT)
    Q_PROPERTY(QColor appBarForeground READ appBarForeground CONSTANT)
    Q_PROPERTY(int appBarTitleSize READ appBarTitleSize CONSTANT)
    Q_PROPERTY(int appBarTitleWeight READ appBarTitleWeight CONSTANT)
    Q_PROPERTY(QColor navBackground READ navBackground CONSTANT)
    Q_PROPERTY(QColor navSelected READ navSelected CONSTANT)
    Q_PROPERTY(QColor navUnselected READ navUnselected CONSTANT)
    Q_PROPERTY(int navLabelSize READ navLabelSize CONSTANT)
    Q_PROPERTY(QColor divider READ divider CONSTANT)
    Q_PROPERTY(qreal dividerThickness READ dividerThickness CONSTANT)
    Q_PROPERTY(QColor fieldFill READ fieldFill CONSTANT)
    Q_PROPERTY(int fieldRadius READ fieldRadius CONSTANT)
    Q_PROPERTY(qreal fieldFocusWidth READ fieldFocusWidth CONSTANT)
    Q_PROPERTY(QColor fieldLabel READ fieldLabel CONSTANT)
    Q_PROPERTY(QColor fieldHint READ fieldHint CONSTANT)
    Q_PROPERTY(int fieldPaddingH READ fieldPaddingH CONSTANT)
    Q_PROPERTY(int fieldPaddingV READ fieldPaddingV CONSTANT)
    Q_PROPERTY(QColor filledButton READ filledButton CONSTANT)
    Q_PROPERTY(QColor filledButtonText READ filledButtonText CONSTANT)
    Q_PROPERTY(int filledButtonTextSize READ filledButtonTextSize CONSTANT)
    Q_PROPERTY(int buttonRadius READ buttonRadius CONSTANT)
    Q_PROPERTY(QColor textButton READ textButton CONSTANT)
    Q_PROPERTY(int textButtonSize READ textButtonSize CONSTANT)
    Q_PROPERTY(QColor listIcon READ listIcon CONSTANT)
    Q_PROPERTY(QColor listText READ listText CONSTANT)
    Q_PROPERTY(int titleMediumSize READ titleMediumSize CONSTANT)
    Q_PROPERTY(int titleMediumWeight READ titleMediumWeight CONSTANT)
    Q_PROPERTY(QColor titleMediumColor READ titleMediumColor CONSTANT)
    Q_PROPERTY(int bodyMediumSize READ bodyMediumSize CONSTANT)
    Q_PROPERTY(QColor bodyMediumColor READ bodyMediumColor CONSTANT)
    Q_PROPERTY(int bodySmallSize READ bodySmallSize CONSTANT)
    Q_PROPERTY(QColor bodySmallColor READ bodySmallColor CONSTANT)
    Q_PROPERTY(QColor dialogBackground READ dialogBackground CONSTANT)
    Q_PROPERTY(int dialogTitleSize READ dialogTitleSize CONSTANT)
    Q_PROPERTY(int dialogTitleWeight READ dialogTitleWeight CONSTANT)
    Q_PROPERTY(QColor dialogTitleColor READ dialogTitleColor CONSTANT)
    Q_PROPERTY(int dialogContentSize READ dialogContentSize CONSTANT)
    Q_PROPERTY(QColor dialogContentColor READ dialogContentColor CONSTANT)
    Q_PROPERTY(QColor noticeBackground READ noticeBackground CONSTANT)
    Q_PROPERTY(QColor noticeText READ noticeText CONSTANT)
    Q_PROPERTY(int noticeTextSize READ noticeTextSize CONSTANT)
    Q_PROPERTY(int noticeRadius READ noticeRadius CONSTANT)
    Q_PROPERTY(QColor badge READ badge CONSTANT)
    Q_PROPERTY(QColor offlineStrip READ offlineStrip CONSTANT)

public:
    // Colour scheme.
    static QColor primary() { return QColor::fromRgba(0xFF0694F5u); }
    // The digits are alpha, red, green, blue: FF is opaque, then 0x18 = 24, 0xB4 = 180 and 0xED =
    // 237. Leaving out the leading FF would make the colour fully transparent.
    static QColor secondary() { return QColor::fromRgba(0xFF18B4EDu); }
    // Just off white, with 251 of 255 in green and blue, so it differs slightly from the pure
    // white of dialogs and the navigation bar.
    static QColor surface() { return QColor::fromRgba(0xFFFFFBFBu); }
    static QColor pageBackground() { return QColor::fromRgba(0xFFF2F2F2u); }
    // Page frames of the root view.
    static QColor phoneFrameBackground() { return QColor::fromRgba(0xFF202124u); }
    // A grey of 245, a little lighter than the 242 of pageBackground().
    static QColor desktopBackground() { return QColor::fromRgba(0xFFF5F5F5u); }
    // App bar.
    static QColor appBarBackground() { return QColor::fromRgba(0xFF4888F9u); }
    static QColor appBarForeground() { return QColor(Qt::white); }
    static int appBarTitleSize() { return 18; }
    // Weights use the 100 to 900 scale, on which 400 is normal and 500 is medium.
    static int appBarTitleWeight() { return 500; }
    // Bottom navigation bar.
    static QColor navBackground() { return QColor(Qt::white); }
    // The same blue as primary(), but written out here, as it is for filledButton() and
    // textButton(). A change of the main colour has to be made in all four places.
    static QColor navSelected() { return QColor::fromRgba(0xFF0694F5u); }
    static QColor navUnselected() { return QColor::fromRgba(0xFF999999u); }
    static int navLabelSize() { return 12; }
    // Dividers.
    static QColor divider() { return QColor::fromRgba(0xFFCBCED2u); }
    // A fraction, so getter and property must both stay qreal; as an int it would become 0 and the
    // line would vanish.
    static qreal dividerThickness() { return 0.5; }
    // Text fields.
    static QColor fieldFill() { return QColor::fromRgba(0xFFECF5FFu); }
    static int fieldRadius() { return 4; }
    // Also qreal, since an int would cut 1.2 down to 1.
    static qreal fieldFocusWidth() { return 1.2; }
    static QColor fieldLabel() { return QColor::fromRgba(0xFF666666u); }
    // Lighter than the label: a grey of 163 against 102.
    static QColor fieldHint() { return QColor::fromRgba(0xFFA3A3A3u); }
    static int fieldPaddingH() { return 12; }
    static int fieldPaddingV() { return 10; }
    // Buttons.
    static QColor filledButton() { return QColor::fromRgba(0xFF0694F5u); }
    static QColor filledButtonText() { return QColor(Qt::white); }
    static int filledButtonTextSize() { return 16; }
    static int buttonRadius() { return 4; }
    static QColor textButton() { return QColor::fromRgba(0xFF0694F5u); }
    static int textButtonSize() { return 14; }
    // List entries.
    static QColor listIcon() { return QColor::fromRgba(0xFF666666u); }
    // The dark grey 0x3B = 59 is also used by titleMediumColor(), bodyMediumColor() and
    // dialogTitleColor(), each with its own copy of the value.
    static QColor listText() { return QColor::fromRgba(0xFF3B3B3Bu); }
    // Text styles.
    static int titleMediumSize() { return 16; }
    static int titleMediumWeight() { return 500; }
    static QColor titleMediumColor() { return QColor::fromRgba(0xFF3B3B3Bu); }
    static int bodyMediumSize() { return 14; }
    static QColor bodyMediumColor() { return QColor::fromRgba(0xFF3B3B3Bu); }
    static int bodySmallSize() { return 12; }
    // The same mid grey of 102 as fieldLabel(), listIcon() and dialogContentColor(), again as
    // separate copies.
    static QColor bodySmallColor() { return QColor::fromRgba(0xFF666666u); }
    // Dialogs.
    static QColor dialogBackground() { return QColor(Qt::white); }
    static int dialogTitleSize() { return 17; }
    // One step heavier than the 500 used for the app bar and medium titles.
    static int dialogTitleWeight() { return 600; }
    static QColor dialogTitleColor() { return QColor::fromRgba(0xFF3B3B3Bu); }
    static int dialogContentSize() { return 14; }
    static QColor dialogContentColor() { return QColor::fromRgba(0xFF666666u); }
    // Short notices (toasts and snack bars).
    static QColor noticeBackground() { return QColor::fromRgba(0xCC000000u); }
    // Drawn on a black whose alpha is 0xCC, that is 204 of 255 or 80 percent, so whatever lies
    // beneath the notice shows through a little.
    static QColor noticeText() { return QColor(Qt::white); }
    static int noticeTextSize() { return 14; }
    static int noticeRadius() { return 8; }
    // Badges.
    static QColor badge() { return QColor::fromRgba(0xFFE53935u); }
    // The offline strip.
    static QColor offlineStrip() { return QColor::fromRgba(0xFFFFE0B2u); }

    // Called by the QML engine when it first needs the singleton. Every call returns the same
    // object, marked as owned by C++ so that an engine shutting down does not delete it while
    // another may still use it.
    static AppTheme* create(QQmlEngine*, QJSEngine*);

private:
    // Kept private so that QML has to go through create(); with a public default constructor the
    // engine would build an object of its own instead.
    AppTheme() = default;
};
