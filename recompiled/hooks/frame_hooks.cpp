/*
 * Copies the light records out of RDRAM into immutable shared snapshots, one per frame slot, with
 * a mutex guarding the slot pointers.
 */
#include "hooks/frame_hooks.hpp"

#include <array>
#include <mutex>

#include "recomp/rdram.hpp"

namespace zentorik::lights {
namespace {

constexpr std::uint32_t kLights = 0x80142BB8, kLightBytes = 51768;
constexpr std::uint32_t kFrames = 0x800CA240, kFrameSize = 0x8150, kListStart = 0x120, kListBytes = 0x8000,
                        kCursor = 0x814C;

std::mutex g_mutex;
std::array<std::shared_ptr<const FrameLights>, 2> g_slots;

}  // namespace

void capture_frame_lights(std::uint8_t* rdram, std::uint32_t slot) {
    if (slot > 1) {
        return;
    }
    // For slot 1, start is 0x800D24B0 and the cursor word lies at 0x800DA4DC.
    const std::uint32_t start = kFrames + kFrameSize * slot + kListStart;
    const std::uint32_t cursor = recomp::load_u32(rdram, start - kListStart + kCursor);
    // Both ends pass: a cursor at start means an empty list, one at start + kListBytes a full one.
    if (cursor < start || cursor > start + kListBytes) {
        return;
    }
    auto snapshot = std::make_shared<FrameLights>();
    const std::uint8_t* first = rdram + recomp::rdram_offset(kLights);
    snapshot->lights.assign(first, first + kLightBytes);
    snapshot->list_start = start;
    snapshot->list_end = cursor;
    // Locking after the copy keeps readers from waiting on it.
    std::lock_guard lock(g_mutex);
    g_slots[slot] = std::move(snapshot);
}

std::shared_ptr<const FrameLights> frame_lights(std::uint32_t slot) {
    std::lock_guard lock(g_mutex);
    return slot < g_slots.size() ? g_slots[slot] : nullptr;
}

void clear_frame_lights() {
    std::lock_guard lock(g_mutex);
    // A reader still holding a snapshot keeps it alive.
    g_slots = {};
}

}  // namespace zentorik::lights
