#pragma once

#include <cstdint>

#include "recomp/register_context.hpp"
#include "recompiled/shared_records.hpp"

// The lights of the object drawing: the nine light records turned into the microcode's light
// blocks, once per frame for the lights every object shares and per drawn object for the point
// lights, and each object's light commands. Game-loop thread, inside the object display-list
// build; the front-end copies the records with their blocks for the renderer after the build.
namespace game::object_lights {

// Before the first object: the shared blocks of the directional lights in use and the ambient
// light's colour.
void prepare_frame(std::uint8_t* rdram, RegisterContext* ctx);

// The object's lights (draw index k): up to seven directional and point lights, the ambient
// light and the light count, appended at the cursor word. Objects drawn unlit get the defaults.
void emit(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& object, std::uint32_t k,
          std::uint32_t cursor_word);

}  // namespace game::object_lights
