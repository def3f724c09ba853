#pragma once

#include <QObject>
#include <QQmlEngine>

#include <functional>

// Which operating system the app runs on. `isWindows` is literal; `isDesktop` also holds on desktop Linux, which
// takes every layout and behaviour branch that Windows takes (only Win32 calls differ).
class PlatformService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isWindows READ windowsFlag CONSTANT)
    Q_PROPERTY(bool isAndroid READ androidFlag CONSTANT)
    Q_PROPERTY(bool isIOS READ iosFlag CONSTANT)
    Q_PROPERTY(bool isMobile READ mobileFlag CONSTANT)
    Q_PROPERTY(bool isDesktop READ desktopFlag CONSTANT)

public:
    using Query = std::function<bool()>;

    static bool isWindows();
    static bool isAndroid();
    static bool isIOS();
    static bool isMobile();
    static bool isDesktop();

    // The query's answer; false when it raises.
    static bool platformOrFalse(const Query& query);

    static PlatformService* create(QQmlEngine*, QJSEngine*);

    bool windowsFlag() const { return isWindows(); }
    bool androidFlag() const { return isAndroid(); }
    bool iosFlag() const { return isIOS(); }
    bool mobileFlag() const { return isMobile(); }
    bool desktopFlag() const { return isDesktop(); }

private:
    PlatformService() = default;
};
