#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "opal/frame_pacing.hpp"
#include "opal/frame_progress.hpp"
#include "opal/game_frame_matching.hpp"
#include "opal/profiling_timer.hpp"
#include "opal/slot_ring.hpp"
#include "opal/workload.hpp"

// The workload queue: a ring of four workloads that the graphics state fills on the Gfx Thread
// and the "Opal Workload" thread renders.
//
// Ownership and threads: the renderer's application owns the queue, calls setup once the present
// queue and the frame renderer exist, and destroys it at shutdown; the destructor stops and joins
// the workload thread. The producer (the graphics state, Gfx Thread) fills writeSlot() in place
// and publishes it with push(). The present thread calls waitForWorkloadId.
//
// Ring: the producer owns slot writeCursor; the slots after doneCursor up to writeCursor are
// published and not yet finished (at most two); slot doneCursor holds the workload finished last,
// which the matching of the next game frame still reads, so the producer never readies it.
// Lock order of the workload thread: processingMutex, then one at a time the ring's mutex,
// idleMutex, commandListMutex or processedMutex. "Opal Idle" (started and joined with it) takes
// idleMutex, then tries commandListMutex.
namespace Opal {

class ShaderLibrary;

// What the workload thread needs of the present queue: the wait for the present the workload
// followed. Returns at once when the present queue stops.
class PresentProgress {
public:
    virtual ~PresentProgress() = default;
    virtual void waitForPresentId(std::uint64_t id) = 0;
};

// The colour images a workload draws, newest first, for the present path, and the framebuffer
// the screen showed last when the workload draws it again.
struct RenderedAddresses {
    std::vector<std::uint32_t> addresses;
    std::unordered_set<std::uint32_t> addressSet;
    // The displayed framebuffer's colour target: empty while width is 0.
    std::uint32_t displayedAddress = 0;
    std::uint32_t displayedWidth = 0;
    std::uint8_t displayedPixelSize = 0;
    std::int32_t displayedPairIndex = -1;

    bool displayedKeyEmpty() const { return displayedWidth == 0; }
};

// Walks the pairs from the last to the first: a pair that drew nothing, or whose colour image a
// later pair already drew, is skipped; one that fails the blender check only hides earlier pairs
// of its address. shownByPresent tells whether the framebuffer at an exact address exists and
// was shown by the present path; the first such pair (from the end) is the displayed one.
void collectRenderedAddresses(const Workload& workload, const std::function<bool(std::uint32_t)>& shownByPresent,
                              RenderedAddresses& result);

// One frame of a workload handed to the frame renderer. The game frames are the workload
// thread's: current lists the slots to render (this workload's), previous is the game frame
// before it; both stay unchanged while the workload's frames are rendered.
struct WorkloadFrame {
    Workload& workload;
    std::uint32_t slot;
    const FrameSettings& settings;
    std::uint32_t frameIndex;     // 0 for the workload's own frame, then the generated ones
    float curFrameWeight;
    float prevFrameWeight;
    float deltaTime;
    std::uint32_t interpolationIndex;  // 1 + the interpolation target's index, 0 for the normal targets
    const RenderedAddresses& rendered;
    const WorkloadRing& ring;
    const GameFrame& current;
    const GameFrame& previous;
    MatchResult match;  // of current against previous; all false when nothing was matched
    // The developer windows' switches as the workload thread read them for this workload: draw
    // only with the uber pipelines; show what the uber pipelines draw.
    bool ubershadersOnly = false;
    bool ubershadersVisible = false;
};

// The frame renderer's side of the workload thread. Called on "Opal Workload", or on another
// thread while it holds the workload thread between workloads (WorkloadQueue::holdBetweenWorkloads).
class WorkloadRenderer {
public:
    virtual ~WorkloadRenderer() = default;
    // Renders, submits and waits for one frame.
    virtual void renderFrame(const WorkloadFrame& frame) = 0;
    // Where the game-frame matching hands the velocity uploads of a workload; the renderer waits
    // for it in the workload's first frame when the match says it submitted. Null: none.
    virtual BufferUploadSink* velocityUploader() { return nullptr; }
    // Forgets every render target, framebuffer record and interpolation target, and every object
    // made for them (framebuffer objects, descriptor sets, the spare depth target, the dummies);
    // called between workloads once the present thread has shown every generated frame. Every
    // renderer answers it: one that only wraps another forwards it.
    virtual void resetTargets() = 0;
};

struct WorkloadQueueSetup {
    // The "Workload Graphics" worker's device and queue, and the library whose idle pipeline the
    // "Opal Idle" thread dispatches; without them there is no idle thread.
    rhi::RenderDevice* device = nullptr;
    rhi::RenderCommandQueue* queue = nullptr;
    const ShaderLibrary* shaderLibrary = nullptr;
    PresentProgress* presentQueue = nullptr;  // null: no present to wait for
    WorkloadRenderer* renderer = nullptr;     // null: workloads are taken and finished unrendered
    // Copies the frame settings' inputs (under the shared resources' configuration mutex).
    std::function<FrameSettingsInputs()> frameSettingsInputs;
    // Told each workload's frame settings before it is rendered (the shared resources keep their
    // resolution scale and target rate, which the present path paces by); none when empty.
    std::function<void(const FrameSettings&)> frameSettingsComputed;
    // Microseconds of a steady clock (the deadlines of generated frames); the steady clock when empty.
    std::function<std::int64_t()> microseconds;
    std::uint32_t sampleCount = 1;  // of the render targets
    // Whether the framebuffer at this exact address exists and the present path showed it (under
    // the shared resources' framebuffer mutex); none shown when empty.
    std::function<bool(std::uint32_t address)> shownByPresent;
    // The hand-over of generated frames to the present thread (shared with the present queue);
    // null: generated frames are drawn but never shown.
    FrameProgressRecords* frameProgress = nullptr;
};

class WorkloadQueue final : public WorkloadQueueInterface {
public:
    static constexpr std::uint32_t kSlotCount = 4;

    WorkloadQueue() = default;
    ~WorkloadQueue() override;
    WorkloadQueue(const WorkloadQueue&) = delete;
    WorkloadQueue& operator=(const WorkloadQueue&) = delete;

    // Application thread, once: starts "Opal Workload".
    void setup(const WorkloadQueueSetup& setup);

    // Producer (Gfx Thread) only.
    Workload& writeSlot() override { return workloads[ring.write()]; }
    // Publishes writeSlot(); spins (without sleeping) while three workloads wait.
    void push() override { ring.publish(running); }
    std::uint32_t lastPushedSlot() const { return ring.lastPublished(); }
    // The thread next takes the most recently published slot, skipping older ones.
    void skipToLatest() override { ring.skipToLatest(); }
    // The debugger's paused frames (Gfx Thread): the last published workload, and a wait until
    // the thread processed workloadId and is idle.
    Workload* lastPublished() override { return &workloads[ring.lastPublished()]; }
    void waitUntilProcessed(std::uint64_t workloadId) override {
        waitForWorkloadId(workloadId);
        waitForIdle();
    }

    // Any thread: blocks until the workload of this id has had its first frame submitted, or the
    // queue stops.
    void waitForWorkloadId(std::uint64_t id);
    // Any thread: returns when no workload is being handled.
    void waitForIdle();
    // Any thread but the workload thread: the workload thread stays between two workloads until
    // the lock is released. The caller first waits until every workload it needs handled is
    // (waitForWorkloadId), and does not wait for the present queue's records while holding it
    // only when the present queue is held too (the workload thread waits for presents).
    [[nodiscard]] std::unique_lock<std::mutex> holdBetweenWorkloads();
    // The render targets' sample count, which decides the generated frames' targets; only while
    // the workload thread is held (holdBetweenWorkloads) or before setup.
    void setSampleCount(std::uint32_t count) { setupRecord.sampleCount = count; }
    std::uint64_t processedWorkloadId();

    // Any thread: turns the idle GPU work on or off and wakes the idle thread (never on once the
    // device is lost). The workload thread calls it when a new user configuration arrives.
    void setIdleWorkActive(bool active);
    std::uint64_t idleDispatchCount() const { return idleDispatches; }
    // Any thread: whether idle work is on (the idle thread turns it off once the device is lost).
    bool idleWorkRunning();

    // Stops the thread after its current workload and wakes every waiter; the destructor calls it.
    // A workload thread waiting for a present that never comes returns only once the present queue
    // stops: at shutdown the application stops the present queue first.
    void stop();

    SlotRing::Cursors cursors() { return ring.cursors(); }
    Workload& slot(std::uint32_t index) { return workloads[index & 3u]; }
    // The developer windows' "Ubershaders Only" and "Ubershaders Visible" (any thread writes them
    // with an exchange; the workload thread reads both once per workload for its frames).
    std::atomic<std::uint8_t> ubershadersOnly{0};
    std::atomic<std::uint8_t> ubershadersVisible{0};

    // The game frame of the workload handled last (workload thread, or after waitForIdle).
    const GameFrame& currentGameFrame() const { return gameFrames[curGameFrameIndex]; }
    // Milliseconds of the last 120 game-frame matchings (written by the workload thread).
    const ProfilingTimer& matchTimer() const { return matchTimes; }

private:
    void threadLoop();
    void idleLoop();
    void renderWorkload(Workload& workload, std::uint32_t slot, std::int64_t takenAt);
    MatchResult buildGameFrames(const Workload& workload, std::uint32_t slot);
    void publishProcessed(std::uint64_t workloadId);
    std::int64_t now() const;
    // Whether the worker's device is lost: workloads are then taken, counted and finished without
    // being drawn, and the idle work stops.
    bool deviceLost() const;

    WorkloadQueueSetup setupRecord;
    std::array<Workload, kSlotCount> workloads;
    SlotRing ring{3};
    std::uint64_t processedId = 0;
    std::mutex processedMutex;
    std::condition_variable processedCondition;
    std::mutex processingMutex;
    std::atomic<bool> running{false};
    std::thread workloadThread;
    std::thread idleThread;
    bool idleWorkActive = false;
    std::mutex idleMutex;
    std::condition_variable idleCondition;
    std::atomic<std::uint64_t> idleDispatches{0};
    // The worker's command list: the workload thread holds commandListMutex for each frame it
    // renders; the idle thread only tries it, so idle work never delays a workload.
    std::unique_ptr<rhi::RenderCommandList> commandList;
    std::unique_ptr<rhi::RenderCommandFence> fence;
    std::mutex commandListMutex;

    // The workload thread's own state, kept across workloads.
    FrameSettings frameSettings;
    FramePacing pacing;
    RenderedAddresses rendered;
    WorkloadRing ringView{&workloads[0], &workloads[1], &workloads[2], &workloads[3]};  // as the matching reads them
    std::array<GameFrame, 2> gameFrames;
    std::uint32_t curGameFrameIndex = 0;
    std::uint32_t prevGameFrameIndex = 1;
    ProfilingTimer matchTimes{120};
};

}  // namespace Opal
