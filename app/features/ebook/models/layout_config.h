#pragma once

#include <QString>

#include <optional>

#include <nlohmann/json.hpp>

// The reader's layout settings. Only the font size (12..30) and the theme change; the rest are fixed and equal the
// paginator's insets, spacing and line height.
struct LayoutConfig {
    static constexpr double kMinFontSize = 12.0;
    static constexpr double kMaxFontSize = 30.0;

    double fontSize = 18.0;
    double lineSpacing = 1.5;
    double paraSpacing = 8.0;
    double marginHorizontal = 16.0;
    double marginVertical = 12.0;
    QString fontFamily = QStringLiteral("system");
    QString align = QStringLiteral("justify");
    QString theme = QStringLiteral("paper"); // "paper", "green", "sepia", "night"; any other text reads as paper

    // The defaults with the size and the theme replaced where given.
    LayoutConfig copyWith(std::optional<double> newFontSize = {}, std::optional<QString> newTheme = {}) const;
    nlohmann::ordered_json toJson() const;
    // Decides when pages must be laid out again: width|height|the five reals|the three texts.
    QString hashKey(int width, int height) const;

    bool operator==(const LayoutConfig&) const = default;
};
