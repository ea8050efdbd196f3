/*
 * Runs a worker thread that takes present records from a ring, draws the video-interface picture
 * of each into a swap-chain image and presents it, followed by the generated frames the record
 * has. For each record, threadLoop waits for its workload, then goes through present
 * (prepareSource, drawFrame, swapFrame) or merely counts it as presented. presentMutex is held
 * while a record is handled, and presentedMutex guards the last presented id that other threads
 * wait on. The valid flag carries a failed acquire, present or resize to the next record, which
 * then resizes the swap chain. setup has to run before records can be shown, and stop joins the
 * thread before its GPU objects are released.
 */
#include "opal/present_queue.hpp"

#include <chrono>

#include <platform/thread.hpp>

namespace Opal {

namespace {

// The steady clock never runs backwards, but its epoch is arbitrary, so these values only make
// sense when compared with each other.
std::uint64_t steadyNanoseconds() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Sleeps coarsely to within a millisecond of the deadline, then spins, so that paced frames are
// evenly spaced.
void sleepPreciselyUntil(std::uint64_t deadlineNs) {
    constexpr std::uint64_t kSpinNs = 1000000;
    for (;;) {
        const std::uint64_t now = steadyNanoseconds();
        if (now >= deadlineNs) return;
        // With 5 ms left this sleeps for 4 ms and yields through the last one. The clock is read
        // again after each sleep, because a sleep may overrun, and the subtraction cannot wrap
        // because a passed deadline has already returned.
        if (deadlineNs - now > kSpinNs) {
            std::this_thread::sleep_for(std::chrono::nanoseconds(deadlineNs - now - kSpinNs));
        } else {
            std::this_thread::yield();
        }
    }
}

}  // namespace

// The thread must be joined here: destroying a std::thread that is still joinable terminates the
// program, and its loop uses this object.
PresentQueue::~PresentQueue() { stop(); }

void PresentQueue::setup(const PresentQueueSetup& setup) {
    // Ends an earlier run before setupRecord is replaced, since the old thread reads that record
    // and stop needs the old frameProgress to stop it.
    stop();
    setupRecord = setup;
    commandList = setup.queue->create_command_list();
    fence = setup.device->create_command_fence();
    worker = std::make_unique<RenderWorker>(*setup.device, *setup.queue, *commandList, *fence, "Present Graphics");
    shownFramebuffers.setup(setup.targets);
    shownFramebuffers.setMultisampling(setup.multisampling);
    if (setup.frameProgress != nullptr) setup.frameProgress->restart();
    // Set before the thread starts; otherwise threadLoop could find running false and leave at
    // once.
    running = true;
    presentThread = std::thread([this] { threadLoop(); });
}

// The flag is cleared first, so that whatever the following calls wake finds running false.
// Calling this again, or before setup, is allowed: without a joinable thread there is nothing to
// join.
void PresentQueue::stop() {
    running.exchange(false);
    if (setupRecord.frameProgress != nullptr) setupRecord.frameProgress->stop();
    ring.wake();
    if (presentThread.joinable()) {
        presentThread.join();
    }
    {
        // The mutex closes the gap between a waiter's test of running and its sleep: a waiter
        // either holds the lock and sees false, or is already asleep and gets the notification.
        std::lock_guard<std::mutex> lock(presentedMutex);
        presentedCondition.notify_all();
    }
    // Released only after the join, because the present thread draws with both.
    viPass.release();
    shownFramebuffers.release();
}

// A later id satisfies the wait too: waiting for 5 returns once 7 is presented. It also returns
// when the queue stops, so returning does not prove that the record was shown.
void PresentQueue::waitForPresentId(std::uint64_t id) {
    std::unique_lock<std::mutex> lock(presentedMutex);
    presentedCondition.wait(lock, [&] { return presentedIdValue >= id || !running; });
}

// Waits for the record being handled to finish by taking its mutex and dropping it at once.
// Records still queued in the ring are not waited for.
void PresentQueue::waitForIdle() { std::lock_guard<std::mutex> lock(presentMutex); }

// While the caller keeps the returned lock, the present thread cannot start on another record. The
// lock must be dropped before stop is called, or the join could wait for a thread that is itself
// waiting for this mutex.
std::unique_lock<std::mutex> PresentQueue::holdBetweenRecords() { return std::unique_lock<std::mutex>(presentMutex); }

// Both copies change together: presentGenerated picks its interpolation targets by the sample
// count in setupRecord, while shownFramebuffers keeps its own.
void PresentQueue::setMultisampling(const rhi::MultisamplingDescription& multisampling) {
    setupRecord.multisampling = multisampling;
    shownFramebuffers.setMultisampling(multisampling);
}

std::uint64_t PresentQueue::presentedId() {
    std::lock_guard<std::mutex> lock(presentedMutex);
    return presentedIdValue;
}

void PresentQueue::setPresentedId(const PresentRecord& record) {
    std::lock_guard<std::mutex> lock(presentedMutex);
    presentedIdValue = record.presentId;
    presentedCondition.notify_all();
}

// Blocks until the GPU has finished the list, which is why a single command list and a single
// fence can be reused for each submission. A null semaphore is passed with a count of 0.
void PresentQueue::submitAndWait(rhi::RenderCommandSemaphore* wait, rhi::RenderCommandSemaphore* signal) {
    const rhi::RenderCommandList* lists[] = {commandList.get()};
    rhi::RenderCommandSemaphore* waits[] = {wait};
    rhi::RenderCommandSemaphore* signals[] = {signal};
    setupRecord.queue->execute_command_lists(lists, 1, waits, wait != nullptr ? 1 : 0, signals,
                                             signal != nullptr ? 1 : 0, fence.get());
    setupRecord.queue->wait_for_command_fence(fence.get());
}

// The GPU is idled before the swap chain's images go away; a failed resize leaves the queue
// invalid until a later resize succeeds.
void PresentQueue::resizeSwapChain() {
    rhi::RenderSwapChain& swapChain = *setupRecord.swapChain;
    // An empty list is submitted just for its fence.
    commandList->begin();
    commandList->end();
    submitAndWait(nullptr, nullptr);
    // These framebuffers refer to the old swap-chain textures, so they go before the resize;
    // drawFrame builds new ones when it finds the vector empty.
    framebuffers.clear();
    valid = swapChain.resize();
    if (!valid) return;
    // One release semaphore is needed per image. The list only grows: going from three images to
    // two leaves the third semaphore unused.
    while (releaseSemaphores.size() < swapChain.get_texture_count()) {
        releaseSemaphores.push_back(setupRecord.device->create_command_semaphore());
    }
    if (setupRecord.swapChainResized) {
        setupRecord.swapChainResized(swapChain.get_width(), swapChain.get_height());
    }
}

void PresentQueue::threadLoop() {
    platform::set_current_thread_name("Opal Present");
    rhi::RenderSwapChain& swapChain = *setupRecord.swapChain;
    acquireSemaphore = setupRecord.device->create_command_semaphore();
    while (releaseSemaphores.size() < swapChain.get_texture_count()) {
        releaseSemaphores.push_back(setupRecord.device->create_command_semaphore());
    }
    valid = !swapChain.needs_resize();
    PresentSkips skips;
    while (running) {
        std::uint32_t slot = 0;
        bool morePending = false;
        // A take that yields no record leads back to the test of running, which lets the loop end
        // after stop.
        if (!ring.take(running, slot, morePending)) continue;
        std::lock_guard<std::mutex> presenting(presentMutex);
        PresentRecord& record = records[slot];
        // A lost device shows nothing more: its records are only taken, waited for and counted.
        const bool lost = setupRecord.device->is_device_lost();
        // Since valid also turns false after a failed acquire or present, the resize is tried
        // again with each record until it succeeds.
        if (!lost && (swapChain.needs_resize() || !valid)) {
            resizeSwapChain();
        }
        // The skip decision comes before the swap-chain tests, so skips is asked about each record
        // of a working device, even one that cannot be shown.
        const bool show = !lost && skips.draws(morePending) && valid && !swapChain.is_empty();
        if (setupRecord.workloadQueue != nullptr) {
            setupRecord.workloadQueue->waitForWorkloadId(record.workloadId);
        }
        // Tested again because a stop may arrive during the workload wait. The record is then
        // neither shown nor counted, but its slot is still given back below.
        if (running) {
            if (show) {
                present(record);
            } else {
                // A record skipped for a newer one still brings the CPU's pixels into the shared
                // target, which the newer one shows.
                std::unique_lock<std::mutex> targetLock;
                if (!lost) applyScreenUploads(record, targetLock);
                // Done before setPresentedId, since the workload thread may start the next record
                // after that and currentIndex could then name another one.
                consumeGenerated();
                setPresentedId(record);
            }
        }
        // A represent record keeps its operations and does not finish a ring slot. For the others,
        // the operations go back to screenUploads before the list is cleared, and the slot is
        // finished last, once nothing here uses it.
        if (!record.represent) {
            if (setupRecord.screenUploads != nullptr) setupRecord.screenUploads->release(record.operations);
            records[slot].operations.clear();
            ring.finish();
        }
    }
    releaseAcquisition();
}

// At shutdown: an image acquired but not presented would leave its acquisition pending; it is
// taken, transitioned and its semaphore waited for.
void PresentQueue::releaseAcquisition() {
    rhi::RenderSwapChain& swapChain = *setupRecord.swapChain;
    std::uint32_t index = 0;
    // The acquire comes last, so it is tried only on a usable swap chain. If it fails there is no
    // image to transition, and nothing is submitted.
    if (!valid || setupRecord.device->is_device_lost() || swapChain.is_empty() ||
        !swapChain.acquire_texture(acquireSemaphore.get(), &index)) {
        return;
    }
    commandList->begin();
    const rhi::TextureBarrier toWrite = {swapChain.get_texture(index), rhi::TextureLayout::COLOR_WRITE};
    commandList->barriers(rhi::BarrierStage::GRAPHICS, nullptr, 0, &toWrite, 1);
    commandList->end();
    submitAndWait(acquireSemaphore.get(), nullptr);
}

VideoInterfaceSource PresentQueue::prepareSource(const PresentRecord& record,
                                                 std::unique_lock<std::mutex>& targetLock) {
    // An empty source makes drawFrame produce a cleared frame.
    if (setupRecord.shaderLibrary == nullptr || !record.vi.isVisible()) return {};
    // The lock is stored in the caller's variable so that it outlives this call and covers the
    // drawing. applyScreenUploads checks owns_lock, so the same mutex is not locked twice.
    if (shownFramebuffers.hasSharedLock() && !targetLock.owns_lock()) {
        targetLock = std::unique_lock<std::mutex>(*shownFramebuffers.renderTargetLock());
    }
    applyScreenUploads(record, targetLock);
    const VideoInterfaceSource source =
        shownFramebuffers.prepare(*worker, *setupRecord.shaderLibrary, record, viHistory, presentFromRam);
    // Pushed after prepare, which therefore still sees the history without this record. Represents
    // and unchanged registers add no entry.
    if (!record.represent && record.vi.changedFrom(viHistory.current().registers)) {
        viHistory.push(record.vi, record.vi.framebufferSize().width);
    }
    return source;
}

void PresentQueue::applyScreenUploads(const PresentRecord& record, std::unique_lock<std::mutex>& targetLock) {
    const PresentTargetsSetup& shared = setupRecord.targets;
    if (setupRecord.screenUploads == nullptr || record.operations.empty() || shared.framebuffers == nullptr ||
        shared.renderTargets == nullptr) {
        return;
    }
    if (!targetLock.owns_lock() && shownFramebuffers.hasSharedLock()) {
        targetLock = std::unique_lock<std::mutex>(*shownFramebuffers.renderTargetLock());
    }
    // Without a rates callback, the uploads are applied at native scale.
    const std::array<float, 2> scale = setupRecord.rates ? setupRecord.rates().resolutionScale : std::array<float, 2>{1.0f, 1.0f};
    setupRecord.screenUploads->apply(*worker, *shared.framebuffers, *shared.renderTargets, record.operations, scale);
}

// Draws the frame of a source (or only clears) into the next swap-chain image, with the host's
// draw hook, and submits it. The image is presented by swapFrame.
bool PresentQueue::drawFrame(const PresentRecord& record, const VideoInterfaceSource& source,
                             const VideoInterfaceFilter& filter, std::uint32_t& index) {
    rhi::RenderSwapChain& swapChain = *setupRecord.swapChain;
    if (framebuffers.empty()) {
        framebuffers.resize(swapChain.get_texture_count());
        for (std::uint32_t i = 0; i < swapChain.get_texture_count(); ++i) {
            const rhi::RenderTexture* attachments[] = {swapChain.get_texture(i)};
            rhi::FramebufferDescription desc;
            desc.colorAttachments = attachments;
            desc.colorAttachmentsCount = 1;
            framebuffers[i] = setupRecord.device->create_framebuffer(desc);
        }
    }
    // A failed acquire leaves no usable index. Clearing valid makes the next record resize the
    // swap chain.
    const bool acquired = valid && swapChain.acquire_texture(acquireSemaphore.get(), &index);
    if (!acquired) {
        valid = false;
        return false;
    }
    rhi::RenderTexture* texture = swapChain.get_texture(index);
    rhi::RenderFramebuffer& framebuffer = *framebuffers[index];
    commandList->begin();
    // The second barrier counts only when there is a source texture; otherwise the count of 1
    // leaves out its null entry.
    const rhi::TextureBarrier toDraw[] = {{texture, rhi::TextureLayout::COLOR_WRITE},
                                          {source.texture, rhi::TextureLayout::SHADER_READ}};
    commandList->barriers(rhi::BarrierStage::GRAPHICS, nullptr, 0, toDraw, source.texture != nullptr ? 2 : 1);
    commandList->set_framebuffer(&framebuffer);
    commandList->clear_color(0, rhi::Color{0.0f, 0.0f, 0.0f, 1.0f});
    if (source.texture != nullptr && setupRecord.shaderLibrary != nullptr) {
        viPass.draw(*setupRecord.device, *commandList, *setupRecord.shaderLibrary, swapChain.get_width(),
                    swapChain.get_height(), record.vi, source, filter);
    }
    // The hook records after the picture, so it draws on top of it, and before the image changes
    // to the present layout.
    if (setupRecord.drawHook) {
        setupRecord.drawHook(*commandList, framebuffer);
    }
    const rhi::TextureBarrier toPresent = {texture, rhi::TextureLayout::PRESENT};
    commandList->barriers(rhi::BarrierStage::GRAPHICS, nullptr, 0, &toPresent, 1);
    commandList->end();
    // When this returns the GPU has finished reading the source, so callers may then unlock the
    // render targets.
    submitAndWait(acquireSemaphore.get(), releaseSemaphores[index].get());
    return true;
}

// Frames are paced to the target rate while the game runs below it.
void PresentQueue::swapFrame(std::uint32_t index, const PresentRates& rates) {
    // The first frame has no earlier time to pace from and goes out at once. At a target rate of
    // 60 the deadline is 16666666 ns after the previous present.
    if (lastPresentNs != 0 && rates.targetRate != 0 && rates.gameFrameRate < rates.targetRate) {
        const std::uint64_t deadline = lastPresentNs + 1000000000ull / rates.targetRate;
        if (setupRecord.sleepUntil) {
            setupRecord.sleepUntil(deadline);
        } else {
            sleepPreciselyUntil(deadline);
        }
    }
    // Taken after the pacing wait but before present, so time spent blocked inside present counts
    // towards the next interval.
    lastPresentNs = setupRecord.nanoseconds ? setupRecord.nanoseconds() : steadyNanoseconds();
    rhi::RenderCommandSemaphore* releases[] = {releaseSemaphores[index].get()};
    valid = setupRecord.swapChain->present(index, releases, 1);
}

void PresentQueue::present(const PresentRecord& record) {
    const PresentRates rates = setupRecord.rates ? setupRecord.rates() : PresentRates{};
    const VideoInterfaceFilter filter = setupRecord.filter ? setupRecord.filter() : VideoInterfaceFilter{};
    // The render-target lock is held until the frame that reads the shown target has completed.
    std::unique_lock<std::mutex> targetLock;
    const VideoInterfaceSource source = prepareSource(record, targetLock);
    // The record's progress is taken before the record counts as presented: only then may the
    // workload thread start the next one.
    FrameProgressRecords* progress = setupRecord.frameProgress;
    const std::uint32_t recordIndex = progress != nullptr ? progress->currentIndex() : 0;
    // A source read from RAM is shown once, whatever number of frames the record has.
    const std::uint32_t frames = progress != nullptr && !source.fromRam ? progress->record(recordIndex).count : 1;

    presentingFrame = 0;
    std::uint32_t index = 0;
    const bool acquired = drawFrame(record, source, filter, index);
    if (targetLock.owns_lock()) targetLock.unlock();

    // The record counts as presented once its frame is drawn, before the swap itself.
    setPresentedId(record);
    if (acquired) swapFrame(index, rates);
    if (setupRecord.framePresented) setupRecord.framePresented(record, 0);
    if (progress == nullptr) return;
    if (frames > 1) {
        presentGenerated(record, recordIndex, frames, rates, filter);
    } else {
        // The full count is reported even if one frame was shown: a record of 3 frames shown from
        // RAM still marks 3 as presented.
        progress->setPresented(recordIndex, progress->record(recordIndex).count);
    }
}

// Frame i shows interpolation target i - 1 (i with multisampled targets, whose frame 0 went to a
// target too) once the workload thread has produced it; a record done early shows fewer frames.
void PresentQueue::presentGenerated(const PresentRecord& record, std::uint32_t recordIndex, std::uint32_t frames,
                                    const PresentRates& rates, const VideoInterfaceFilter& filter) {
    FrameProgressRecords& progress = *setupRecord.frameProgress;
    // With 3 frames and no multisampling, the loop shows targets 0 and 1; with two or more samples
    // it shows 1 and 2.
    for (std::uint32_t i = 1; i < frames && running; ++i) {
        const std::uint32_t target = setupRecord.multisampling.sampleCount >= 2 ? i : i - 1;
        if (!progress.waitForFrame(recordIndex, target)) break;
        // Locked only after the wait, so the render-target lock is not held while the frame is
        // still being produced.
        std::unique_lock<std::mutex> targetLock;
        if (shownFramebuffers.hasSharedLock()) targetLock = std::unique_lock<std::mutex>(*shownFramebuffers.renderTargetLock());
        RenderTarget* generated = setupRecord.interpolationTarget ? setupRecord.interpolationTarget(target) : nullptr;
        // Stays empty when the target is missing or the picture is not visible, and the frame is
        // then only cleared.
        VideoInterfaceSource source;
        if (generated != nullptr && !generated->isEmpty() && record.vi.isVisible()) {
            source = videoInterfaceSourceOf(*generated);
        }
        presentingFrame = i;
        std::uint32_t index = 0;
        const bool acquired = drawFrame(record, source, filter, index);
        if (targetLock.owns_lock()) targetLock.unlock();
        if (acquired) swapFrame(index, rates);
        // Reported after drawFrame has waited for the GPU, so the target is no longer being read
        // when it counts as presented.
        progress.setPresented(recordIndex, i + 1);
        if (setupRecord.framePresented) setupRecord.framePresented(record, i);
    }
    presentingFrame = 0;
    // The loop may have ended early through a stop or a failed wait, so the remaining frames are
    // counted as presented here.
    progress.setPresented(recordIndex, progress.record(recordIndex).count);
}

// A record that is not shown counts its generated frames as shown, so that their targets are free.
void PresentQueue::consumeGenerated() {
    FrameProgressRecords* progress = setupRecord.frameProgress;
    if (progress == nullptr) return;
    const std::uint32_t recordIndex = progress->currentIndex();
    progress->setPresented(recordIndex, progress->record(recordIndex).count);
}

}  // namespace Opal
