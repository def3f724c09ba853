#pragma once

#include <QString>
#include <QStringList>

class QQmlEngine;
class QQuickWindow;

// The host program: creates the window and the engine, registers the native plug-ins, loads the app library from
// "data" beside the program and runs the event loop.
namespace HostProgram {

inline constexpr const char* kTitle = "Marlowfen";

// Returns the exit code.
int run(int argc, char** argv);

// The app library's path for a program in programDir.
QString appLibraryPath(const QString& programDir);

// Arguments after the program path, as UTF-8.
QList<QByteArray> collectArguments(const QStringList& arguments);

// Registers the ten native plug-ins in their fixed order (those this platform has).
void registerNativePlugins(QQmlEngine* engine, QQuickWindow* window);

} // namespace HostProgram
