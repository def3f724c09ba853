/*
 * Finds the navigator that should show a page and calls its QML function by name. Pane pages go to
 * the closest navigator among the context's ancestors, full-screen pages straight to the
 * registered root. The root is held by a QPointer, so once that item is destroyed opening over the
 * window gives null.
 */
#include "core/router/page_navigation.h"

PageNavigation& PageNavigation::instance()
{
    static PageNavigation* navigation = new PageNavigation;
    return *navigation;
}

PageNavigation* PageNavigation::create(QQmlEngine*, QJSEngine*)
{
    PageNavigation* navigation = &instance();
    QJSEngine::setObjectOwnership(navigation, QJSEngine::CppOwnership);
    return navigation;
}

void PageNavigation::setRootNavigator(QQuickItem* navigator)
{
    if (m_root == navigator)
        return;
    m_root = navigator;
    emit rootNavigatorChanged();
}

QQuickItem* PageNavigation::nearestNavigator(QQuickItem* context)
{
    // The walk starts at context itself, so a navigator passed as context is its own answer; a
    // null context falls through to the root.
    for (QQuickItem* item = context; item; item = item->parentItem()) {
        if (item->property("paneNavigator").toBool())
            return item;
    }
    return instance().m_root;
}

QQuickItem* PageNavigation::open(QQuickItem* navigator, const QString& page, const QVariantMap& properties,
                                 const char* method)
{
    if (!navigator)
        return nullptr;
    QVariant opened;
    // Untyped QML functions take and return QVariant, hence the wrapping. If the call fails,
    // opened stays invalid and the cast below gives null.
    QMetaObject::invokeMethod(navigator, method, Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, page),
                              Q_ARG(QVariant, properties));
    return qvariant_cast<QQuickItem*>(opened);
}

QQuickItem* PageNavigation::openPanePage(QQuickItem* context, const QString& page, const QVariantMap& properties)
{
    return open(nearestNavigator(context), page, properties);
}

QQuickItem* PageNavigation::pushFullScreenPage(QQuickItem*, const QString& page, const QVariantMap& properties)
{
    return open(m_root, page, properties);
}

QQuickItem* PageNavigation::replaceFullScreenPage(const QString& page, const QVariantMap& properties)
{
    return open(m_root, page, properties, "replacePage");
}
