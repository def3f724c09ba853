#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace DesktopUiStyles {
Q_NAMESPACE
QML_NAMED_ELEMENT(DesktopUiStyle)

// The layout style of the build; never stored. Upper-case enumerators so that QML can name them.
enum class DesktopUiStyle { Phone, Desktop };
Q_ENUM_NS(DesktopUiStyle)

} // namespace DesktopUiStyles

using DesktopUiStyle = DesktopUiStyles::DesktopUiStyle;

// "DesktopUiStyle.phone" or "DesktopUiStyle.desktop".
QString toString(DesktopUiStyle style);
