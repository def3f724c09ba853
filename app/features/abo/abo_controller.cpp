#include "features/abo/abo_controller.h"

AboController::AboController(QObject* parent)
    : QObject(parent)
{
}
