/*
 * Checks the range of a frame's finished display list and, if it holds, publishes it with the
 * light records.
 */
#include "port_hooks/frame_hooks.hpp"

#include "port_hooks/game_hooks.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

namespace zentorik::lights {
namespace {
constexpr std::uint32_t kPhysicalMask = 0x1FFFFFFF;
constexpr std::uint32_t kCommandBytes = 8;
}  // namespace

void capture_frame_lights(std::uint8_t* rdram, std::uint32_t slot) {
    const auto publish = game_hooks::hook_policy().publish_frame_lights;
    if (slot >= game::kGfxFrames.count() || publish == nullptr) {
        return;
    }
    const game::GfxFrame frame = game::GfxFrame::element(rdram, game::kGfxFrames, slot);
    // Masked so that 0x80001000 and 0xA0001000 both give physical 0x1000.
    const std::uint32_t start = frame.display_list_address() & kPhysicalMask;
    const std::uint32_t end = frame.cursor() & kPhysicalMask;
    // An empty list (end equal to start) and a completely full one both pass.
    if (end < start || end > start + game::GfxFrame::kListBytes || end % kCommandBytes != 0) {
        return;
    }
    publish(slot, start, end, rdram + recomp::rdram_offset(game::kLightRecords));
}

}  // namespace zentorik::lights
