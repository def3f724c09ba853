#include "features/story/story_controller.h"

StoryController::StoryController(QObject* parent)
    : QObject(parent)
{
}
