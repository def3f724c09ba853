#include "features/tiktok/tiktok_controller.h"

TikTokController::TikTokController(QObject* parent)
    : QObject(parent)
{
}

void TikTokController::setTabVisible(bool visible)
{
    if (m_tabVisible == visible)
        return;
    m_tabVisible = visible;
    emit changed();
}
