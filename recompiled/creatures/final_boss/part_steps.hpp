#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "creatures/bosses/boss_steps.hpp"
#include "creatures/creature_support.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/creatures/final_boss_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"
#include "stages/stage_object_calls.hpp"

// What the final boss's attack parts and effect objects share, in the game's calls: the boss a
// part rides beside (its slot kept in the part's first word, `BossPartOrders.boss`, through the
// checked accessor), the charge every part begins with (a scale that shrinks beside the boss until
// it passes a threshold), the light records they switch on and the words of them they write, the
// effect list's triangles and quadrilaterals and the particle bolt, model frames and colour bytes.
// The boss's own frame (`final_boss.hpp`) takes from here what it does the same way: the side
// parts' angle, the light records' check, colour bytes and model frames. Behaviour callbacks run
// once per frame from the object manager, on the game thread only.
namespace game::final_boss_parts {

namespace bs = game::boss_steps;
namespace cr = game::behaviours;
namespace obj = game::objects;

// Every part and effect sets itself up in state 0.
inline constexpr std::int32_t kSetUp = 0;

// The frame each callback opens: room for the effect list's sixteen arguments.
inline constexpr std::uint32_t kFrame = 0x60;

// The ground level of the arena and the model frames the parts show.
inline constexpr float kGround = -49.0f;
inline constexpr std::uint32_t kNoFrame = 0xFFFF;

// ---- the boss and the current character -----------------------------------------------------------

// The object of a slot kept in a behaviour word (the boss's, a followed object's); nothing for a
// number outside the 256 slots (reported once under the function's name).
inline std::optional<GameObject> kept(std::uint8_t* rdram, std::int32_t slot, const char* function) {
    return obj::slot_object(rdram, slot, function);
}

// The current character's object; nothing when its record names no slot (reported once).
inline std::optional<GameObject> character(std::uint8_t* rdram, const char* function) {
    if (const auto p = cr::player(rdram, function)) {
        return p->object;
    }
    return std::nullopt;
}

// ---- the charge beside the boss ---------------------------------------------------------------------

// The angle of a side part on its circle: 80 degrees further along for side 1 than for side 0
// (not wrapped; the sine and cosine take it as it is).
inline float side_angle(std::int32_t side, float boss_yaw) { return recomp::s32_to_f32(side) * 80.0f + 320.0f + boss_yaw; }

// The part's scale word times the shrink factor at `factor` (in double precision), shown as its
// scale; true once the word is below the threshold at `threshold`.
inline bool shrink(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const BossPartOrders& orders,
                   std::uint32_t factor, std::uint32_t threshold) {
    orders.set_scale(game::times(orders.scale(), recomp::load_f64(rdram, factor)));
    game::set_scale(rdram, ctx, slot, orders.scale());
    return bs::below(orders.scale(), recomp::load_f64(rdram, threshold));
}

// Places the part on its circle around the boss (angle, radius, height above the boss) and turns
// it the boss's way.
inline void ride(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const GameObject& boss, float angle,
                 float radius, float height) {
    bs::place_around(rdram, ctx, o, boss, angle, radius, height);
    o.set_rotation(1, boss.rotation(1));
}

// One charging frame of a part in front of the boss: the shrink, then the part on its circle at
// the boss's yaw (radius, height above the boss) facing the boss's way; true once the part is small
// enough. A boss word naming no slot leaves the part where it is (reported once).
inline bool charge(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o,
                   const BossPartOrders& orders, std::uint32_t factor, std::uint32_t threshold, float radius, float height,
                   const char* function) {
    const bool small_enough = shrink(rdram, ctx, slot, orders, factor, threshold);
    if (const auto boss = kept(rdram, orders.boss(), function)) {
        ride(rdram, ctx, o, *boss, boss->rotation(1), radius, height);
    }
    return small_enough;
}

// ---- lights ------------------------------------------------------------------------------------------

// Switches light record n on at a place, in a colour (the parts' lights are of the boss's kind).
inline void light(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t n, float x, float y, float z, float r, float g,
                  float b) {
    bs::light_on(rdram, ctx, static_cast<std::uint32_t>(n), x, y, z, r, g, b);
}
// A colour channel of a random number: (r + add) AND mask, as a float.
inline float channel(std::uint32_t r, std::uint32_t add, std::uint32_t mask) { return recomp::u32_to_f32((r + add) & mask); }

// Light record n of the nine, whose words a part writes directly; nothing for a number outside
// them (a side word from data: reported once, and nothing is written).
inline std::optional<GameLight> light_record(std::uint8_t* rdram, std::int32_t n, const char* function) {
    if (n < 0 || n >= static_cast<std::int32_t>(kLightRecords.count())) {
        obj::report_once(std::string(function) + ": a light record outside the 9",
                         std::string(function) + ": light record " + std::to_string(n) + " is not one of the 9; left alone");
        return std::nullopt;
    }
    return bs::light_record(rdram, static_cast<std::uint32_t>(n));
}
// After a burst the light of record n dims: its target brightness 0.0 and the fade step `step`.
inline void dim_light(std::uint8_t* rdram, std::int32_t n, float step, const char* function) {
    if (const auto l = light_record(rdram, n, function)) {
        l->set_target_brightness(0.0f);
        l->set_fade_step(step);
    }
}
// The scene's flash of a burst or strike: the first ambient light's brightness 80.0, the other's 0.0.
inline void flash_scene(std::uint8_t* rdram) {
    bs::light_record(rdram, 0).set_brightness(80.0f);
    bs::light_record(rdram, 8).set_brightness(0.0f);
}

// ---- model frames, colours, spawns -------------------------------------------------------------------

// Shows frame `frame` on model part 0 of the slot.
inline void part_frame(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, std::uint32_t frame) {
    recomp::call(rdram, ctx, func_800242F0, slot, 0u, frame);
}
inline void set_colour(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, std::uint32_t r, std::uint32_t g,
                       std::uint32_t b, std::uint32_t a) {
    recomp::call(rdram, ctx, func_80024158, slot, r, g, b, a);
}
// Adds signed amounts to the colour bytes, each held within 0..255.
inline void add_colour(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, std::int32_t r, std::int32_t g,
                       std::int32_t b, std::int32_t a) {
    recomp::call(rdram, ctx, func_80024198, slot, r, g, b, a);
}
// Colour byte i lowered by d in 8-bit arithmetic.
inline void fade(const GameObject& o, std::uint32_t i, std::uint8_t d) {
    o.set_colour(i, static_cast<std::uint8_t>(o.colour(i) - d));
}
inline void mark(const GameObject& o, std::uint32_t bits) { o.set_flags(o.flags() | bits); }

// ---- sines, bolts and the effect list ---------------------------------------------------------------


// A bolt of particles from a to b with a jitter and three colour words.
inline void bolt(std::uint8_t* rdram, RegisterContext* ctx, Point a, Point b, std::int32_t jitter, std::uint32_t c1,
                 std::uint32_t c2, std::uint32_t c3) {
    recomp::call(rdram, ctx, func_80027014, a.x, a.y, a.z, b.x, b.y, b.z, jitter, c1, c2, c3);
}
// One triangle of the effect list, its corners' colour words in turn.
inline void triangle(std::uint8_t* rdram, RegisterContext* ctx, Point a, Point b, Point c, std::uint32_t ca, std::uint32_t cb,
                     std::uint32_t cc) {
    recomp::call(rdram, ctx, func_800269EC, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, ca, cb, cc);
}
// One quadrilateral of the effect list.
inline void quad(std::uint8_t* rdram, RegisterContext* ctx, Point a, Point b, Point c, Point d, std::uint32_t ca,
                 std::uint32_t cb, std::uint32_t cc, std::uint32_t cd) {
    recomp::call(rdram, ctx, func_80026D50, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, d.x, d.y, d.z, ca, cb, cc, cd);
}

}  // namespace game::final_boss_parts
