#pragma once

#include <cstdint>

#include "recompiled/shared_records.hpp"

// What the game loop needs to know of the graphics-task submit: whether a frame is sent to the
// scheduler at all. Game-loop thread only.
namespace game::graphics {

// The microcode selectors from which on the submit sends no task.
inline constexpr std::uint8_t kNoTaskMicrocode = 8;

// The frame's display-list cursor lies within its list (else the frame is never submitted).
bool list_within_frame(const GfxFrame& frame);

// The submit of this frame sends its task: its list is whole and the microcode selector names one.
bool submits_task(std::uint8_t* rdram, const GfxFrame& frame);

}  // namespace game::graphics
