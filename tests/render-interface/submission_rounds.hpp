#pragma once

#include <functional>
#include <thread>

#include "rhi/render_interface.hpp"

// What the lost-device tests of each back end keep submitting.
namespace rhi_test {

// From a thread of its own, rounds times: the list signalling the semaphore, then the list waiting
// for it, each submission waited for through the fence; after_each runs after every round. Returns
// once the thread has ended.
inline void submit_rounds_from_another_thread(rhi::RenderCommandQueue& queue, const rhi::RenderCommandList* list,
                                              rhi::RenderCommandSemaphore* semaphore, rhi::RenderCommandFence* fence,
                                              int rounds, const std::function<void()>& after_each = {}) {
    std::thread other([&] {
        const rhi::RenderCommandList* lists[] = {list};
        rhi::RenderCommandSemaphore* semaphores[] = {semaphore};
        for (int i = 0; i < rounds; i++) {
            queue.execute_command_lists(lists, 1, nullptr, 0, semaphores, 1, fence);
            queue.wait_for_command_fence(fence);
            queue.execute_command_lists(lists, 1, semaphores, 1, nullptr, 0, fence);
            queue.wait_for_command_fence(fence);
            if (after_each) after_each();
        }
    });
    other.join();
}

}  // namespace rhi_test
