#include "core/widgets/app_toast.h"

#include "core/utils/clock.h"

#include <QQmlComponent>
#include <QQuickWindow>

namespace {

// The top of the highest popup open along the window's bottom edge (a bottom sheet), or -1 when there is none.
qreal bottomSheetTop(QQuickWindow* window)
{
    QQuickItem* content = window->contentItem();
    qreal top = -1;
    for (QQuickItem* layer : content->childItems()) {
        if (!layer->inherits("QQuickOverlay"))
            continue;
        for (QQuickItem* popup : layer->childItems()) {
            if (!popup->isVisible() || !popup->inherits("QQuickPopupItem"))
                continue;
            const QRectF area = popup->mapRectToScene(QRectF(0, 0, popup->width(), popup->height()));
            if (area.top() > 0 && qAbs(area.bottom() - content->height()) < 1 && (top < 0 || area.top() < top))
                top = area.top();
        }
    }
    return top;
}

} // namespace

AppToast& AppToast::instance()
{
    static AppToast* toast = new AppToast;
    return *toast;
}

AppToast* AppToast::create(QQmlEngine*, QJSEngine*)
{
    AppToast* toast = &instance();
    QJSEngine::setObjectOwnership(toast, QJSEngine::CppOwnership);
    return toast;
}

void AppToast::setCurrent(QQuickItem* toast)
{
    m_current = toast;
    emit currentChanged();
}

void AppToast::show(QQuickItem* context, const QString& message)
{
    QQuickWindow* window = context ? context->window() : nullptr;
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!window || !engine)
        return;
    if (m_current) {
        m_current->setVisible(false);
        m_current->deleteLater();
        setCurrent(nullptr);
    }
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Marlowfen/core/widgets/AppToastView.qml")));
    auto* toast = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("message"), message}, {QStringLiteral("sheetTop"), bottomSheetTop(window)}}));
    if (!toast)
        return;
    QJSEngine::setObjectOwnership(toast, QJSEngine::CppOwnership);
    toast->setParentItem(window->contentItem());
    toast->setParent(window->contentItem());
    // Above the popup overlay (z 1000001), so a sheet or dialog never hides it.
    toast->setZ(1e7);
    setCurrent(toast);
    QPointer<QQuickItem> entry(toast);
    Clock::instance().singleShot(kShowMs, toast, [this, entry] {
        // Only the entry still on screen goes; a newer toast has its own timer.
        if (!entry || entry != m_current)
            return;
        entry->setVisible(false);
        entry->deleteLater();
        setCurrent(nullptr);
    });
}
