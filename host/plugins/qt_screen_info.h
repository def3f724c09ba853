/*
 * Screen facts for the host's window, held by a QPointer that turns null when the window is
 * destroyed.
 */
#pragma once

#include "core/platform/plugins/screen_info.h"

#include <QPointer>
#include <QWindow>

class QtScreenInfo final : public ScreenInfo {
public:
    explicit QtScreenInfo(QWindow* window);

    QRect availableGeometry() const override;
    qreal devicePixelRatio() const override;

private:
    QScreen* screen() const;

    QPointer<QWindow> m_window;
};
