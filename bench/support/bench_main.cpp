// The benchmark programs' one main: a Qt application (offscreen, software rendering, so views can be measured
// without a display), then the database worker and the thread pool are let finish before exit.
#include "core/storage/database_factory.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QThreadPool>

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shutdownDatabases();
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}
