/*
 * Carries changed ranges of CPU arrays to GPU buffers through mapped upload buffers that a
 * dedicated thread fills. submitOn stores the list, gives targets the room they need and wakes
 * threadLoop; meanwhile the caller can record the barriers and copies from the same list, and
 * wait() blocks until the bytes are in the upload buffers. workMutex guards the list and the
 * running flag in submitOn and threadLoop. workPending is written with both workMutex and
 * doneMutex held, so holding either one is enough to read it.
 */
#include "opal/buffer_uploader.hpp"

#include <cstring>

#include "opal/render_worker.hpp"
#include "platform/thread.hpp"

namespace Opal {

// Adds half as much again so that a slowly growing array does not reallocate at each step, then
// rounds up to a multiple of 256: 1000 bytes become 1500, then 1536, and anything small gets 256.
std::uint64_t stagedBufferCapacity(std::uint64_t needed) {
    const std::uint64_t grown = std::max<std::uint64_t>(256, needed * 3 / 2);
    return (grown + 255) / 256 * 256;
}

BufferUploader::BufferUploader(rhi::RenderDevice& device_) : device(&device_) {
    thread = std::thread([this] { threadLoop(); });
}

BufferUploader::~BufferUploader() {
    {
        // Clearing the flag under the mutex keeps the thread from testing its condition, missing
        // the change and sleeping through the notification, which would hang the join.
        std::lock_guard<std::mutex> lock(workMutex);
        running = false;
    }
    workCondition.notify_all();
    thread.join();
}

void BufferUploader::submit(RenderWorker& worker, const std::vector<BufferUpload>& list) {
    submitOn(worker.device(), list);
}

void BufferUploader::submit(const std::vector<BufferUpload>& list) { submitOn(*device, list); }

// The list is copied but the source arrays are not, so each source has to stay alive and unchanged
// until wait() returns. There is room for one list: a second submit without a wait() in between
// can replace uploads the thread has not taken yet.
void BufferUploader::submitOn(rhi::RenderDevice& on, const std::vector<BufferUpload>& list) {
    {
        std::lock_guard<std::mutex> lock(workMutex);
        uploads = list;
        for (BufferUpload& upload : uploads) {
            StagedBuffer* target = upload.target;
            if (target == nullptr) continue;
            const std::uint64_t needed = upload.end * upload.stride;
            // An existing buffer stays when the upload is inactive or already fits. A target
            // without a device buffer gets one even for an inactive upload.
            if (target->deviceBuffer != nullptr && (!upload.active() || target->capacity >= needed)) continue;
            target->views.clear();
            target->capacity = stagedBufferCapacity(needed);
            target->uploadBuffer = on.create_buffer(rhi::BufferDescription::UploadBuffer(target->capacity));
            target->deviceBuffer =
                on.create_buffer(rhi::BufferDescription::DefaultBuffer(target->capacity, upload.usageFlags));
            for (std::uint32_t format : upload.viewFormats) {
                target->views.push_back(
                    target->deviceBuffer->create_buffer_formatted_view(static_cast<rhi::PixelFormat>(format)));
            }
            // Fresh buffers hold nothing: the whole array goes over.
            upload.first = 0;
        }
        // wait() tests workPending under this mutex. threadLoop also takes it after workMutex; the
        // reverse order in one place could deadlock.
        std::lock_guard<std::mutex> done(doneMutex);
        workPending = true;
    }
    workCondition.notify_all();
}

// Goes into the command list ahead of recordCopies, with recordBarriersAfter behind them.
void BufferUploader::recordBarriersBefore(RenderWorker& worker) {
    barrierScratch.clear();
    for (const BufferUpload& upload : uploads) {
        if (upload.active()) barrierScratch.push_back({upload.target->deviceBuffer.get(), rhi::BufferAccess::WRITE});
    }
    if (barrierScratch.empty()) return;
    worker.commandList().barriers(rhi::BarrierStage::COPY, barrierScratch.data(),
                                  static_cast<std::uint32_t>(barrierScratch.size()), nullptr, 0);
}

// Both buffers share the array's layout, so one offset serves both: first 10, end 14 and stride 16
// copy 64 bytes at offset 160. The command reads the upload buffer when the GPU executes it, so
// wait() has to return before the list is submitted.
void BufferUploader::recordCopies(RenderWorker& worker) {
    for (const BufferUpload& upload : uploads) {
        if (!upload.active()) continue;
        const std::uint64_t offset = upload.first * upload.stride;
        worker.commandList().copy_buffer_region({upload.target->deviceBuffer.get(), offset},
                                                {upload.target->uploadBuffer.get(), offset},
                                                (upload.end - upload.first) * upload.stride);
    }
}

void BufferUploader::recordBarriersAfter(RenderWorker& worker) {
    barrierScratch.clear();
    for (const BufferUpload& upload : uploads) {
        if (upload.active()) barrierScratch.push_back({upload.target->deviceBuffer.get(), rhi::BufferAccess::READ});
    }
    if (barrierScratch.empty()) return;
    worker.commandList().barriers(rhi::BarrierStage::GRAPHICS | rhi::BarrierStage::COMPUTE | rhi::BarrierStage::COPY,
                                  barrierScratch.data(), static_cast<std::uint32_t>(barrierScratch.size()), nullptr,
                                  0);
}

void BufferUploader::wait() {
    std::unique_lock<std::mutex> lock(doneMutex);
    doneCondition.wait(lock, [this] { return !workPending; });
}

void BufferUploader::threadLoop() {
    platform::set_current_thread_name("Opal Buffer");
    std::unique_lock<std::mutex> lock(workMutex);
    while (true) {
        workCondition.wait(lock, [this] { return !running || workPending; });
        // Tested before the work is looked at, so a stop abandons a list that was not copied yet.
        if (!running) break;
        // workMutex stays held through the whole copy, so a submit arriving now blocks until this
        // list is finished.
        for (const BufferUpload& upload : uploads) {
            if (!upload.active() || upload.target == nullptr || upload.target->uploadBuffer == nullptr) continue;
            const std::uint64_t offset = upload.first * upload.stride;
            const std::uint64_t length = (upload.end - upload.first) * upload.stride;
            auto* mapped = static_cast<std::uint8_t*>(upload.target->uploadBuffer->map());
            if (mapped == nullptr) continue;
            // The source pointer is the start of the whole array, not of the changed range, hence
            // the same offset on both sides.
            std::memcpy(mapped + offset, static_cast<const std::uint8_t*>(upload.source) + offset, length);
            const rhi::Range written = {offset, offset + length};
            upload.target->uploadBuffer->unmap(0, &written);
        }
        {
            std::lock_guard<std::mutex> done(doneMutex);
            workPending = false;
        }
        doneCondition.notify_all();
    }
    // A stop while work was pending still releases the waiters.
    std::lock_guard<std::mutex> done(doneMutex);
    workPending = false;
    doneCondition.notify_all();
}

}  // namespace Opal
