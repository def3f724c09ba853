#include "features/ebook/ebook_controller.h"

EbookController::EbookController(QObject* parent)
    : QObject(parent)
{
}
