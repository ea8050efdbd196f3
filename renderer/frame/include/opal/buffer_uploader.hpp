#pragma once

// Moves per-frame CPU arrays into GPU buffers without stalling their producer.
//
// Threads: one producer (the Gfx Thread through the graphics state, or the workload or present
// thread) calls submit, the record* steps and wait; the uploader's own "Opal Buffer" thread does
// the byte copies into the upload buffers. The request list and the targets' buffers are written
// by submit under workMutex, and the thread holds workMutex for the whole copy, so a second
// submit blocks until the previous copy is done. The CPU arrays named by the requests must stay
// unchanged from submit until wait returns. The targets belong to the producers.
//
// Calling order: submit once the arrays are complete; then, on the command list that consumes
// the data, recordBarriersBefore, recordCopies, recordBarriersAfter; end that list; wait; then
// execute it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "opal/workload.hpp"
#include "rhi/render_interface.hpp"

namespace Opal {

class RenderWorker;

// The capacity a staged buffer takes for `needed` bytes: half again, at least 256, in steps of 256.
std::uint64_t stagedBufferCapacity(std::uint64_t needed);

class BufferUploader final : public BufferUploadSink {
public:
    explicit BufferUploader(rhi::RenderDevice& device);
    ~BufferUploader() override;
    BufferUploader(const BufferUploader&) = delete;
    BufferUploader& operator=(const BufferUploader&) = delete;

    // Copies the list, makes every target's buffers (on the worker's device) and hands the byte
    // copy to the thread. Returns once the buffers exist.
    void submit(RenderWorker& worker, const std::vector<BufferUpload>& uploads);
    // The same on the uploader's own device.
    void submit(const std::vector<BufferUpload>& uploads) override;

    void recordBarriersBefore(RenderWorker& worker);
    void recordCopies(RenderWorker& worker);
    void recordBarriersAfter(RenderWorker& worker);
    // Returns once the thread has copied the last submitted list.
    void wait();

private:
    void submitOn(rhi::RenderDevice& device, const std::vector<BufferUpload>& uploads);
    void threadLoop();

    std::thread thread;
    std::atomic<bool> running{true};
    bool workPending = false;
    std::mutex workMutex;
    std::condition_variable workCondition;
    std::mutex doneMutex;
    std::condition_variable doneCondition;
    rhi::RenderDevice* device;
    std::vector<BufferUpload> uploads;
    std::vector<rhi::BufferBarrier> barrierScratch;
};

}  // namespace Opal
