/*
 * Pairs a command queue, list and fence for one device, either created here or borrowed, so that
 * execute() submits the list with the fence that wait() then blocks on.
 */
#include "opal/render_worker.hpp"

#include <utility>

namespace Opal {

RenderWorker::RenderWorker(rhi::RenderDevice& device, std::string name, rhi::CommandListType type)
    : device_(&device),
      ownedQueue_(device.create_command_queue(type)),
      ownedList_(ownedQueue_->create_command_list()),
      ownedFence_(device.create_command_fence()),
      queue_(ownedQueue_.get()),
      list_(ownedList_.get()),
      fence_(ownedFence_.get()),
      name_(std::move(name)) {}

// Nothing is owned in this case: the caller's queue, list and fence must outlive the worker, since
// bare pointers are kept.
RenderWorker::RenderWorker(rhi::RenderDevice& device, rhi::RenderCommandQueue& queue, rhi::RenderCommandList& list,
                           rhi::RenderCommandFence& fence, std::string name)
    : device_(&device), queue_(&queue), list_(&list), fence_(&fence), name_(std::move(name)) {}

void RenderWorker::execute() {
    const rhi::RenderCommandList* lists[] = {list_};
    queue_->execute_command_lists(lists, 1, nullptr, 0, nullptr, 0, fence_);
}

void RenderWorker::wait() { queue_->wait_for_command_fence(fence_); }

}  // namespace Opal
