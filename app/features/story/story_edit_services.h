#pragma once

#include "features/story/story_upload_queue.h"

// What the story editor reaches outside itself besides the platform's picker.
struct StoryEditServices {
    StoryUploadQueue* queue = nullptr; // null: the app's queue

    StoryUploadQueue& uploadQueue() const { return queue ? *queue : StoryUploadQueue::instance(); }
};
