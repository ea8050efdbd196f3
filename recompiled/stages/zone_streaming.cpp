// The zone streaming controller of a stage made of seven spherical zones: while the stage is
// explored it keeps the objects of at most three zones in play, loading a zone the current
// character enters into a free slot or into the slot of the oldest zone. When the character first
// comes near the controller, exploration ends: the zones are freed, music 48 starts, the camera's
// target pans to the arena over 90 frames and a type-443 object rises below the controller,
// facing the character. Behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/scenes_records.hpp"
#include "recompiled/stages_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"
#include "stages/set_piece_steps.hpp"

namespace {
namespace zone_streaming {

namespace obj = game::objects;
namespace st = game::stages;
using game::ZoneStreamer;

constexpr std::uint32_t kZones = 7, kSlots = 3;
constexpr std::int32_t kOldest = 3;  // the only age whose slot is taken over
constexpr std::uint32_t kGateFlag = 53;
constexpr std::uint32_t kRom = 0x391A00, kBytes = 0xE950;
constexpr std::int32_t kPanFrames = 90;
constexpr float kPanSteps = 90.0f;
constexpr std::uint32_t kArenaMusic = 48;

// The placement list of zone number n (1 to 7).
std::uint32_t zone_list(std::int32_t n) {
    switch (n) {
        case 1: return game::kStreamZoneList1;
        case 2: return game::kStreamZoneList2;
        case 3: return game::kStreamZoneList3;
        case 4: return game::kStreamZoneList4;
        case 5: return game::kStreamZoneList5;
        case 6: return game::kStreamZoneList6;
        default: return game::kStreamZoneList7;
    }
}

void spawn_zone(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t n) {
    recomp::call<void>(rdram, ctx, func_80023468, zone_list(n));
}

void age_all(const ZoneStreamer& w) {
    for (std::uint32_t i = 0; i < kSlots; i++) {
        w.set_ages(i, w.ages(i) + 1);
    }
}

// Loads the zones the character stands in that are not loaded yet.
void stream(std::uint8_t* rdram, RegisterContext* ctx, const ZoneStreamer& w, const game::GameObject& c) {
    for (std::uint32_t z = 0; z < kZones; z++) {
        const auto n = static_cast<std::int32_t>(z + 1);
        const game::StreamZone zone = game::StreamZone::element(rdram, game::kStreamZones, z);
        const float dx = zone.centre(0) - c.pos(0), dy = zone.centre(1) - c.pos(1), dz = zone.centre(2) - c.pos(2);
        const float dist = game::square_root(rdram, ctx, dx * dx + dy * dy + dz * dz);
        if (!(dist < zone.radius())) {
            continue;
        }
        bool loaded = false;
        std::uint32_t used = 0;
        for (std::uint32_t i = 0; i < kSlots; i++) {
            loaded = loaded || w.zones(i) == n;
            used += w.zones(i) != 0 ? 1 : 0;
        }
        if (loaded) {
            continue;
        }
        if (used < kSlots) {
            for (std::uint32_t i = 0; i < kSlots; i++) {
                if (w.zones(i) == 0) {
                    w.set_zones(i, n);
                    break;
                }
            }
            age_all(w);
            spawn_zone(rdram, ctx, n);
            continue;
        }
        bool taken = false;
        for (std::uint32_t i = 0; i < kSlots && !taken; i++) {
            if (w.ages(i) == kOldest) {
                st::free_group(rdram, ctx, w.zones(i));
                w.set_zones(i, n);
                w.set_ages(i, 0);
                taken = true;
            }
        }
        age_all(w);
        if (taken) {
            spawn_zone(rdram, ctx, n);
        }
    }
}

void set_up(std::uint8_t* rdram, RegisterContext* ctx, const game::GameObject& self) {
    const ZoneStreamer w(rdram, self.address());
    if (!st::flag_set(rdram, ctx, kGateFlag)) {
        st::spawn_with_word(rdram, ctx, game::kinds::kSceneActors, game::types::kGateSwitch, {1516.0f, 251.0f, game::kStreamGateZ.load(rdram)}, 225.0f, 0);
    }
    st::load_data_block(rdram, ctx, kRom, kBytes);
    for (std::uint32_t i = 0; i < kSlots; i++) {
        w.set_zones(i, 0);
        w.set_ages(i, 0);
    }
    spawn_zone(rdram, ctx, 1);
    w.set_zones(0, 1);
    w.set_ages(0, 1);
    w.set_arena_step(0);
    w.set_pan_frames(0);
    w.set_summoned(-1);
    self.set_state(1);
}

void open_arena(std::uint8_t* rdram, RegisterContext* ctx, const game::GameObject& self) {
    const ZoneStreamer w(rdram, self.address());
    switch (w.arena_step()) {
        case 0: break;  // the approach starts it
        case 1: {
            if (!game::stop_character(rdram, ctx)) {
                break;
            }
            for (std::int32_t group = 1; group <= static_cast<std::int32_t>(kZones); group++) {
                st::free_group(rdram, ctx, group);
            }
            w.set_pan_frames(kPanFrames);
            game::play_music(rdram, ctx, kArenaMusic, 0);
            recomp::call<void>(rdram, ctx, func_80025F18, 0.0f, 0.0f, 0.0f, 1801.0f, 450.0f,
                               game::kStreamPanTargetZ.load(rdram), kPanSteps);
            const game::SceneCamera steps(rdram, game::kSceneCamera);
            for (std::uint32_t i = 0; i < 3; i++) {
                steps.set_eye_step(i, 0.0f);  // only the target moves
            }
            w.set_arena_step(2);
            break;
        }
        case 2:
            w.set_pan_frames(w.pan_frames() - 1);
            st::camera(rdram).set_frozen(1);
            recomp::call<void>(rdram, ctx, func_80026380);
            if (w.pan_frames() < 1) {
                w.set_arena_step(3);
            }
            break;
        case 3: {
            w.set_summoned(st::spawn_facing_character(rdram, ctx, game::kinds::kActors, game::types::kArenaSummoned, {self.pos(0), self.pos(1) - 200.0f, self.pos(2)}, 0.0f,
                                                      "func_80069220"));
            if (obj::is_slot(w.summoned())) {
                w.set_arena_step(4);
            }
            break;
        }
        default: break;  // 4: done; the game tests the step's range before its jump
    }
}

}  // namespace zone_streaming
}  // namespace

// The zone streaming controller.
void func_80069220(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace zone_streaming;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x50);
    const std::int32_t slot = obj::slot_argument(a0);
    const auto self = obj::slot_object(rdram, slot, __func__);
    if (!self) {
        return;
    }
    const ZoneStreamer w(rdram, self->address());
    if (st::character_distance(rdram, ctx, slot) < 500.0f && w.arena_step() == 0) {
        w.set_arena_step(1);
    }
    if (self->state() == 0) {
        set_up(rdram, ctx, *self);
    }
    if (w.arena_step() == 0) {
        if (const auto c = st::character(rdram, __func__)) {
            stream(rdram, ctx, w, *c);
        }
    }
    open_arena(rdram, ctx, *self);
}
