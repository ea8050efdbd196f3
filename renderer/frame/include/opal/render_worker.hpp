#pragma once

// A named GPU submission context: a device, a queue, one command list and a fence.
//
// Ownership: a worker either owns its queue, list and fence (made from the device) or borrows
// them from a host that already has them; the device is always borrowed and outlives the worker.
// Threads: one thread records on a worker at a time; nothing is locked here.

#include <memory>
#include <string>

#include "rhi/render_interface.hpp"

namespace Opal {

class RenderWorker {
public:
    RenderWorker(rhi::RenderDevice& device, std::string name, rhi::CommandListType type = rhi::CommandListType::DIRECT);
    RenderWorker(rhi::RenderDevice& device, rhi::RenderCommandQueue& queue, rhi::RenderCommandList& list,
                 rhi::RenderCommandFence& fence, std::string name);
    RenderWorker(const RenderWorker&) = delete;
    RenderWorker& operator=(const RenderWorker&) = delete;

    rhi::RenderDevice& device() const { return *device_; }
    rhi::RenderCommandList& commandList() const { return *list_; }
    rhi::RenderCommandQueue& queue() const { return *queue_; }
    const std::string& name() const { return name_; }

    // Executes the (ended) command list on the queue and signals the fence.
    void execute();
    // Waits on the fence for the last execution.
    void wait();

private:
    rhi::RenderDevice* device_;
    std::unique_ptr<rhi::RenderCommandQueue> ownedQueue_;
    std::unique_ptr<rhi::RenderCommandList> ownedList_;
    std::unique_ptr<rhi::RenderCommandFence> ownedFence_;
    rhi::RenderCommandQueue* queue_;
    rhi::RenderCommandList* list_;
    rhi::RenderCommandFence* fence_;
    std::string name_;
};

// Scoped use of a worker: begins the list; at the end of the scope ends it, executes it and waits.
class RenderWorkerContext {
public:
    explicit RenderWorkerContext(RenderWorker& worker) : worker_(worker) { worker_.commandList().begin(); }
    ~RenderWorkerContext() {
        worker_.commandList().end();
        worker_.execute();
        worker_.wait();
    }
    RenderWorkerContext(const RenderWorkerContext&) = delete;
    RenderWorkerContext& operator=(const RenderWorkerContext&) = delete;

private:
    RenderWorker& worker_;
};

}  // namespace Opal
