// The lights of the object drawing (see the header). A light's shared block is its block 0; the
// block of a point light for the object of draw index k is its block k.
#include "objects/object_lights.hpp"

#include "objects/object_list.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "shared/game_objects.hpp"
#include "shared/gbi.hpp"
#include "world/light_blocks.hpp"
#include "world/lights.hpp"

using game::GameLight;
using game::GameObject;
using game::LightData;

namespace {
namespace object_light {

constexpr std::int16_t kUnlitModeA = 5, kUnlitModeB = 6;

// Light number count (from 1) of the object's list.
void append_light(std::uint8_t* rdram, std::uint32_t cursor_word, std::uint32_t count, std::uint32_t block) {
    // Counts start at 1 but slots at 0, so count 1 fills slot 0. The command carries the block's
    // address, so what the block holds must still be in place when the list is read.
    game::object_list::append(rdram, cursor_word,
                              game::gbi::move_memory(game::gbi::light_slot(count - 1), game::gbi::kLightBytes), block);
}

}  // namespace object_light
}  // namespace

namespace game::object_lights {

// Must run before the frame's first emit, which only points at these shared blocks and does not
// fill them.
void prepare_frame(std::uint8_t* rdram, RegisterContext* ctx) {
    for (std::uint32_t i = 0; i < GameLight::kDirectionalLights; i++) {
        if (lights::switched_on(rdram, i)) {
            const GameLight light = lights::light_record(rdram, i);
            light_blocks::prepare_directional(rdram, ctx, light, light.blocks(0), kObjectLightAngleScale, kObjectLightAngleDivisor);
        }
    }
    // The ambient light has no switch: its colour is refilled on each call, whether or not a
    // directional light is on.
    const GameLight ambient = lights::ambient_light(rdram);
    light_blocks::fill_colour(ambient, ambient.blocks(0), light_blocks::strength(ambient));
}

void emit(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& object, std::uint32_t k,
          std::uint32_t cursor_word) {
    const std::int16_t mode = object.render_mode();
    // Either of the two modes or the object flag is enough to make an object unlit.
    const bool unlit = mode == object_light::kUnlitModeA || mode == object_light::kUnlitModeB ||
                       (object.flags() & objects::kDefaultLights) != 0;
    // Grows only when a light is added, so slots stay contiguous: with records 0 and 3 lit, they
    // take slots 0 and 1.
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < GameLight::kDirectionalLights; i++) {
        if (!lights::switched_on(rdram, i)) {
            continue;
        }
        const GameLight light = lights::light_record(rdram, i);
        switch (light.kind()) {
        case GameLight::kByHeading:
        case GameLight::kByVector:
            if (!unlit) {
                object_light::append_light(rdram, cursor_word, ++count, light.blocks_address(0));
            } else if (i == 0) {
                // Only record 0 brings in the default block, so an unlit object gets it at most
                // once. If record 0 is off or a point light, the object is left with the default
                // ambient block alone.
                object_light::append_light(rdram, cursor_word, ++count, kDefaultLightBlock);
            }
            break;
        case GameLight::kPoint:
        case GameLight::kPointWithFallOff: {
            const float position[3] = {object.pos(0), object.pos(1), object.pos(2)};
            // A light exactly at the object's position has no direction to it, so it is left out.
            const bool at_light = light.pos(0) == position[0] && light.pos(1) == position[1] && light.pos(2) == position[2];
            // The block is filled only once the cheaper tests pass, and a false result leaves the
            // light out. Each draw index has its own block because the result depends on the
            // object's position.
            if (!unlit && !at_light && light_blocks::prepare_point(rdram, ctx, light, position, light.blocks(k))) {
                object_light::append_light(rdram, cursor_word, ++count, light.blocks_address(k));
            }
            break;
        }
        default:
            break;
        }
    }
    // The ambient light takes the slot after the last counted light: with two lights it goes to
    // slot 2. The count itself stays at 2, as the count command leaves the ambient light out.
    object_light::append_light(rdram, cursor_word, count + 1,
                               unlit ? kDefaultAmbientBlock : lights::ambient_light(rdram).blocks_address(0));
    object_list::append(rdram, cursor_word, gbi::move_word(gbi::kMoveWordLightCount, 0), gbi::light_count(count));
}

}  // namespace game::object_lights
