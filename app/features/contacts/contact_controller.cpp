#include "features/contacts/contact_controller.h"

ContactController::ContactController(QObject* parent)
    : QObject(parent)
{
}
