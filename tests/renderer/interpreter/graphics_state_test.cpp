/*
 * Checks the state behind the interpreter: address resolution, interrupt bits, what a reset
 * restores, and how a frame's workload is filled, uploaded, published and restarted. Many tests
 * call the fixture's state directly, while the full-sync tests run a short F3D list. Drawing data
 * gathers in the workload until a full sync hands it on. A reset marks RAM as possibly changed and
 * the next beginDisplayList clears that mark, so the order of these calls decides whether
 * framebuffers are copied or uploaded. Local queues, sinks and devices record what the state sends
 * out, and the workload and timer tests need no fixture.
 */
#include <algorithm>
#include <array>

#include "interpreter_fixture.hpp"
#include "support/recording_render_device.hpp"
#include "opal/n64_memory.hpp"

namespace test {
namespace {

using namespace Opal;

TEST_F(InterpreterTest, AddressesResolveThroughWindowsThenTranslatorThenRdram) {
    std::array<std::uint8_t, 64> first{}, second{}, translated{};
    state.hostMemoryWindows[0] = {first.data(), 0x1000, 0x1040};
    state.hostMemoryWindows[1] = {second.data(), 0x1020, 0x1060};
    // Both windows hold 0x1030, and the lower index wins. A window's end is exclusive, so 0x1040
    // falls out of the first window and resolves in the second, at 0x1040 - 0x1020 = 0x20.
    EXPECT_EQ(state.resolveAddress(0x1030), first.data() + 0x30);
    EXPECT_EQ(state.resolveAddress(0x1040), second.data() + 0x20);
    // The second window does hold all of 0x1038 to 0x1048, but the search stops at the first
    // window that contains the start address, so a range is not retried in a later one.
    EXPECT_EQ(state.resolveRange(0x1038, 16), nullptr);  // runs past the end of the window that holds it
    int asked = 0;
    state.addressTranslator = [&](std::uint32_t address) -> std::uint8_t* {
        ++asked;
        return address == 0x5000 ? translated.data() : nullptr;
    };
    // Neither address lies in a window, so the translator is asked once for each. Its null answer
    // for 0x6000 means "not mine" and lets the lookup go on to RDRAM.
    EXPECT_EQ(state.resolveAddress(0x5000), translated.data());
    EXPECT_EQ(state.resolveAddress(0x6000), rdram + 0x6000);
    EXPECT_EQ(asked, 2);
    // The window is 0x40 bytes long: 0x38 + 8 ends exactly on its limit and is readable, whereas
    // 0x3C + 8 = 0x44 runs 4 bytes past it.
    EXPECT_TRUE(state.isReadable(second.data() + 0x38, 8));
    EXPECT_FALSE(state.isReadable(second.data() + 0x3C, 8));
}

// The second SP interrupt finds its bit already set, yet the host is still called. The DP
// interrupt adds 0x20 to the 0x01 that is there, giving 0x21, so raising one interrupt must not
// clear the other.
TEST_F(InterpreterTest, InterruptsSetTheirBitsAndCallTheHostEachTime) {
    state.raiseSPInterrupt();
    state.raiseSPInterrupt();
    EXPECT_EQ(miRegister, 0x01u);
    EXPECT_EQ(interruptChecks, 2);
    state.raiseDPInterrupt();
    EXPECT_EQ(miRegister, 0x21u);
    EXPECT_EQ(interruptChecks, 3);
}

TEST_F(InterpreterTest, ResetTakesOverEveryStateAndTurnsTheExtendedGBIOff) {
    // Popping an empty stack gives null and leaves the stack empty; the interpreter relies on that
    // null to end the outermost list.
    EXPECT_EQ(state.popDisplayList(), nullptr);
    EXPECT_TRUE(state.dlStack.empty());
    state.changes = 0;
    interpreter.extendedOpcode = 0x64;
    state.setExtendedAddressing(true);
    state.setExtendedPoint(40, -8);
    // The point is given in quarter units: 40 / 4 = 10 and -8 / 4 = -2.
    EXPECT_EQ(state.extendedPoint, (std::array<float, 2>{10.0f, -2.0f}));
    state.pushDisplayList(commandsAt(kList));
    state.reset();
    EXPECT_EQ(state.changes, kAllDrawCallChanges);
    EXPECT_EQ(interpreter.extendedOpcode, 0);
    EXPECT_FALSE(state.extendedAddressing);
    EXPECT_EQ(state.extendedPoint, (std::array<float, 2>{8092.0f, 8092.0f}));
    EXPECT_TRUE(state.dlStack.empty());
    EXPECT_TRUE(state.ramMayHaveChanged);
    // Starting a list uses up the mark that the reset left, so RAM is examined once per reset and
    // not once per list.
    state.beginDisplayList();
    EXPECT_FALSE(state.ramMayHaveChanged);
}

// The first display list after a reset copies every tracked framebuffer region (in the console's
// byte order) into the workload, tagged with the pair being built; later lists copy nothing.
TEST_F(InterpreterTest, TheFirstDisplayListAfterAResetSnapshotsTheTrackedFramebuffers) {
    constexpr std::uint32_t kImage = 0x2000;
    state.framebufferManager.getOrCreate(kImage, 2, 4, 2).trackedBytes = 16;
    for (std::uint32_t i = 0; i < 16; ++i) Opal::n64::writeU8(rdram, kImage + i, static_cast<std::uint8_t>(i + 1));
    Workload& w = state.workload();
    // Two pairs are added so that the one being built has index 1. The lookups below then tell a
    // copy tagged with the current pair from one tagged with the first.
    w.addFramebufferPair(0x8000, 0, 2, 320, 0);
    w.currentFramebufferPair().drawCallCount = 1;
    w.addFramebufferPair(0x9000, 0, 2, 320, 0);
    state.beginDisplayList();
    EXPECT_EQ(w.ramSnapshot.find(0, kImage), nullptr);
    const RamSnapshot::Entry* entry = w.ramSnapshot.find(1, kImage);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->length, 16u);
    for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(w.ramSnapshot.data(*entry)[i], i + 1) << i;

    // This write must go unnoticed by the next list: the mark is already cleared, so the snapshot
    // stays at 16 bytes. After the reset a second copy is appended, 16 + 16 = 32, and the lookup
    // for the same pair and address returns the newer one, whose first byte is 0xEE.
    Opal::n64::writeU8(rdram, kImage, 0xEE);
    state.beginDisplayList();
    EXPECT_EQ(w.ramSnapshot.used(), 16u);
    state.reset();
    state.beginDisplayList();
    EXPECT_EQ(w.ramSnapshot.used(), 32u);
    EXPECT_EQ(w.ramSnapshot.data(*w.ramSnapshot.find(1, kImage))[0], 0xEE);
    w.restart(7);
    EXPECT_EQ(w.ramSnapshot.used(), 0u);
}

// While RAM may have changed, a display list's start hands the framebuffers whose RAM changed
// since their hash was taken to the frame renderer's uploader: the one it keeps gets its kind-1
// operation pending for the next pair, the one it drops (rewritten) leaves the manager. An
// unchanged framebuffer is not handed over, and nothing is once the list has started.
TEST_F(InterpreterTest, ADisplayListUploadsTheFramebuffersTheCpuChangedAndDropsTheRewrittenOnes) {
    constexpr std::uint32_t kKept = 0x2000, kRewritten = 0x3000, kUnchanged = 0x4000;
    // Stands in for the frame renderer's side of the exchange. It answers through the two output
    // lists: an address put in dropped makes the state discard that framebuffer, and an operation
    // put in operations becomes pending.
    struct Uploader : FramebufferChangeUploader {
        std::vector<std::uint32_t> handed;
        void uploadChangedFramebuffers(FramebufferManager&, const std::vector<Framebuffer*>& changed, Workload&,
                                       std::vector<FramebufferOperation>& operations,
                                       std::vector<std::uint32_t>& dropped) override {
            for (Framebuffer* f : changed) {
                handed.push_back(f->address);
                if (f->address == kRewritten) {
                    dropped.push_back(f->address);
                } else {
                    FramebufferOperation op;
                    op.kind = 1;
                    op.address = f->address;
                    op.textureId = 5;
                    operations.push_back(op);
                }
            }
        }
    } uploader;
    // Starting from the current shared setup keeps its other members as they are and replaces only
    // the uploader.
    GraphicsStateSetup shared = state.shared();
    shared.framebufferChanges = &uploader;
    state.setup(shared);
    for (std::uint32_t address : {kKept, kRewritten, kUnchanged}) {
        state.framebufferManager.getOrCreate(address, 2, 4, 2).trackedBytes = 16;
    }
    std::vector<Framebuffer*> changed;  // the hashes as a frame rendered to RAM leaves them
    // Takes the baseline hashes. It has to run after the framebuffers exist and before the writes
    // below, otherwise those writes would be part of the baseline and would not count as changes.
    state.framebufferManager.collectChangedRegions({rdram, state.rdramSize}, changed, true);
    Opal::n64::writeU8(rdram, kKept, 0x11);
    Opal::n64::writeU8(rdram, kRewritten, 0x22);

    state.beginDisplayList();
    // Sorted because the order in which the framebuffers are handed over is not part of what is
    // checked.
    std::sort(uploader.handed.begin(), uploader.handed.end());
    EXPECT_EQ(uploader.handed, (std::vector<std::uint32_t>{kKept, kRewritten}));
    ASSERT_EQ(state.pendingOperations.size(), 1u);
    EXPECT_EQ(state.pendingOperations[0].address, kKept);
    EXPECT_EQ(state.pendingDiscards, std::vector<std::uint32_t>{kRewritten});
    EXPECT_EQ(state.framebufferManager.findFramebuffer(kRewritten), nullptr);
    EXPECT_NE(state.framebufferManager.findFramebuffer(kKept), nullptr);

    // A real change, but the start of the previous list cleared the mark, so this one is not
    // handed over and the count stays at 2.
    Opal::n64::writeU8(rdram, kUnchanged, 0x33);
    state.beginDisplayList();  // RAM is not looked at again before a frame rendered to RAM
    EXPECT_EQ(uploader.handed.size(), 2u);
}

// The texture-coordinate wrap travels with the workload: the flush copies the extended GBI's
// point, which then returns to its default for the next frame.
TEST_F(InterpreterTest, TheFlushCopiesTheTextureCoordinateWrapIntoTheWorkload) {
    EXPECT_EQ(state.workload().texcoordWrap, (std::array<float, 2>{8092.0f, 8092.0f}));
    state.setExtendedPoint(40, -8);
    state.flush();
    EXPECT_EQ(state.workload().texcoordWrap, (std::array<float, 2>{10.0f, -2.0f}));
    EXPECT_EQ(state.extendedPoint, (std::array<float, 2>{8092.0f, 8092.0f}));
}

TEST_F(InterpreterTest, FullSyncPublishesTheFrameAndRaisesTheDPInterrupt) {
    // A four-slot queue that moves on by one slot per push. The modulus must equal the size of the
    // array, or writeSlot would index past it.
    struct Ring : WorkloadQueueInterface {
        std::array<Workload, 4> slots;
        std::size_t write = 0;
        int pushes = 0;
        Workload& writeSlot() override { return slots[write]; }
        void push() override {
            ++pushes;
            write = (write + 1) % 4;
        }
    } ring;
    state.setWorkloadQueue(&ring);
    loadF3D();
    state.workload().drawData.positions.assign(9, 1.0f);
    list().fullSync().end();
    run(kList);
    EXPECT_EQ(ring.pushes, 1);
    // Nothing in the test counts the elements itself, so the 9 shows that they are counted before
    // the slot is pushed. The following slot is then already prepared as the next workload, with
    // id 1.
    EXPECT_EQ(ring.slots[0].drawData.ranges[kRangePositions].count, 9u);
    EXPECT_EQ(ring.slots[1].id, 1u);
    EXPECT_EQ(miRegister, 0x20u);
}

TEST_F(InterpreterTest, S2DBackgroundsRecordTheirCountedDrawCalls) {
    const auto submits = state.drawCallSubmissions;
    state.endS2DCommand();  // none open: nothing
    state.beginS2DCommand(0xABC);
    // Repeating the open override must not close the draw call again, so the three calls so far,
    // the idle end included, submit one draw call between them.
    state.beginS2DCommand(0xABC);  // the same override: nothing
    EXPECT_EQ(state.drawCallSubmissions, submits + 1);
    state.endS2DCommand();  // no draw call counted: no record
    EXPECT_TRUE(state.workload().tileOverrideRecords.empty());
    state.beginS2DCommand(0xDEF);
    // The counts are set by hand in place of real drawing. A callCount above zero is what makes
    // the end write a record; the end also returns the override to 0, which means that none is
    // open.
    state.s2dCommand.callCount = 3;
    state.s2dCommand.callIndex = 7;
    state.endS2DCommand();
    ASSERT_EQ(state.workload().tileOverrideRecords.size(), 1u);
    EXPECT_EQ(state.workload().tileOverrideRecords[0].callCount, 3u);
    EXPECT_EQ(state.workload().tileOverrideRecords[0].callIndex, 7u);
    EXPECT_EQ(state.workload().tileOverrideRecords[0].tileOverride, 0xDEFu);
    EXPECT_EQ(state.s2dCommand.tileOverride, 0u);
}

TEST(ProfilingTimer, RingWrapsAndTotalsAccumulate) {
    ProfilingTimer timer(2);
    timer.start();
    EXPECT_GE(timer.end(), 0.0);
    // With two entries, the second log wraps the write index back to 0, and logAndRestart then
    // moves it to 1.
    timer.logTotal();
    timer.logTotal();
    EXPECT_EQ(timer.writeIndex(), 0u);
    timer.logAndRestart();
    EXPECT_EQ(timer.writeIndex(), 1u);
    timer.clearTotal();
    EXPECT_EQ(timer.total(), 0.0);
}

// Keeps a copy of the latest upload list, so a test can read it after submit has returned. Each
// submission replaces the previous list, while the target pointers inside still refer to the
// workload's own buffers.
struct RecordingSink : BufferUploadSink {
    std::vector<BufferUpload> last;
    int submissions = 0;
    void submit(const std::vector<BufferUpload>& uploads) override {
        last = uploads;
        ++submissions;
    }
};

TEST_F(InterpreterTest, SetUpStateUploadsAndSizesEachFrameAtFullSync) {
    RecordingRenderDevice device;
    RecordingSink uploader;
    GraphicsStateSetup shared;
    shared.renderDevice = &device;
    shared.drawDataUploader = &uploader;
    state.setup(shared);
    loadF3D();
    // The four indices are the only data added by hand; they show up as an end of 4 in the upload
    // list and give the transform outputs a size. No vertex tests are counted, so the face-index
    // output stays empty and 6 of the 7 buffers are created.
    state.workload().drawData.worldIndices.assign(4, 0);
    list().fullSync().end();
    run(kList);
    EXPECT_EQ(uploader.submissions, 1);
    EXPECT_EQ(uploader.last[6].end, 4u);  // the world indices
    EXPECT_EQ(device.count("device.create_buffer"), 6u);  // every output but the empty face indices
    EXPECT_EQ(state.workload().id, 1u);
}

// --- Per-frame draw data ------------------------------------------------------------------------

TEST(WorkloadDrawData, RestartLeavesOnlyTheSeeds) {
    Workload w;
    w.drawData.positions.assign(30, 1.0f);
    w.drawData.rspLights.resize(3);
    w.drawData.viewTransforms.resize(5);
    w.framebufferPairs.resize(3);
    w.framebufferPairs[0].addProjection(0, 1);
    w.transformAddresses.emplace_back(1, 2);
    w.restart(42);
    const WorkloadDrawData& d = w.drawData;
    EXPECT_EQ(w.id, 42u);
    for (const auto* list : {&d.viewTransforms, &d.projTransforms, &d.viewProjTransforms, &d.worldTransforms}) {
        ASSERT_EQ(list->size(), 1u);
        EXPECT_EQ(list->front(), identityMatrix());
    }
    ASSERT_EQ(d.rspViewports.size(), 1u);
    EXPECT_EQ(d.rspViewports[0].scale, (float3{1, 1, 1}));
    EXPECT_EQ(d.viewportClipRatios, (std::vector<std::int16_t>{1, 1, -1, -1}));
    EXPECT_EQ(d.matrixGroups, std::vector<MatrixGroup>{MatrixGroup{}});
    EXPECT_EQ(d.viewportOrigins, std::vector<std::uint16_t>{0});
    for (const auto* list : {&d.worldGroupIndices, &d.viewProjGroupIndices, &d.worldSegmentedAddresses,
                             &d.worldPhysicalAddresses, &d.worldVertexStarts}) {
        EXPECT_EQ(*list, std::vector<std::uint32_t>{0});
    }
    EXPECT_TRUE(d.positions.empty());
    EXPECT_TRUE(d.rspLights.empty());
    EXPECT_TRUE(w.transformAddresses.empty());
    ASSERT_EQ(w.framebufferPairs.size(), 1u);
    EXPECT_EQ(w.framebufferPairs[0].projectionCount, 0u);
}

// The calls must keep this order: countElements turns list sizes into range ends, upload sends the
// part from first to end, and markUploaded moves first up to end. Without the last step the next
// upload would send the same elements again.
TEST(WorkloadDrawData, UploadsOnlyWhatGrewSinceTheLastUpload) {
    Workload w;
    RecordingSink sink;
    w.drawData.positions.assign(6, 1.0f);
    w.drawData.normColBytes.assign(8, 1);
    w.drawData.rspFogs.resize(2);
    w.drawData.countElements();
    w.drawData.upload(sink);
    ASSERT_EQ(sink.last.size(), 23u);
    const BufferUpload& positions = sink.last[0];
    EXPECT_EQ(positions.first, 0u);
    EXPECT_EQ(positions.end, 6u);
    EXPECT_EQ(positions.stride, 4u);
    EXPECT_EQ(positions.target, &w.drawData.buffers[0]);
    EXPECT_EQ(positions.viewFormats, std::vector<std::uint32_t>{static_cast<std::uint32_t>(rhi::PixelFormat::R32_FLOAT)});
    EXPECT_EQ(sink.last[4].viewFormats.size(), 2u);
    EXPECT_EQ(sink.last[4].end, 8u);
    EXPECT_EQ(sink.last[4].stride, 1u);
    EXPECT_EQ(sink.last[17].stride, 8u);  // fogs
    // An upload's place in the list is not its buffer's index: entry 17 fills buffer 20.
    EXPECT_EQ(sink.last[17].target, &w.drawData.buffers[20]);
    EXPECT_EQ(sink.last[11].usageFlags, rhi::BufferFlag::INDEX | rhi::BufferFlag::STORAGE);

    w.markUploaded();
    w.drawData.positions.insert(w.drawData.positions.end(), {2.0f, 2.0f, 2.0f});
    w.drawData.countElements();
    w.drawData.upload(sink);
    // Six floats were sent before and three were added, so the range is 6 to 9. The colour bytes
    // did not grow, which leaves their upload inactive.
    EXPECT_EQ(sink.last[0].first, 6u);
    EXPECT_EQ(sink.last[0].end, 9u);
    EXPECT_FALSE(sink.last[4].active());
    EXPECT_EQ(w.drawData.ranges[kRangeViewProjTransforms].count, 1u);
}

// Output buffers are sized with half as much again as is needed and rounded up to a multiple of
// 256, so small growth from frame to frame does not create new ones. A smaller frame keeps both
// the buffer and its capacity.
TEST(WorkloadDrawData, TransformOutputsGrowButNeverShrink) {
    RecordingRenderDevice device;
    Workload w;
    w.drawData.worldIndices.assign(100, 0);
    w.vertexTestCount = 10;
    w.reserveTransformOutputs(device);
    EXPECT_EQ(w.transformOutputs[0].capacity, 2560u);  // 1600 * 3 / 2 = 2400, to 256s
    EXPECT_EQ(w.transformOutputs[1].capacity, 1280u);
    EXPECT_EQ(w.transformOutputs[6].capacity, 256u);
    EXPECT_EQ(device.count("device.create_buffer"), 7u);
    // Offsets are set by hand to see who clears them: reserving again leaves them alone, and reset
    // clears the first output's but not the last one's.
    w.transformOutputs[0].offset = 64;
    w.transformOutputs[6].offset = 32;
    w.drawData.worldIndices.clear();
    w.reserveTransformOutputs(device);
    EXPECT_EQ(device.count("device.create_buffer"), 7u);
    EXPECT_EQ(w.transformOutputs[0].capacity, 2560u);
    EXPECT_EQ(w.transformOutputs[0].offset, 64u);
    w.reset();
    EXPECT_EQ(w.transformOutputs[0].offset, 0u);
    EXPECT_EQ(w.transformOutputs[6].offset, 32u);  // the face-index output keeps its offset
}

}  // namespace
}  // namespace test
