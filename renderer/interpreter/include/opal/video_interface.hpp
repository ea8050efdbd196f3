#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "opal/framebuffer_manager.hpp"
#include "rhi/render_types.hpp"

// The console's video interface as the host reports it at each vertical retrace, the short
// history of its changes, and the records a screen update hands to the present queue.
namespace Opal {

struct FramebufferSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t reserved0 = 0;
    std::uint32_t reserved1 = 0;
    bool operator==(const FramebufferSize&) const = default;
};

// The shown part of the framebuffer in normalised units.
struct VisibleArea {
    float x = 0.0f;
    float y = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
};

// The fourteen VI registers of one update, in the console's register order.
struct VideoInterfaceRegisters {
    std::uint32_t status = 0;
    std::uint32_t origin = 0;
    std::uint32_t width = 0;
    std::uint32_t intr = 0;
    std::uint32_t current = 0;
    std::uint32_t burst = 0;
    std::uint32_t vSync = 0;
    std::uint32_t hSync = 0;
    std::uint32_t leap = 0;
    std::uint32_t hStart = 0;
    std::uint32_t vStart = 0;
    std::uint32_t vBurst = 0;
    std::uint32_t xScale = 0;
    std::uint32_t yScale = 0;

    bool operator==(const VideoInterfaceRegisters&) const = default;
    bool changedFrom(const VideoInterfaceRegisters& other) const { return !(*this == other); }
    bool sameDisplayArea(const VideoInterfaceRegisters& other) const;
    bool isVisible() const;
    std::uint8_t pixelSize() const;  // siz: 2 or 3, else 0
    std::uint32_t framebufferAddress() const;
    // {0, 0} when the registers describe no area.
    FramebufferSize framebufferSize() const;
    float gamma() const;
    VisibleArea visibleArea() const { return {}; }
};
static_assert(sizeof(VideoInterfaceRegisters) == 56);

// The last three register snapshots that changed, and the numbers of VI updates between changes.
struct VideoInterfaceHistory {
    struct Entry {
        VideoInterfaceRegisters registers;
        std::uint32_t framebufferWidth = 0;
    };
    std::array<Entry, 3> entries{};
    std::array<std::uint32_t, 3> updateCounts{};
    std::uint32_t currentIndex = 0;
    std::uint32_t countIndex = 0;

    void push(const VideoInterfaceRegisters& registers, std::uint32_t framebufferWidth);
    const Entry& current() const { return entries[currentIndex]; }
    void pushUpdateCount(std::uint32_t count);
    // 60 / the common distance of the last three changes; 0 unless all three are equal and set.
    std::uint32_t measuredRefreshRate() const;
};

// One frame to show: filled by a screen update on the Gfx Thread, read by the present thread
// after the queue's push.
struct PresentRecord {
    VideoInterfaceRegisters vi;
    std::uint64_t presentId = 0;
    std::uint64_t workloadId = 0;
    bool represent = false;
    std::uint32_t overrideAddress = 0;
    bool overrideValid = false;
    std::vector<std::uint8_t> ramBytes;  // the shown framebuffer's RAM at the update
    // The synchronisation of the shown framebuffer's render target with the RAM the CPU wrote
    // (starting with a kind-1 operation), for the present thread to record; empty when none.
    std::vector<FramebufferOperation> operations;
};

// The present path's upload of a shown framebuffer whose RAM the CPU changed since the display
// lists drew it: uploads the RAM on the framebuffer worker under the present queue's texture mutex
// and appends the operations that bring the render target in step (the first of kind 1 when the
// upload found changes). Called on the Gfx Thread inside a screen update.
class ScreenFramebufferUploader {
public:
    virtual ~ScreenFramebufferUploader() = default;
    virtual void uploadShownFramebuffer(Framebuffer& framebuffer, std::vector<FramebufferOperation>& operations,
                                        std::uint64_t workloadId) = 0;
};

// The present ring as the graphics state uses it; the present queue implements it. Gfx Thread.
class PresentQueueInterface {
public:
    virtual ~PresentQueueInterface() = default;
    virtual PresentRecord& writeSlot() = 0;
    virtual void push() = 0;
    // The developer toggle that presents from RDRAM instead of at the flush.
    virtual bool presentsFromRDRAM() const = 0;
    // What the debugger's paused frames need (see WorkloadQueueInterface): the last pushed
    // record, null before the first; a wait until presentId is presented and the present thread
    // is idle; and the present thread taking the latest record again.
    virtual PresentRecord* lastPushed() { return nullptr; }
    virtual void waitUntilPresented(std::uint64_t presentId) { (void)presentId; }
    virtual void skipToLatest() {}
};

// Where the video-interface pass draws a frame in an output of the given size: scaled uniformly
// to fit and centred, with bars at two sides. The source is the VI's framebuffer size when
// useVISize is set, else 320 x 240.
void computeVideoOutputViewport(std::uint32_t outputWidth, std::uint32_t outputHeight,
                                const VideoInterfaceRegisters& registers, std::array<float, 2> scale,
                                std::uint32_t divisor, bool useVISize, rhi::Viewport& viewport, rhi::Rect& scissor);

}  // namespace Opal
