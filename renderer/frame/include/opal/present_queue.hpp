#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <rhi/render_interface.hpp>

#include "opal/frame_progress.hpp"
#include "opal/present_framebuffers.hpp"
#include "opal/present_vi_pass.hpp"
#include "opal/render_worker.hpp"
#include "opal/screen_upload.hpp"
#include "opal/slot_ring.hpp"
#include "opal/video_interface.hpp"
#include "opal/workload_queue.hpp"

// The present queue: a ring of four present records that screen updates fill on the Gfx Thread
// and the "Opal Present" thread shows in the swap chain.
//
// Ownership and threads: the renderer's application owns the queue, the swap chain, the device
// and the command queue (all outliving it); setup starts "Opal Present", the destructor stops and
// joins it. The producer (the graphics state, Gfx Thread) fills writeSlot() and publishes it with
// push(). The workload thread and the application wait with waitForPresentId and waitForIdle.
// Only the present thread touches the swap chain, its framebuffers and semaphores, and the
// present command list. Locks: the ring's mutex (the three cursors), presentMutex (held while one
// record is handled; waitForIdle), presentedMutex (presentedId); never two at once.
//
// Once the device is lost (rhi::RenderDevice::is_device_lost) nothing is drawn or presented any
// more: records are still taken, their workloads waited for, their ids published and their slots
// released, so that the producer and the workload thread go on.
namespace Opal {

struct PresentRates {
    std::uint32_t targetRate = 0;     // the frame settings' target refresh rate; 0 = none
    std::uint32_t gameFrameRate = 0;  // the game's measured rate; 0 = unknown
    std::array<float, 2> resolutionScale{1.0f, 1.0f};  // of the frame settings, for a record's copies
};

struct PresentQueueSetup {
    rhi::RenderDevice* device = nullptr;
    rhi::RenderCommandQueue* queue = nullptr;
    rhi::RenderSwapChain* swapChain = nullptr;
    WorkloadQueue* workloadQueue = nullptr;  // null: no workload to wait for
    // The host's draw hook, called on the present thread for every presented frame with the
    // command list and the bound swap-chain framebuffer, after the frame is drawn.
    std::function<void(rhi::RenderCommandList&, const rhi::RenderFramebuffer&)> drawHook;
    // Read once per presented record (under the shared resources' configuration mutex).
    std::function<PresentRates()> rates;
    // Told the swap chain's size after every successful resize (the frame settings read it).
    std::function<void(std::uint32_t width, std::uint32_t height)> swapChainResized;
    // The video-interface pass: without a library every frame is only cleared. The filter is
    // read once per presented record (under the shared resources' configuration mutex).
    ShaderLibrary* shaderLibrary = nullptr;
    std::function<VideoInterfaceFilter()> filter;
    PresentTargetsSetup targets;
    // The RAM the CPU wrote into a shown framebuffer, which records carry as operations (null:
    // records carry none).
    ScreenFramebufferUploads* screenUploads = nullptr;
    // Generated frames: the hand-over with the workload thread (null: one frame per record), the
    // render targets' multisampling (the RDRAM images' targets take it too), and interpolation
    // target k (under the render-target lock when there is one; null or empty shows nothing but
    // the draw hook).
    FrameProgressRecords* frameProgress = nullptr;
    rhi::MultisamplingDescription multisampling;
    std::function<RenderTarget*(std::uint32_t target)> interpolationTarget;
    // Called on the present thread after each frame of a record was presented (frame 0 is the
    // workload's own frame); a test may inspect the window there.
    std::function<void(const PresentRecord&, std::uint32_t frameIndex)> framePresented;
    // The clock paced presents follow: nanoseconds of a steady clock, and a wait until such a
    // moment. The steady clock and a precise sleep when empty (tests step a clock of their own).
    std::function<std::uint64_t()> nanoseconds;
    std::function<void(std::uint64_t deadline)> sleepUntil;
};

// Which records the present thread draws: one with a newer record already waiting is skipped, so
// that a queue fallen behind catches up, but never more than kMostInRow in a row. A renderer
// slower than the VI always finds the next record waiting (the producer fills the ring as soon as
// a slot frees), and skipping every such record would leave the window without a picture.
class PresentSkips {
public:
    static constexpr std::uint32_t kMostInRow = 2;

    // Whether the record taken is drawn; newerWaiting: another record was published after it.
    bool draws(bool newerWaiting) {
        const bool draw = !newerWaiting || skippedInRow >= kMostInRow;
        skippedInRow = draw ? 0 : skippedInRow + 1;
        return draw;
    }

private:
    std::uint32_t skippedInRow = 0;
};

class PresentQueue final : public PresentQueueInterface, public PresentProgress {
public:
    static constexpr std::uint32_t kSlotCount = 4;

    PresentQueue() = default;
    ~PresentQueue() override;
    PresentQueue(const PresentQueue&) = delete;
    PresentQueue& operator=(const PresentQueue&) = delete;

    // Application thread, once: starts "Opal Present".
    void setup(const PresentQueueSetup& setup);

    // Producer (Gfx Thread) only.
    PresentRecord& writeSlot() override { return records[ring.write()]; }
    // Publishes writeSlot(); spins (without sleeping) while three records wait.
    void push() override { ring.publish(running); }
    std::uint32_t lastPushedSlot() const { return ring.lastPublished(); }
    void skipToLatest() override { ring.skipToLatest(); }
    bool presentsFromRDRAM() const override { return presentFromRam; }
    // The debugger's paused frames (Gfx Thread): the last pushed record, and a wait until
    // presentId is presented and the thread is idle.
    PresentRecord* lastPushed() override { return &records[ring.lastPublished()]; }
    void waitUntilPresented(std::uint64_t presentId) override {
        waitForPresentId(presentId);
        waitForIdle();
    }

    // Any thread: blocks while the last presented id is below id and the queue runs.
    void waitForPresentId(std::uint64_t id) override;
    // Any thread: returns when no record is being presented.
    void waitForIdle();
    // Any thread but the present thread: the present thread stays between two records until the
    // lock is released. Taken after the workload queue's hold (holdBetweenWorkloads), once every
    // record the caller needs shown is presented.
    [[nodiscard]] std::unique_lock<std::mutex> holdBetweenRecords();
    // The render targets' multisampling: the generated frames' targets follow its sample count,
    // and the RDRAM images' targets are made again with it. Only while the present thread is held
    // (holdBetweenRecords) or before setup.
    void setMultisampling(const rhi::MultisamplingDescription& multisampling);
    std::uint64_t presentedId();

    void stop();

    // The frame of the current record being drawn (0: the workload's own frame): the draw hook
    // reads it on the present thread.
    std::uint32_t frameBeingPresented() const { return presentingFrame; }

    // Debug toggle (application thread): present the frame taken from RDRAM.
    std::atomic<bool> presentFromRam{false};

    SlotRing::Cursors cursors() { return ring.cursors(); }

private:
    void threadLoop();
    void resizeSwapChain();
    void present(const PresentRecord& record);
    // The record's generated frames after its first, while the workload thread produces them.
    void presentGenerated(const PresentRecord& record, std::uint32_t recordIndex, std::uint32_t frames,
                          const PresentRates& rates, const VideoInterfaceFilter& filter);
    // Draws one frame into an acquired swap-chain image and submits it; false when none was acquired.
    bool drawFrame(const PresentRecord& record, const VideoInterfaceSource& source, const VideoInterfaceFilter& filter,
                   std::uint32_t& index);
    void swapFrame(std::uint32_t index, const PresentRates& rates);
    void consumeGenerated();
    void setPresentedId(const PresentRecord& record);
    void submitAndWait(rhi::RenderCommandSemaphore* wait, rhi::RenderCommandSemaphore* signal);
    void releaseAcquisition();
    // Under presentMutex: the image the record shows (and, with the shared lock, that lock).
    VideoInterfaceSource prepareSource(const PresentRecord& record, std::unique_lock<std::mutex>& targetLock);
    // The record's screen uploads into the shared targets, under the render-target lock (taken
    // into targetLock when the caller does not hold it yet).
    void applyScreenUploads(const PresentRecord& record, std::unique_lock<std::mutex>& targetLock);

    PresentQueueSetup setupRecord;
    std::array<PresentRecord, kSlotCount> records;
    SlotRing ring{0};
    std::uint64_t presentedIdValue = 0;
    std::mutex presentedMutex;
    std::condition_variable presentedCondition;
    std::mutex presentMutex;
    std::atomic<bool> running{false};
    std::thread presentThread;

    // The present thread's own objects.
    std::unique_ptr<rhi::RenderCommandList> commandList;
    std::unique_ptr<rhi::RenderCommandFence> fence;
    std::unique_ptr<rhi::RenderCommandSemaphore> acquireSemaphore;
    std::vector<std::unique_ptr<rhi::RenderCommandSemaphore>> releaseSemaphores;
    std::vector<std::unique_ptr<rhi::RenderFramebuffer>> framebuffers;
    std::unique_ptr<RenderWorker> worker;  // "Present Graphics": the list and fence above
    VideoInterfacePass viPass;
    PresentFramebuffers shownFramebuffers;
    VideoInterfaceHistory viHistory;
    bool valid = false;
    std::uint64_t lastPresentNs = 0;  // 0 before the first present
    std::atomic<std::uint32_t> presentingFrame{0};
};

}  // namespace Opal
