#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The plate menu of the plate list: its entries (eight on the own plates, nine with the image records on another
// member's) and where a choice leads.
namespace AboPlateMenu {

// The nine permission keys a viewer of another member's plates is asked about, in the order they are asked.
QStringList permissionKeys();

// One {key, plate, icon, text, enabled} map per entry. allowed: the answers of the permission keys when viewing
// another member (a key not in it counts as refused); unused on the own plates.
QVariantList entries(const QString& plateOnShow, bool viewingOther, const QMap<QString, bool>& allowed);

// Where the entry of that permission key leads: a location for the router; empty for the happiness entry on the own
// plates, which opens the test instead.
QString locationOf(const QString& key, bool viewingOther, const QString& member);

// The menu's left edge: 208 px from the window's right edge (a window of 400 px when it cannot be measured).
int leftEdge(double windowWidth);

} // namespace AboPlateMenu
