#pragma once

class QQmlEngine;
class QQuickWindow;

// The one entry the host calls after it registered the native plug-ins: builds the root view into the window.
// Arguments arrive as UTF-8 and are ignored. Returns 0 when the root view exists, otherwise non-zero after
// printing one line on stderr.
extern "C" int marlowfen_app_main(QQmlEngine* engine, QQuickWindow* window, int argc, const char* const* argv);

using MarlowfenAppMain = int (*)(QQmlEngine*, QQuickWindow*, int, const char* const*);
inline constexpr const char* kMarlowfenAppMainSymbol = "marlowfen_app_main";
