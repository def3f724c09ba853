/*
 * Derives changed layout settings, writes them as JSON and joins them with the page size into a
 * key that differs when any of them differs.
 */
#include "features/ebook/models/layout_config.h"

#include "core/utils/qt_json.h"

#include <QLocale>
#include <QStringList>

namespace {

// The shortest decimal that reads back to the same value, with at least one digit after the point ("18.0").
QString realText(double value)
{
    // The 'f' format writes no exponent, so looking for the point is enough: 18 becomes "18.0",
    // 18.5 stays.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

LayoutConfig LayoutConfig::copyWith(std::optional<double> newFontSize, std::optional<QString> newTheme) const
{
    // Starts from a default config, so only size and theme carry over from this object.
    LayoutConfig config;
    config.fontSize = newFontSize.value_or(fontSize);
    config.theme = newTheme.value_or(theme);
    return config;
}

// Not the stored form: EbookStores::saveConfig writes its own object with "font_size" and "theme".
nlohmann::ordered_json LayoutConfig::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["fontSize"] = fontSize;
    j["lineSpacing"] = lineSpacing;
    j["paraSpacing"] = paraSpacing;
    j["marginHorizontal"] = marginHorizontal;
    j["marginVertical"] = marginVertical;
    j["fontFamily"] = fontFamily;
    j["align"] = align;
    j["theme"] = theme;
    return j;
}

// The default settings on 800 by 600 give "800|600|18.0|1.5|8.0|16.0|12.0|system|justify|paper".
QString LayoutConfig::hashKey(int width, int height) const
{
    return QStringList{QString::number(width),
                       QString::number(height),
                       realText(fontSize),
                       realText(lineSpacing),
                       realText(paraSpacing),
                       realText(marginHorizontal),
                       realText(marginVertical),
                       fontFamily,
                       align,
                       theme}
        .join(QLatin1Char('|'));
}
