/*
 * Hands each frame's light copy from the game-loop thread to the Gfx Thread: publishing swaps a
 * new snapshot into a slot, and selecting shares ownership of one, so a later publish to that slot
 * cannot change or free it while the list runs.
 */
#include "lights/frame_lights.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

namespace zentorik::lights {
namespace {

constexpr std::uint32_t kPhysicalMask = 0x1FFFFFFF;

std::mutex g_mutex;
std::array<std::shared_ptr<const FrameLights>, 2> g_slots;  // guarded by g_mutex
std::shared_ptr<const FrameLights> g_selection;             // Gfx Thread only

}  // namespace

void publish_frame_lights(std::uint32_t slot, std::uint32_t list_start, std::uint32_t list_end,
                          const std::uint8_t* lights) {
    if (slot >= g_slots.size()) {
        return;
    }
    auto snapshot = std::make_shared<FrameLights>();
    snapshot->list_start = list_start;
    snapshot->list_end = list_end;
    std::copy_n(lights, kLightBytes, snapshot->lights.begin());
    // Declared outside the lock's scope, so a replaced snapshot whose last reference this is gets
    // freed after the mutex is released.
    std::shared_ptr<const FrameLights> previous;
    {
        std::lock_guard lock(g_mutex);
        previous = std::exchange(g_slots[slot], std::move(snapshot));
    }
}

void select_frame_lights(std::uint32_t data, std::uint32_t size) {
    g_selection.reset();
    // Clears the top three bits to compare physical addresses: 0x80123450 becomes 0x123450. The
    // 64-bit type keeps start + size from wrapping.
    const std::uint64_t start = data & kPhysicalMask;
    std::lock_guard lock(g_mutex);
    for (const auto& snapshot : g_slots) {
        if (snapshot && snapshot->list_start == start && snapshot->list_end <= start + size) {
            g_selection = snapshot;
            return;
        }
    }
}

const std::uint8_t* translate_light_address(std::uint32_t address) {
    const std::uint32_t offset = address - kLightBlock;
    // An address below the block wraps to a huge offset and fails the same test; the last offset
    // accepted is 51768 - 16 = 51752.
    if (!g_selection || offset > kLightBytes - kLightLoadBytes) {
        return nullptr;
    }
    return g_selection->lights.data() + offset;
}

void release_selection() { g_selection.reset(); }

void reset_frame_lights() {
    g_selection.reset();
    std::lock_guard lock(g_mutex);
    g_slots = {};
}

std::shared_ptr<const FrameLights> slot_snapshot(std::uint32_t slot) {
    std::lock_guard lock(g_mutex);
    return slot < g_slots.size() ? g_slots[slot] : nullptr;
}

}  // namespace zentorik::lights
