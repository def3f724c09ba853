/*
 * Picks a theme's five colours by comparing its name, with the paper colours as the fall-through
 * at the end.
 */
#include "features/ebook/ebook_palette.h"

namespace {

// fromRgba keeps the alpha byte, which QColor's QRgb constructor drops; the half-transparent
// highlights depend on it.
QColor argb(QRgb value) { return QColor::fromRgba(value); }

} // namespace

EbookPalette EbookPalette::of(const QString& theme)
{
    if (theme == QLatin1String("night"))
        return {argb(0xFF2C2C2C), argb(0xFFE0E0E0), argb(0xFFFFFFFF), argb(0xFFAAAAAA), argb(0x66FFEB3B)};
    if (theme == QLatin1String("green"))
        return {argb(0xFFE8F3E0), argb(0xFF2E3D2A), argb(0xFF1E2B1B), argb(0xFF6C7A66), argb(0x55FFEB3B)};
    if (theme == QLatin1String("sepia"))
        return {argb(0xFFF5EBDD), argb(0xFF3B2F1E), argb(0xFF2A2115), argb(0xFF8A7B63), argb(0x55FFEB3B)};
    return {argb(0xFFFFFFFF), argb(0xFF333333), argb(0xFF111111), argb(0xFF888888), argb(0x55FFEB3B)};
}
