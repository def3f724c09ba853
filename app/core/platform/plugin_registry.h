#pragma once

#include <QCoreApplication>
#include <QVariant>

#include <map>
#include <memory>
#include <string>

// Native plug-ins: interfaces the app looks up by name. The host registers the real ones before it loads the app
// library; tests register fakes. The table hangs off the application object, so host and app library (which share
// no code) see the same one. Each interface type names itself with `static constexpr const char* kPluginName`.
class PluginRegistry {
public:
    template <typename Interface>
    static void set(std::shared_ptr<Interface> plugin)
    {
        table()[Interface::kPluginName] = std::static_pointer_cast<void>(std::move(plugin));
    }

    // Null when no plug-in of that name is registered.
    template <typename Interface>
    static Interface* get()
    {
        auto& t = table();
        auto it = t.find(Interface::kPluginName);
        return it == t.end() ? nullptr : static_cast<Interface*>(it->second.get());
    }

    // The same, kept alive for as long as the caller holds it (for a call that outlasts a replacement).
    template <typename Interface>
    static std::shared_ptr<Interface> shared()
    {
        auto& t = table();
        auto it = t.find(Interface::kPluginName);
        return it == t.end() ? nullptr : std::static_pointer_cast<Interface>(it->second);
    }

    template <typename Interface>
    static void remove()
    {
        table().erase(Interface::kPluginName);
    }

private:
    using Table = std::map<std::string, std::shared_ptr<void>>;

    static Table& table()
    {
        static constexpr const char* kProperty = "_marlowfen_plugins";
        QCoreApplication* app = QCoreApplication::instance();
        Q_ASSERT_X(app, "PluginRegistry", "needs the application object");
        auto* existing = reinterpret_cast<Table*>(app->property(kProperty).value<quintptr>());
        if (existing)
            return *existing;
        auto* created = new Table;
        QObject::connect(app, &QObject::destroyed, [created] { delete created; });
        app->setProperty(kProperty, QVariant::fromValue(reinterpret_cast<quintptr>(created)));
        return *created;
    }
};
