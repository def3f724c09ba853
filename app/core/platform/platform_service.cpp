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

bool platformIsDesktopLinux()
{
#if defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
    return true;
#else
    return false;
#endif
}

PlatformService::Queries& queries()
{
    static PlatformService::Queries q;
    return q;
}

bool ask(const PlatformService::Query& replaced, bool (*real)())
{
    return PlatformService::platformOrFalse(replaced ? replaced : PlatformService::Query(real));
}

} // namespace

bool PlatformService::platformOrFalse(const Query& query)
{
    try {
        return query && query();
    } catch (...) {
        return false;
    }
}

void PlatformService::setQueries(Queries q) { queries() = std::move(q); }

bool PlatformService::isWindows() { return ask(queries().windows, platformIsWindows); }

bool PlatformService::isAndroid() { return ask(queries().android, platformIsAndroid); }

bool PlatformService::isIOS() { return ask(queries().ios, platformIsIOS); }

bool PlatformService::isMobile() { return isIOS() || isAndroid(); }

bool PlatformService::isDesktop() { return isWindows() || ask(queries().desktopLinux, platformIsDesktopLinux); }

PlatformService* PlatformService::create(QQmlEngine*, QJSEngine*)
{
    static PlatformService* instance = new PlatformService;
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}
