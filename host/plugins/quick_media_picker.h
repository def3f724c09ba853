#pragma once

#include "core/platform/plugins/media_picker.h"

#include <QPointer>

class QQmlEngine;
class QQuickWindow;

// The system's file dialog (Qt Quick Dialogs: the native one where the platform has it), opened over the main
// window in the member's Videos or Pictures folder.
class QuickMediaPicker final : public MediaPicker {
public:
    QuickMediaPicker(QQmlEngine* engine, QQuickWindow* window);

    QCoro::Task<std::optional<QString>> pickVideo() override;
    QCoro::Task<QStringList> pickImages(int maxCount, int jpegQuality) override;
    QCoro::Task<std::optional<QString>> pickImage(int maxWidth, int jpegQuality) override;

private:
    QCoro::Task<QStringList> pick(bool many, QString folder, QStringList filters);

    QPointer<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
};
