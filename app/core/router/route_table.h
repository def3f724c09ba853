#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// A location the router can show: which page, built with which arguments.
struct RouteMatch {
    QString path;          // the matched location without its query ("/chat/a%20b")
    QString pattern;       // the route it matched ("/chat/:chatName")
    QString page;          // the QML type of the page ("ChatPage")
    QVariantMap arguments; // the page's properties; an absent optional value is not in the map
};

// Where a navigation ends after the redirect rule, and the line that records it.
struct RedirectDecision {
    std::optional<QString> target; // none: the navigation stays where it was going
    QString logLine;
};

// The app's route table: eight top-level locations, each turned into a page with its arguments.
namespace RouteTable {

inline constexpr auto kLogin = "/login";
inline constexpr auto kHome = "/";

// None when the location matches no route. Path and query values are percent-decoded exactly once.
std::optional<RouteMatch> match(const QString& location);

// The path of a location: everything before "?" or "#".
QString pathOf(const QString& location);

// The redirect rule asked before every navigation, with the matched path.
RedirectDecision redirect(const QString& matchedPath, bool logged);

// Percent-decodes a value once (UTF-8); none or "" gives "", a broken encoding gives the value unchanged.
QString safeDecode(const std::optional<QString>& value);

} // namespace RouteTable
