#include "core/config/build_variant.h"

#include "support/standin_server.h"

#include <QGuiApplication>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <cstdio>

// Every test program runs with a GUI application object, offscreen and with the software renderer, and with the
// server ports set to unprivileged ones so any user can run it.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("MarlowfenTests"));
    app.setOrganizationName(QStringLiteral("MarlowfenTests"));
    StandinServer::useFreePorts();
    ::testing::InitGoogleTest(&argc, argv);
    // Also keeps the app library (and its QML module) loaded in programs that call none of it directly.
    std::printf("layout variant: %s\n", qPrintable(BuildVariant::layoutVariant()));
    return RUN_ALL_TESTS();
}
