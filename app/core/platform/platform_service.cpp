/*
 * Answers platform questions from build-time macros, each asked through platformOrFalse, and
 * offers the answers to QML through one shared object. On a system that no query names, such as
 * macOS, isMobile and isDesktop are both false.
 */
#include "core/platform/platform_service.h"

#include <QtGlobal>

namespace {

bool platformIsWindows()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

bool platformIsAndroid()
{
#ifdef Q_OS_ANDROID
    return true;
#else
    return false;
#endif
}

bool platformIsIOS()
{
#ifdef Q_OS_IOS
    return true;
#else
    return false;
#endif
}

// Qt defines Q_OS_LINUX on Android too, hence the second condition.
bool platformIsDesktopLinux()
{
#if defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
    return true;
#else
    return false;
#endif
}

bool ask(bool (*real)()) { return PlatformService::platformOrFalse(real); }

} // namespace

bool PlatformService::platformOrFalse(const Query& query)
{
    try {
        // An empty query gives false without being called.
        return query && query();
    } catch (...) {
        return false;
    }
}

bool PlatformService::isWindows() { return ask(platformIsWindows); }

bool PlatformService::isAndroid() { return ask(platformIsAndroid); }

bool PlatformService::isIOS() { return ask(platformIsIOS); }

bool PlatformService::isMobile() { return isIOS() || isAndroid(); }

bool PlatformService::isDesktop() { return isWindows() || ask(platformIsDesktopLinux); }

PlatformService* PlatformService::create(QQmlEngine*, QJSEngine*)
{
    static PlatformService* instance = new PlatformService;
    // Without this the QML engine could delete the static object that a later create() returns
    // again.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}
