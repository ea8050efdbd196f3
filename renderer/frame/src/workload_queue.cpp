/*
 * Runs a worker thread that takes workloads from a ring, turns each into game frames and renders
 * one or more frames from it, while a second thread can keep the GPU busy between them. threadLoop
 * takes a slot, computes the frame settings and calls renderWorkload, which matches the game
 * frames, plans the pacing and publishes the workload id after the first frame. processingMutex
 * covers one workload's handling, commandListMutex separates rendering from the idle dispatch, and
 * idleMutex and processedMutex guard the state their condition variables wait on. Both threads
 * read setupRecord without a lock, so it is replaced only after stop has joined them.
 */
#include "opal/workload_queue.hpp"

#include <algorithm>
#include <chrono>

#include <platform/thread.hpp>

#include "opal/shader_library.hpp"

namespace Opal {

namespace {

// Takes velocity uploads when the renderer has no uploader for them (the fakes of the tests).
class DroppedUploads final : public BufferUploadSink {
public:
    void submit(const std::vector<BufferUpload>&) override {}
};

}  // namespace

// Walks the pairs from last to first, so the latest pair drawn to an address decides for it. With
// pairs to A, B, A the result is A, B, and the first pair is skipped. The displayed entry is the
// latest listed pair with a nonzero width that shownByPresent accepts; without that callback the
// index stays -1.
void collectRenderedAddresses(const Workload& workload, const std::function<bool(std::uint32_t)>& shownByPresent,
                              RenderedAddresses& result) {
    result.addresses.clear();
    result.addressSet.clear();
    result.displayedAddress = 0;
    result.displayedWidth = 0;
    result.displayedPixelSize = 0;
    result.displayedPairIndex = -1;
    // The stored count is capped by the vector's size, so a larger count cannot index past its
    // end.
    const std::uint32_t count =
        std::min<std::uint32_t>(workload.framebufferPairCount, static_cast<std::uint32_t>(workload.framebufferPairs.size()));
    // The decrement sits in the test because i is unsigned: the body sees count - 1 down to 0, and
    // a count of 0 skips the loop.
    for (std::uint32_t i = count; i-- > 0;) {
        const FramebufferPair& pair = workload.framebufferPairs[i];
        if (pair.drawColorRect.isEmpty() || result.addressSet.count(pair.colorAddress) != 0) continue;
        // Inserted before the blender check on purpose of order: when the latest pair fails that
        // check, earlier pairs to the same address are skipped too, and the address is in the set
        // but not in the list.
        result.addressSet.insert(pair.colorAddress);
        if (!pair.passesBlenderCheck()) continue;
        result.addresses.push_back(pair.colorAddress);
        if (result.displayedKeyEmpty() && pair.colorWidth != 0 && shownByPresent && shownByPresent(pair.colorAddress)) {
            result.displayedAddress = pair.colorAddress;
            result.displayedWidth = pair.colorWidth;
            result.displayedPixelSize = pair.colorSiz;
            result.displayedPairIndex = static_cast<std::int32_t>(i);
        }
    }
}

WorkloadQueue::~WorkloadQueue() { stop(); }

// Can be called again to change the setup: the old threads are joined first, using the old
// record's frameProgress to release them. running must be true before the threads start, or their
// loops would end at once.
void WorkloadQueue::setup(const WorkloadQueueSetup& setup) {
    stop();
    setupRecord = setup;
    if (setup.frameProgress != nullptr) setup.frameProgress->restart();
    if (setup.queue != nullptr && setup.device != nullptr) {
        commandList = setup.queue->create_command_list();
        fence = setup.device->create_command_fence();
    }
    running = true;
    workloadThread = std::thread([this] { threadLoop(); });
    // idleLoop dereferences both the command list and the shader library without a test, so its
    // thread exists only when both do.
    if (commandList != nullptr && setup.shaderLibrary != nullptr) {
        idleThread = std::thread([this] { idleLoop(); });
    }
}

// running is cleared before any wake-up, so a thread that wakes finds it false and leaves. The
// joinable tests let this run before the first setup and again from the destructor.
void WorkloadQueue::stop() {
    running.exchange(false);
    if (setupRecord.frameProgress != nullptr) setupRecord.frameProgress->stop();
    ring.wake();
    {
        // Taking idleMutex keeps the wake-up from falling between the idle thread's test of its
        // condition and its sleep, where it would be lost.
        std::lock_guard<std::mutex> lock(idleMutex);
        idleCondition.notify_all();
    }
    if (workloadThread.joinable()) {
        workloadThread.join();
    }
    if (idleThread.joinable()) {
        idleThread.join();
    }
    // Releases callers of waitForWorkloadId, whose workload may now never be processed.
    std::lock_guard<std::mutex> lock(processedMutex);
    processedCondition.notify_all();
}

// Returns when this id or a later one is published, or when the queue stops, so returning does not
// prove that the workload was processed.
void WorkloadQueue::waitForWorkloadId(std::uint64_t id) {
    std::unique_lock<std::mutex> lock(processedMutex);
    processedCondition.wait(lock, [&] { return processedId >= id || !running; });
}

void WorkloadQueue::setIdleWorkActive(bool active) {
    std::lock_guard<std::mutex> lock(idleMutex);
    idleWorkActive = active && !deviceLost();
    idleCondition.notify_all();
}

bool WorkloadQueue::deviceLost() const {
    return setupRecord.device != nullptr && setupRecord.device->is_device_lost();
}

bool WorkloadQueue::idleWorkRunning() {
    std::lock_guard<std::mutex> lock(idleMutex);
    return idleWorkActive;
}

// Keeps the GPU awake with an empty dispatch about every millisecond while idle work is on. On a
// lost device the idle work goes off, and the thread waits as when it is off.
void WorkloadQueue::idleLoop() {
    platform::set_current_thread_name("Opal Idle");
    const ShaderLibrary& library = *setupRecord.shaderLibrary;
    while (running) {
        {
            std::unique_lock<std::mutex> lock(idleMutex);
            if (deviceLost()) idleWorkActive = false;
            idleCondition.wait(lock, [&] { return idleWorkActive || !running; });
        }
        if (!running) break;
        // The device can be lost after the wait has passed; going round again clears the flag and
        // puts the thread to sleep.
        if (deviceLost()) continue;
        // Only tries the lock: while renderWorkload holds it for a frame, the empty dispatch is
        // skipped rather than queued behind it.
        std::unique_lock<std::mutex> commands(commandListMutex, std::try_to_lock);
        if (commands.owns_lock()) {
            commandList->begin();
            commandList->set_pipeline(library.idlePipeline.get());
            commandList->set_compute_pipeline_layout(library.idleLayout.get());
            commandList->dispatch(1, 1, 1);
            commandList->end();
            const rhi::RenderCommandList* lists[] = {commandList.get()};
            setupRecord.queue->execute_command_lists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
            // The wait comes before the unlock, so the command list is not recorded again while
            // the GPU still executes it.
            setupRecord.queue->wait_for_command_fence(fence.get());
            commands.unlock();
            ++idleDispatches;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Gets its result by taking and releasing processingMutex, which blocks while threadLoop is
// handling a workload.
void WorkloadQueue::waitForIdle() { std::lock_guard<std::mutex> lock(processingMutex); }

// As long as the caller keeps the returned lock, threadLoop cannot go on to handle a workload it
// has taken.
std::unique_lock<std::mutex> WorkloadQueue::holdBetweenWorkloads() { return std::unique_lock<std::mutex>(processingMutex); }

std::uint64_t WorkloadQueue::processedWorkloadId() {
    std::lock_guard<std::mutex> lock(processedMutex);
    return processedId;
}

// Callers here use only differences between two readings, so the starting point of the clock does
// not matter.
std::int64_t WorkloadQueue::now() const {
    if (setupRecord.microseconds) return setupRecord.microseconds();
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void WorkloadQueue::publishProcessed(std::uint64_t workloadId) {
    std::lock_guard<std::mutex> lock(processedMutex);
    processedId = workloadId;
    processedCondition.notify_all();
}

void WorkloadQueue::threadLoop() {
    platform::set_current_thread_name("Opal Workload");
    frameSettings = FrameSettings{};
    pacing = FramePacing{};
    while (running) {
        std::uint32_t slot = 0;
        bool morePending = false;
        // A failed take goes back to the loop condition, which is how a wake-up from stop ends the
        // thread.
        if (!ring.take(running, slot, morePending)) continue;
        std::lock_guard<std::mutex> processing(processingMutex);
        Workload& workload = workloads[slot];
        if (setupRecord.presentQueue != nullptr) {
            setupRecord.presentQueue->waitForPresentId(workload.awaitedPresentId);
        }
        // Tested again because the queue may have been stopped during the wait for the present.
        if (!running) break;
        // Read after the present wait, so that wait does not count against the deadline in
        // renderWorkload.
        const std::int64_t takenAt = now();
        const FrameSettingsInputs inputs =
            setupRecord.frameSettingsInputs ? setupRecord.frameSettingsInputs() : FrameSettingsInputs{};
        frameSettings = computeFrameSettings(workload.viFramebufferSize, inputs);
        if (setupRecord.frameSettingsComputed) setupRecord.frameSettingsComputed(frameSettings);
        if (inputs.resetTargets || inputs.swapChainSizeChanged) {
            // Comes before resetTargets, so the targets are not reset while the progress records
            // still wait for frames to be shown.
            if (setupRecord.frameProgress != nullptr) setupRecord.frameProgress->waitUntilShown();
            if (setupRecord.renderer != nullptr) setupRecord.renderer->resetTargets();
        }
        if (inputs.newUserConfig) {
            setIdleWorkActive(inputs.idleWorkActive);
        }
        renderWorkload(workload, slot, takenAt);
        if (!workload.rerender) {
            ring.finish();
        }
    }
}

// The game frames: the current one becomes the previous one (a re-render of the workload the
// current frame already shows keeps both), the current one is rebuilt from this workload and,
// with a target rate, matched against the previous one.
MatchResult WorkloadQueue::buildGameFrames(const Workload& workload, std::uint32_t slot) {
    const GameFrame& shown = gameFrames[curGameFrameIndex];
    // Without this case a re-render would push its own workload into the previous frame and be
    // matched against itself. With current 1 and previous 0, a new workload makes them 0 and 1,
    // while a re-render of the same slot leaves them and rebuilds frame 1.
    const bool keep = workload.rerender && (shown.workloads.empty() || shown.workloads.front() == slot);
    if (!keep) {
        prevGameFrameIndex = curGameFrameIndex;
        curGameFrameIndex = 1 - curGameFrameIndex;
    }
    GameFrame& current = gameFrames[curGameFrameIndex];
    current.build(ringView, &slot, 1);
    current.texcoordWrap = workload.texcoordWrap;
    if (frameSettings.targetRate == 0) return {};
    DroppedUploads dropped;
    BufferUploadSink* sink = setupRecord.renderer != nullptr ? setupRecord.renderer->velocityUploader() : nullptr;
    matchTimes.clearTotal();
    matchTimes.start();
    const MatchResult result =
        current.matchWithPrevious(ringView, gameFrames[prevGameFrameIndex], sink != nullptr ? *sink : dropped);
    matchTimes.end();
    matchTimes.logTotal();
    return result;
}

// The workload's frames: one, or with frame generation as many as the target rate owes, each
// with its interpolation weights; generated frames that would miss the game frame's deadline are
// dropped, and the rest is given up when a newer workload waits.
void WorkloadQueue::renderWorkload(Workload& workload, std::uint32_t slot, std::int64_t takenAt) {
    WorkloadRenderer* renderer = setupRecord.renderer;
    const std::uint32_t rate = workload.refreshRate;
    const std::uint32_t target = frameSettings.targetRate;
    const MatchResult match = buildGameFrames(workload, slot);
    collectRenderedAddresses(workload, setupRecord.shownByPresent, rendered);
    // A lost device draws nothing: the workload's frame is only counted, so that the present
    // thread and the game go on.
    const bool lost = deviceLost();
    const bool generation =
        !lost && target > 0 && frameGenerationOn(workload.rerender, rate, target, rendered.displayedKeyEmpty());
    const FramePlan plan = planFrames(pacing, rate, target, generation);
    const std::uint32_t count = plan.frameCount;
    FrameProgressRecords* progress = setupRecord.frameProgress;
    if (progress != nullptr) progress->begin(workload.awaitedPresentId, count, generation);

    const std::int64_t loopStart = now();
    // The time already spent since the workload was taken, including the matching, is passed in as
    // used.
    const FrameDeadline deadline = FrameDeadline::start(rate, loopStart - takenAt, count);
    std::uint32_t processed = 0;
    std::int64_t processingTime = 0;
    std::uint32_t targetIndex = 0;
    bool published = false;
    bool dropped = false;
    bool stopped = false;
    // Read once, so all frames of this workload use the same shader choice even if the switches
    // change meanwhile.
    const bool uberOnly = ubershadersOnly.load() != 0;
    const bool uberVisible = ubershadersVisible.load() != 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (deadline.dropsFrame(i, now() - loopStart, processingTime, processed)) {
            // A dropped frame still uses up its place in the pacing, so the next frame gets the
            // weights of its own position.
            consumeFrames(pacing, rate, 1);
            dropped = true;
            continue;
        }
        FrameWeights weights;
        std::uint32_t interpolationIndex = 0;
        if (generation) {
            weights = nextGeneratedFrame(pacing, rate, target);
            // Index 0 means no interpolation target. With a sample count below 2, three frames get
            // indices 0, 1, 2; with 2 or more they get 1, 2, 3. A dropped frame takes no index.
            if (setupRecord.sampleCount >= 2 || i > 0) {
                if (progress != nullptr) progress->waitForTarget(targetIndex);
                interpolationIndex = ++targetIndex;
            }
        } else if (workload.rerender) {
            // The two weights sum to 1: a rerenderWeight of 0.25 gives 0.75 and 0.25.
            weights = {1.0f - workload.rerenderWeight, workload.rerenderWeight};
        }
        const std::int64_t frameStart = now();
        if (renderer != nullptr && !lost) {
            std::lock_guard<std::mutex> commands(commandListMutex);
            renderer->renderFrame({workload, slot, frameSettings, i, weights.cur, weights.prev, plan.deltaTime,
                                   interpolationIndex, rendered, ringView, gameFrames[curGameFrameIndex],
                                   gameFrames[prevGameFrameIndex], match, uberOnly, uberVisible});
        }
        processingTime += now() - frameStart;
        // Published after the first frame, so waiters need not sit through the generated ones.
        if (!published) {
            publishProcessed(workload.workloadId);
            published = true;
        }
        ++processed;
        if (interpolationIndex != 0) {
            stopped = i + 1 < count && ring.pending();
            if (progress != nullptr) progress->addProduced(stopped);
            if (stopped) {
                // Uses up the places of the frames given up: stopping at i = 1 of 4 consumes 2.
                consumeFrames(pacing, rate, count - i - 1);
                break;
            }
        }
    }
    // Reached when the plan had no frames or all were dropped; the id is published anyway, or
    // waiters would hang.
    if (!published) {
        publishProcessed(workload.workloadId);
    }
    // begin announced count frames but fewer were produced, so the records are closed here. After
    // an early stop, addProduced has already been told.
    if (dropped && !stopped && progress != nullptr) progress->finish();
}

}  // namespace Opal
