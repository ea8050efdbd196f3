#pragma once

#include <blockingconcurrentqueue.h>

#include "recomp/mods/mod_manager.hpp"

namespace recomp::mods {

// The saver's request queue: multi-producer, blocking with a timed wait; each enqueue signals the
// queue's semaphore once.
struct ModManager::SaveQueue {
    moodycamel::BlockingConcurrentQueue<ModConfigQueueItem> queue{192};
};

}  // namespace recomp::mods
