// The workload ring and its thread, with a renderer fake that records the frames it is given and
// can hold a workload until the test lets it go.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "opal/present_queue.hpp"
#include "opal/workload_queue.hpp"

using namespace Opal;

namespace {

struct RenderedFrame {
    std::uint64_t workloadId;
    std::uint32_t slot;
    std::uint32_t frameIndex;
    float prev, cur;
    std::uint32_t interpolationIndex;
    std::vector<std::uint32_t> currentSlots;
    std::vector<std::uint32_t> previousSlots;
    bool currentMatched;
    bool previousMatched;
};

class FakeRenderer final : public WorkloadRenderer {
public:
    void renderFrame(const WorkloadFrame& frame) override {
        std::unique_lock<std::mutex> lock(mutex);
        frames.push_back({frame.workload.workloadId, frame.slot, frame.frameIndex, frame.prevFrameWeight,
                          frame.curFrameWeight, frame.interpolationIndex, frame.current.workloads,
                          frame.previous.workloads, frame.current.matched, frame.previous.matched});
        condition.notify_all();
        condition.wait(lock, [&] { return !holding; });
    }

    void hold() {
        std::lock_guard<std::mutex> lock(mutex);
        holding = true;
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        holding = false;
        condition.notify_all();
    }
    void waitForFrames(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [&] { return frames.size() >= count; });
    }
    std::vector<RenderedFrame> rendered() {
        std::lock_guard<std::mutex> lock(mutex);
        return frames;
    }
    void resetTargets() override {
        std::lock_guard<std::mutex> lock(mutex);
        resetsAfterFrames.push_back(frames.size());
    }
    // For each target reset, how many frames were rendered before it.
    std::vector<std::size_t> resets() {
        std::lock_guard<std::mutex> lock(mutex);
        return resetsAfterFrames;
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool holding = false;
    std::vector<RenderedFrame> frames;
    std::vector<std::size_t> resetsAfterFrames;
};

// Presents that were awaited, all already reached.
class FakePresents final : public PresentProgress {
public:
    void waitForPresentId(std::uint64_t id) override {
        std::lock_guard<std::mutex> lock(mutex);
        awaited.push_back(id);
    }
    std::vector<std::uint64_t> ids() {
        std::lock_guard<std::mutex> lock(mutex);
        return awaited;
    }

private:
    std::mutex mutex;
    std::vector<std::uint64_t> awaited;
};

// Gives the workload a pair that draws into the colour image at address.
FramebufferPair& addDrawnPair(Workload& workload, std::uint32_t address, bool drawn = true) {
    workload.addFramebufferPair(address, 0, 2, 320, 0);
    FramebufferPair& pair = workload.currentFramebufferPair();
    pair.drawCallCount = 2;  // not empty, and no blender check (that needs exactly one draw call)
    if (drawn) pair.drawColorRect = QuarterPixelRect(0, 0, 1280, 960);
    return pair;
}

// Publishes the producer's slot as the flush does.
void publish(WorkloadQueue& queue, std::uint64_t id, std::uint32_t rate = 0, std::uint64_t presentId = 0) {
    Workload& workload = queue.writeSlot();
    addDrawnPair(workload, 0x00100000);
    workload.workloadId = id;
    workload.refreshRate = rate;
    workload.awaitedPresentId = presentId;
    workload.rerender = false;
    queue.push();
    queue.writeSlot().restart(id);
}

class WorkloadQueueTest : public ::testing::Test {
protected:
    FakeRenderer renderer;
    FakePresents presents;
    std::atomic<bool> displayed{false};
    std::int64_t clock = 0;  // microseconds; time stands still unless a test moves it
    FrameSettingsInputs inputs;

    WorkloadQueueSetup setupRecord() {
        WorkloadQueueSetup setup;
        setup.presentQueue = &presents;
        setup.renderer = &renderer;
        setup.frameSettingsInputs = [this] { return inputs; };
        setup.microseconds = [this] { return clock; };
        setup.shownByPresent = [this](std::uint32_t) { return displayed.load(); };
        return setup;
    }
};

}  // namespace

TEST(WorkloadRing, FreshCursorsAndTheirWrap) {
    WorkloadQueue queue;
    const SlotRing::Cursors fresh = queue.cursors();
    EXPECT_EQ(fresh.read, 0u);
    EXPECT_EQ(fresh.write, 0u);
    EXPECT_EQ(fresh.done, 3u);
    EXPECT_EQ(&queue.writeSlot(), &queue.slot(0));
    EXPECT_EQ(queue.lastPushedSlot(), 3u);
    queue.skipToLatest();
    EXPECT_EQ(queue.cursors().read, 3u);
    queue.waitForWorkloadId(0);   // returns at once
    queue.waitForWorkloadId(99);  // not running: returns at once too
    publish(queue, 1);
    EXPECT_EQ(queue.lastPushedSlot(), 0u);
    EXPECT_EQ(&queue.writeSlot(), &queue.slot(1));
}

// A full ring's producer waits (on the ring's condition, not spinning) until the consumer has
// finished a slot, and publishes nothing once the consumer has stopped.
TEST(SlotRingProducer, AFullRingWaitsForTheConsumerAndAStopReleasesIt) {
    SlotRing ring(0);  // the done cursor of a fresh present ring: three slots may be published
    std::atomic<bool> running{true};
    for (int i = 0; i < 3; ++i) ring.publish(running);
    ASSERT_EQ(ring.cursors().write, 3u);
    std::uint32_t slot = 0;
    bool more = false;
    ASSERT_TRUE(ring.take(running, slot, more));
    std::atomic<bool> published{false};
    std::thread producer([&] {
        ring.publish(running);
        published = true;
    });
    EXPECT_FALSE(published) << "the ring is full until the consumer finishes its slot";
    ring.finish();
    producer.join();
    EXPECT_TRUE(published);
    EXPECT_EQ(ring.cursors().write, 0u);

    std::thread stopped([&] { ring.publish(running); });
    running = false;
    ring.wake();
    stopped.join();
    EXPECT_EQ(ring.cursors().write, 0u) << "a stopped ring takes nothing more";
}

TEST(RenderedAddresses, NewestPairOfEachAddressCounts) {
    Workload workload;
    FramebufferPair& first = addDrawnPair(workload, 0xA000);
    first.colorWidth = 111;
    addDrawnPair(workload, 0xB000);
    addDrawnPair(workload, 0xC000, false);  // drew nothing
    addDrawnPair(workload, 0xA000);          // the newest pair of 0xA000: it counts
    // A single blended rectangle that fails the blender check hides older pairs of its address.
    FramebufferPair& blended = addDrawnPair(workload, 0xB000);
    blended.drawCallCount = 1;
    blended.projections.resize(1);
    blended.projectionCount = 1;
    Projection& rectangles = blended.projections[0];
    rectangles.type = 3;
    rectangles.drawCallCount = 1;
    rectangles.drawCalls.resize(1);
    rectangles.drawCalls[0].otherMode = {0x4000u | 3u << 26 | 2u << 22 | 1u << 18, 0u};
    ASSERT_FALSE(blended.passesBlenderCheck());

    RenderedAddresses rendered;
    std::vector<std::uint32_t> asked;
    collectRenderedAddresses(workload, [&](std::uint32_t address) {
        asked.push_back(address);
        return address == 0xA000;
    }, rendered);
    EXPECT_EQ(rendered.addresses, (std::vector<std::uint32_t>{0xA000}));
    EXPECT_EQ(rendered.addressSet.size(), 2u);
    EXPECT_EQ(rendered.addressSet.count(0xC000), 0u);
    EXPECT_EQ(rendered.displayedAddress, 0xA000u);
    EXPECT_EQ(rendered.displayedWidth, 320u) << "the newest pair's width, not the first's";
    EXPECT_EQ(rendered.displayedPairIndex, 3);
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{0xA000}));

    collectRenderedAddresses(workload, [](std::uint32_t) { return false; }, rendered);
    EXPECT_TRUE(rendered.displayedKeyEmpty());
    EXPECT_EQ(rendered.displayedPairIndex, -1);
}

TEST_F(WorkloadQueueTest, ProducerRunsTwoWorkloadsAheadThenWaitsForTheOldestToFinish) {
    WorkloadQueue queue;
    renderer.hold();
    queue.setup(setupRecord());
    publish(queue, 1, 0, 7);
    renderer.waitForFrames(1);  // workload 1 is being rendered (slot 0) and held there
    publish(queue, 2);          // slot 1: no wait
    EXPECT_EQ(queue.processedWorkloadId(), 0u) << "published only once its first frame is submitted";

    // The third push needs slot 0 finished: it returns only after the renderer lets go.
    std::atomic<bool> released{false};
    auto producer = std::async(std::launch::async, [&] {
        publish(queue, 3);
        return released.load();
    });
    released = true;
    renderer.release();
    EXPECT_TRUE(producer.get()) << "push returned before the oldest workload was finished";

    queue.waitForWorkloadId(3);
    queue.waitForIdle();
    const std::vector<RenderedFrame> frames = renderer.rendered();
    ASSERT_EQ(frames.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(frames[i].workloadId, i + 1);
        EXPECT_EQ(frames[i].slot, i);
        EXPECT_EQ(frames[i].frameIndex, 0u);
        EXPECT_FLOAT_EQ(frames[i].cur, 1.0f);
        EXPECT_FLOAT_EQ(frames[i].prev, 0.0f);
    }
    EXPECT_EQ(presents.ids().front(), 7u) << "the workload waits for the present it followed";
    EXPECT_EQ(queue.cursors().done, 2u);
}

TEST_F(WorkloadQueueTest, ReRenderIsHandledAgainAndLeavesTheDoneCursor) {
    WorkloadQueue queue;
    queue.setup(setupRecord());
    publish(queue, 1);
    queue.waitForWorkloadId(1);
    queue.waitForIdle();
    EXPECT_EQ(queue.cursors().done, 0u);

    // The debugger republishes the latest workload under a new id.
    Workload& latest = queue.slot(queue.lastPushedSlot());
    latest.workloadId = 2;
    latest.rerender = true;
    latest.rerenderWeight = 0.25f;
    queue.skipToLatest();
    queue.waitForWorkloadId(2);
    queue.waitForIdle();
    const std::vector<RenderedFrame> frames = renderer.rendered();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].slot, 0u);
    EXPECT_FLOAT_EQ(frames[1].cur, 0.25f);
    EXPECT_FLOAT_EQ(frames[1].prev, 0.75f);
    EXPECT_EQ(queue.cursors().done, 0u);
}

TEST_F(WorkloadQueueTest, GeneratedFramesFollowTheTargetRate) {
    inputs.refreshRate = RefreshRateMode::Manual;
    inputs.refreshRateTarget = 60;
    displayed = true;
    WorkloadQueue queue;
    queue.setup(setupRecord());
    publish(queue, 1, 30);
    queue.waitForWorkloadId(1);
    queue.waitForIdle();
    const std::vector<RenderedFrame> frames = renderer.rendered();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_FLOAT_EQ(frames[0].cur, 0.5f);
    EXPECT_EQ(frames[0].interpolationIndex, 0u) << "frame 0 goes to the normal targets";
    EXPECT_FLOAT_EQ(frames[1].prev, 0.5f);
    EXPECT_FLOAT_EQ(frames[1].cur, 1.0f);
    EXPECT_EQ(frames[1].interpolationIndex, 1u);

    // Without a displayed framebuffer nothing is generated.
    displayed = false;
    publish(queue, 2, 30);
    queue.waitForWorkloadId(2);
    queue.waitForIdle();
    EXPECT_EQ(renderer.rendered().size(), 3u);
}

// Each workload rebuilds the other game frame from its slot; the one before becomes the previous
// frame. Only with a target rate is the current frame matched against it.
TEST_F(WorkloadQueueTest, GameFramesAlternateAndAreMatchedUnderATargetRate) {
    inputs.refreshRate = RefreshRateMode::Manual;
    inputs.refreshRateTarget = 60;
    displayed = true;
    WorkloadQueue queue;
    queue.setup(setupRecord());
    for (std::uint64_t id = 1; id <= 2; ++id) {
        publish(queue, id, 30);
        queue.waitForWorkloadId(id);
        queue.waitForIdle();
    }
    std::vector<RenderedFrame> frames = renderer.rendered();
    ASSERT_EQ(frames.size(), 4u);
    const std::vector<std::uint32_t> none, first{0}, second{1};
    EXPECT_EQ(frames[0].currentSlots, first);
    EXPECT_EQ(frames[0].previousSlots, none);
    EXPECT_TRUE(frames[0].currentMatched) << "matched against the empty frame before it";
    EXPECT_FALSE(frames[0].previousMatched);
    for (std::size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(frames[i].currentSlots, second) << "frame " << i;
        EXPECT_EQ(frames[i].previousSlots, first) << "frame " << i;
        EXPECT_TRUE(frames[i].currentMatched);
        EXPECT_TRUE(frames[i].previousMatched) << "the workload before was matched: its frames interpolate";
    }
    queue.stop();

    inputs.refreshRate = RefreshRateMode::Original;
    WorkloadQueue unpaced;
    FakeRenderer plain;
    WorkloadQueueSetup setup = setupRecord();
    setup.renderer = &plain;
    unpaced.setup(setup);
    publish(unpaced, 1, 30);
    publish(unpaced, 2, 30);
    unpaced.waitForWorkloadId(2);
    unpaced.waitForIdle();
    frames = plain.rendered();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].currentSlots, second);
    EXPECT_FALSE(frames[1].currentMatched);
    EXPECT_FALSE(frames[1].previousMatched);
}

TEST_F(WorkloadQueueTest, LateGeneratedFramesAreDropped) {
    inputs.refreshRate = RefreshRateMode::Manual;
    inputs.refreshRateTarget = 60;
    displayed = true;
    WorkloadQueueSetup setup = setupRecord();
    // Each clock read moves 20 ms on: the first frame's share of the 33 ms budget is spent.
    setup.microseconds = [this] { return clock += 20000; };
    WorkloadQueue queue;
    queue.setup(setup);
    publish(queue, 1, 30);
    queue.waitForWorkloadId(1);
    queue.waitForIdle();
    EXPECT_EQ(renderer.rendered().size(), 1u);
}

// The frame settings of each workload are told before it is rendered (the present path paces by
// their target rate), and a reset of the targets, asked for or forced by a new swap-chain size,
// comes before the frame of the workload that brought it.
TEST_F(WorkloadQueueTest, SettingsAreToldAndTargetsResetBeforeTheWorkloadsFrame) {
    std::mutex toldMutex;
    std::vector<std::uint32_t> toldRates;
    WorkloadQueueSetup setup = setupRecord();
    setup.frameSettingsComputed = [&](const FrameSettings& settings) {
        std::lock_guard<std::mutex> lock(toldMutex);
        toldRates.push_back(settings.targetRate);
    };
    WorkloadQueue queue;
    queue.setup(setup);
    const auto handle = [&](std::uint64_t id) {
        publish(queue, id, 30);
        queue.waitForWorkloadId(id);
        queue.waitForIdle();
    };
    inputs.refreshRate = RefreshRateMode::Manual;
    inputs.refreshRateTarget = 240;
    inputs.displayRefreshRate = 144;
    handle(1);
    inputs.refreshRate = RefreshRateMode::Original;
    inputs.resetTargets = true;
    handle(2);
    inputs.resetTargets = false;
    inputs.swapChainSizeChanged = true;
    handle(3);
    inputs.swapChainSizeChanged = false;
    handle(4);
    {
        std::lock_guard<std::mutex> lock(toldMutex);
        EXPECT_EQ(toldRates, (std::vector<std::uint32_t>{144, 0, 0, 0}));
    }
    EXPECT_EQ(renderer.resets(), (std::vector<std::size_t>{1, 2}));
}

TEST_F(WorkloadQueueTest, StoppingReleasesWaiters) {
    WorkloadQueue queue;
    queue.setup(setupRecord());
    auto waiter = std::async(std::launch::async, [&] { queue.waitForWorkloadId(1000); });
    queue.stop();
    waiter.get();
    EXPECT_EQ(queue.processedWorkloadId(), 0u);
}

TEST(PresentRing, FreshCursorsAndStoppedWaits) {
    PresentQueue queue;  // not set up: no thread, not running
    const SlotRing::Cursors fresh = queue.cursors();
    EXPECT_EQ(fresh.read, 0u);
    EXPECT_EQ(fresh.write, 0u);
    EXPECT_EQ(fresh.done, 0u);
    EXPECT_EQ(queue.lastPushedSlot(), 3u);
    queue.skipToLatest();
    EXPECT_EQ(queue.cursors().read, 3u);
    queue.waitForPresentId(5);  // returns at once: the queue is stopped
    EXPECT_FALSE(queue.presentsFromRDRAM());
    // Three records may wait ahead of the thread: the fourth push would wait for done to move.
    for (int i = 0; i < 3; ++i) queue.push();
    EXPECT_EQ(queue.cursors().write, 3u);
    EXPECT_EQ(&queue.writeSlot(), &queue.writeSlot());
}
