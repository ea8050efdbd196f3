// The hand-over of each workload slot's draw data between the producer (the flush, which submits
// it) and the workload thread (which records its copies and waits for them): with one uploader per
// slot the two threads never touch the same uploader at once, and every frame's copies carry that
// frame's data, however fast the frames follow each other. Labelled "thread": the thread sanitizer
// run sees any shared state the two sides reach without an order.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "opal/application_services/draw_data_uploaders.hpp"
#include "opal/buffer_uploader.hpp"
#include "opal/render_worker.hpp"
#include "opal/slot_ring.hpp"
#include "support/recording_render_device.hpp"

namespace {

constexpr std::uint32_t kSlots = Opal::DrawDataUploaders::kSlotCount;
constexpr std::uint32_t kElements = 64;

// One workload slot's draw data: the CPU list and the buffers it is staged in.
struct SlotData {
    std::vector<std::uint32_t> list = std::vector<std::uint32_t>(kElements);
    Opal::StagedBuffer staged;
    std::uint32_t frame = 0;
};

TEST(DrawDataHandover, FramesBackToBackEachCopyTheirOwnSlotsData) {
    test::RecordingRenderDevice device;
    std::array<std::unique_ptr<Opal::BufferUploader>, kSlots> uploaders;
    std::array<Opal::BufferUploadSink*, kSlots> sinks{};
    for (std::uint32_t i = 0; i < kSlots; ++i) {
        uploaders[i] = std::make_unique<Opal::BufferUploader>(device);
        sinks[i] = uploaders[i].get();
    }
    // The ring of the workload queue: the slot after the last finished one is never readied.
    Opal::SlotRing ring(3);
    Opal::DrawDataUploaders flushSink(sinks, [&ring] { return ring.write(); });
    std::array<SlotData, kSlots> slots;

    constexpr std::uint32_t kFrames = 300;
    std::atomic<bool> running{true};
    std::vector<std::uint32_t> seen;  // the consumer's: the frame each copied upload buffer held
    std::thread consumer([&] {
        Opal::RenderWorker worker(device, "Workload Graphics", rhi::CommandListType::DIRECT);
        while (running) {
            std::uint32_t slot = 0;
            bool more = false;
            if (!ring.take(running, slot, more)) continue;
            Opal::BufferUploader& uploader = *uploaders[slot];
            rhi::RenderCommandList& list = worker.commandList();
            list.begin();
            uploader.recordBarriersBefore(worker);
            uploader.recordCopies(worker);
            uploader.recordBarriersAfter(worker);
            list.end();
            uploader.wait();
            std::uint32_t first = 0;
            std::memcpy(&first, slots[slot].staged.uploadBuffer->map(), sizeof first);
            slots[slot].staged.uploadBuffer->unmap(0, nullptr);
            seen.push_back(first == slots[slot].frame ? first : ~0u);
            ring.finish();
        }
    });

    for (std::uint32_t frame = 1; frame <= kFrames; ++frame) {
        SlotData& data = slots[ring.write()];
        data.frame = frame;
        std::fill(data.list.begin(), data.list.end(), frame);
        Opal::BufferUpload upload;
        upload.source = data.list.data();
        upload.end = kElements;
        upload.stride = sizeof(std::uint32_t);
        upload.target = &data.staged;
        flushSink.submit({upload});
        ring.publish(running);
    }
    while (ring.pending()) std::this_thread::yield();
    running = false;
    ring.wake();
    consumer.join();

    ASSERT_FALSE(seen.empty());
    std::uint32_t previous = 0;
    for (const std::uint32_t frame : seen) {
        ASSERT_NE(frame, ~0u) << "a copy carried another frame's data";
        EXPECT_GT(frame, previous) << "frames are taken in order";
        previous = frame;
    }
    EXPECT_EQ(seen.back(), kFrames);
}

}  // namespace
