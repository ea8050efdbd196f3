#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "opal/workload.hpp"

namespace Opal {

// The flush's draw-data sink over one uploader per workload slot: each submit goes to the
// uploader of the slot the producer is writing (writtenSlot, 0 to 3).
//
// Threads: submit runs on the producer (the Gfx Thread's flush) only. The workload thread records
// the copies of the uploader of the slot it renders; the producer writes that slot again only
// after the thread finished it (the ring's hand-over orders the two), so the threads never share
// an uploader's request list. The uploaders are borrowed and outlive the sink.
class DrawDataUploaders final : public BufferUploadSink {
public:
    static constexpr std::uint32_t kSlotCount = 4;

    DrawDataUploaders(const std::array<BufferUploadSink*, kSlotCount>& slots, std::function<std::uint32_t()> writtenSlot)
        : slots(slots), writtenSlot(std::move(writtenSlot)) {}

    void submit(const std::vector<BufferUpload>& uploads) override {
        slots[writtenSlot() % kSlotCount]->submit(uploads);
    }

private:
    std::array<BufferUploadSink*, kSlotCount> slots;
    std::function<std::uint32_t()> writtenSlot;
};

}  // namespace Opal
