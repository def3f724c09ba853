#include "app_entry.h"

#include "core/debug_log/log_file.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

namespace {

constexpr auto kRootView = "qrc:/qt/qml/Marlowfen/SkelbyApp.qml";

int fail(const QString& message)
{
    std::fprintf(stderr, "Marlowfen: %s\n", qPrintable(message));
    return 1;
}

} // namespace

extern "C" Q_DECL_EXPORT int marlowfen_app_main(QQmlEngine* engine, QQuickWindow* window, int, const char* const*)
{
    if (!engine || !window)
        return fail(QStringLiteral("no engine or window"));
    installLogFileErrorSink();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));

    QQmlComponent component(engine, QUrl(QString::fromLatin1(kRootView)));
    if (component.isError())
        return fail(component.errorString().trimmed());
    QObject* object = component.beginCreate(engine->rootContext());
    auto* root = qobject_cast<QQuickItem*>(object);
    if (!root) {
        delete object;
        return fail(QStringLiteral("the root view is not an item"));
    }
    root->setParentItem(window->contentItem());
    root->setParent(window);
    component.completeCreate();
    return 0;
}
