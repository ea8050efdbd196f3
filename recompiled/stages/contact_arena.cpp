// The contact arena: a controller that places the stage's doors by the progress flags, keeps three
// zone spawners, and starts the arena once player characters have touched it for 49 frames in all;
// the arena resets when the character strays and counts as cleared once its object is gone. The
// zone spawners keep a small group of objects alive while the character is inside their boxes.
// Behaviour callbacks (a0 = slot), game thread only.
#include <cstdint>

#include "player/player_common.hpp"
#include "port_hooks/cheat_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/stages_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"
#include "stages/set_piece_steps.hpp"

namespace {
namespace contact_arena {

namespace obj = game::objects;
namespace st = game::stages;
using game::ArenaController;
using game::GameObject;
using game::ZoneSpawner;

// Flag 40 decides which set of doors set_up places. Flag 26 is read only when 40 is set, and then
// holds back the door at x 2533.
constexpr std::uint32_t kArenaFlag = 40, kSecondDoorFlag = 26;
constexpr std::uint16_t kStageDoorBit = 0x8000;
constexpr std::int32_t kArenaGroup = 8;
// The groups start frees. 4, 5 and 6 are the zone spawners' own groups; group 8, the arena
// object's, is left out because reset frees it separately.
constexpr std::int32_t kSurroundingGroups[] = {1, 2, 3, 4, 5, 6};
constexpr std::int32_t kStartFrame = 49;
constexpr std::uint32_t kArenaRom = 0x354270, kArenaBytes = 0x14090;
constexpr std::uint32_t kArenaMusic = 14, kStageMusic = 0;

bool touched(std::uint8_t* rdram, std::int32_t slot) {
    return obj::contact(rdram, slot, 0) != obj::kNoContact;
}

// Writes the enabled word in the third spawner's record and nothing more. The members are freed by
// func_80066088 itself when it next runs and finds the word at 0. A third_spawner of -1 means
// set_up got no slot, so there is nothing to switch.
void enable_third_spawner(std::uint8_t* rdram, const ArenaController& a, std::int32_t on) {
    if (a.third_spawner() == -1) {
        return;
    }
    if (const auto s = game::objects::slot_object(rdram, a.third_spawner(), "func_800655D0")) {
        ZoneSpawner(rdram, s->address()).set_enabled(on);
    }
}

// The doors (type-98 objects) by progress flags 40 and 26 and the stage's flag bit 15, and the
// three zone spawners.
void set_up(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self) {
    const ArenaController a(rdram, self.address());
    const auto gate_z = [rdram](std::uint32_t i) { return game::kArenaGateZ.load(rdram, i); };
    // With flag 40 clear, bit 15 of the stage flags picks the door at x -1476: gate z entry 1 with
    // word 4 when set, entry 2 with word 0 when clear. The door at x -1194 gets word 3 either way.
    if (!st::flag_set(rdram, ctx, kArenaFlag)) {
        if ((st::stage_flags(rdram) & kStageDoorBit) != 0) {
            st::spawn_with_word(rdram, ctx, game::kinds::kSceneActors, game::types::kDoor, {-1476.0f, 92.0f, gate_z(1)}, 0.0f, 4);
        } else {
            st::spawn_with_word(rdram, ctx, game::kinds::kSceneActors, game::types::kDoor, {-1476.0f, 92.0f, gate_z(2)}, 0.0f, 0);
        }
        st::spawn_with_word(rdram, ctx, game::kinds::kSceneActors, game::types::kDoor, {-1194.0f, 121.0f, 972.0f}, 0.0f, 3);
    }
    // With flag 40 set, the same two places get other doors: the one at x -1194 carries word 1
    // instead of 3, and the one at x -1476 uses gate z entry 0 with word 4.
    if (st::flag_set(rdram, ctx, kArenaFlag)) {
        if (!st::flag_set(rdram, ctx, kSecondDoorFlag)) {
            st::spawn_with_word(rdram, ctx, game::kinds::kSceneActors, game::types::kDoor, {2533.0f, 371.0f, 1000.0f}, 180.0f, 2);
        }
        st::spawn_with_word(rdram, ctx, game::kinds::kSceneActors, game::types::kDoor, {-1194.0f, 121.0f, 972.0f}, 0.0f, 1);
        st::spawn_with_word(rdram, ctx, game::kinds::kSceneActors, game::types::kDoor, {-1476.0f, 92.0f, gate_z(0)}, 0.0f, 4);
    }
    // The slots of the first two spawners are not kept, since the controller never switches them;
    // the third is the one that start and reset turn off and on.
    game::install(rdram, ctx, game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kRig, {}), game::address_of::func_80065C70);
    game::install(rdram, ctx, game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kRig, {}), game::address_of::func_80065E7C);
    const std::int32_t third = game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kRig, {});
    // Stored before the test, so a failed spawn leaves -1 in the record, which
    // enable_third_spawner reads as nothing to switch.
    a.set_third_spawner(third);
    if (third != -1) {
        game::install(rdram, ctx, third, game::address_of::func_80066088);
        // func_80066088 spawns nothing until this word is nonzero.
        enable_third_spawner(rdram, a, 1);
    }
}

// The character strayed from the running arena: all back to waiting for contact.
void reset(std::uint8_t* rdram, RegisterContext* ctx, const ArenaController& a) {
    // Undoes the switch-off made by start. Groups 1 to 3, which start freed, are not spawned again
    // here, while the zone spawners refill groups 4 to 6 by themselves when the character is in
    // their boxes.
    enable_third_spawner(rdram, a, 1);
    // Back at 0, a restart needs the full 49 frames of contact again. It also keeps the
    // controller's last check from taking the arena object freed below for a cleared arena, as
    // that check asks for kRunning.
    a.set_counter(0);
    game::play_music(rdram, ctx, kStageMusic, 0);
    st::free_group(rdram, ctx, kArenaGroup);
    // The lights and the camera are put back here although start does not touch them, so changes
    // made to them while the arena ran do not outlast it.
    st::light(rdram, 0).set_target_brightness(255.0f);
    st::light(rdram, 8).set_target_brightness(255.0f);
    st::camera(rdram).set_frozen(0);
    st::play(rdram).set_shots_meet_stage(1);
}

void start(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self) {
    const ArenaController a(rdram, self.address());
    // The spawners of groups 4 and 5 keep running. They find their members' slots no longer in
    // use, empty those places and fill them again if the character is still in the box.
    for (const std::int32_t group : kSurroundingGroups) {
        st::free_group(rdram, ctx, group);
    }
    game::stop_music(rdram, ctx, 0u);
    game::stop_sound(rdram, ctx, 0u);
    st::load_data_block(rdram, ctx, kArenaRom, kArenaBytes);
    enable_third_spawner(rdram, a, 0);
    // The arena object appears 900 above the controller, turned by 180 degrees.
    const std::int32_t arena = game::spawn_slot(rdram, ctx, game::kinds::kActors, game::types::kContactArena, {{self.pos(0), self.pos(1) + 900.0f, self.pos(2)}, 180.0f});
    a.set_arena_object(arena);
    if (const auto o = obj::slot_object(rdram, arena, "func_800655D0")) {
        // Group 8 is what lets reset remove the object with one free_group call.
        o->set_group(static_cast<std::uint16_t>(kArenaGroup));
        if (game::player::debug_controls(rdram)) {
            // With debug controls on, the object gets the hit points that filter_health_store
            // returns for a proposed value of 1.
            o->set_hit_points(zentorik::cheats::filter_health_store(rdram, o->hit_points_address(), 1));
        }
    }
    game::play_music(rdram, ctx, kArenaMusic, 0);
    // Moves the counter off 49, so the controller does not start the arena again on the next
    // frame.
    a.set_counter(ArenaController::kRunning);
    st::play(rdram).set_shots_meet_stage(0);
}

// One zone spawner of the family: its inside counter, group, member count and the f32 word its
// members get, its box (on the character's position) and where its members spawn.
struct Zone {
    std::uint32_t counter;  // which inside counter is its own
    std::int32_t group;
    std::uint32_t members;
    float member_word;
    // Plain function pointers, so the lambdas below capture nothing and are handed rdram on every
    // call. Bounds and spawn points held in game data are therefore read afresh each time.
    bool (*inside)(std::uint8_t* rdram, float x, float y, float z);
    game::Point (*spawn_point)(std::uint8_t* rdram);
};

// Height is ignored: x must be under -400 and z strictly between the far bound from game data and
// -250. At z -250 exactly the character is outside.
constexpr Zone kWestZone{0, 4, 4, 150.0f,
                         [](std::uint8_t* rdram, float x, float, float z) {
                             return z < -250.0f && z > game::kFirstZoneFarZ.load(rdram) && x < -400.0f;
                         },
                         [](std::uint8_t* rdram) {
                             return game::Point{game::kFirstZoneSpawnX.load(rdram), 60.0f, game::kFirstZoneSpawnZ.load(rdram)};
                         }};
// Also ignores height; z lies strictly between -100 and the bound from game data, with x under
// 600.
constexpr Zone kMiddleZone{1, 5, 4, 100.0f,
                           [](std::uint8_t* rdram, float x, float, float z) {
                               return z < game::kSecondZoneFarZ.load(rdram) && z > -100.0f && x < 600.0f;
                           },
                           [](std::uint8_t* rdram) {
                               return game::Point{game::kSecondZoneSpawnX.load(rdram), 50.0f, game::kSecondZoneSpawnZ.load(rdram)};
                           }};
// The one box that tests height, and it ignores x: y 339 with z 701 is inside, y 340 is not.
constexpr Zone kArenaZone{2, 6, 2, 300.0f,
                          [](std::uint8_t*, float, float y, float z) { return y < 340.0f && z > 700.0f; },
                          [](std::uint8_t* rdram) { return game::Point{game::kThirdZoneSpawnX.load(rdram), 60.0f, 1224.0f}; }};

// Only forgets the slots, with -1 marking an empty place. Callers free the group first; without
// this step a slot later reused by some other object would pass for a living member.
void clear_members(const ZoneSpawner& z, const Zone& zone) {
    for (std::uint32_t i = 0; i < zone.members; i++) {
        z.set_members(i, -1);
    }
}

// Shared frame step of the three zone spawners: update the inside counter, then look after one
// group. Without the spawner's object or the character it returns early and leaves the members as
// they were.
void keep_zone(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const Zone& zone, const char* function) {
    const auto self = obj::slot_object(rdram, slot, function);
    const auto c = st::character(rdram, function);
    if (!self || !c) {
        return;
    }
    const ZoneSpawner z(rdram, self->address());
    if (zone.inside(rdram, c->pos(0), c->pos(1), c->pos(2))) {
        // The counter climbs 0, 1, 2 and then stays at 2. Any nonzero value keeps the group alive,
        // so members already spawn on the first frame inside.
        if (z.inside(zone.counter) == 0 || z.inside(zone.counter) == 1) {
            z.set_inside(zone.counter, z.inside(zone.counter) + 1);
        }
    } else {
        // Repeated on each frame spent outside, so the group stays empty until the character
        // returns.
        z.set_inside(zone.counter, 0);
        st::free_group(rdram, ctx, zone.group);
        clear_members(z, zone);
    }
    if (z.inside(zone.counter) == 0) {
        return;
    }
    // Each place gets one action per call. A place whose object is gone is set to -1 in this call
    // and filled in the next, so a lost member comes back one frame after its loss is noticed.
    for (std::uint32_t i = 0; i < zone.members; i++) {
        if (z.members(i) == -1) {
            const std::int32_t member = game::spawn_slot(rdram, ctx, game::kinds::kActors, game::types::kArenaMember, zone.spawn_point(rdram));
            // A failed spawn stores -1, which leaves the place empty and has it tried again on the
            // next call.
            z.set_members(i, member);
            if (const auto o = obj::slot_object(rdram, member, function)) {
                o->set_group(static_cast<std::uint16_t>(zone.group));
                // The variable is a raw word, so the float's bit pattern is stored, not a
                // converted integer: 150.0f goes in as 0x43160000.
                o->set_vars(0, recomp::float_bits(zone.member_word));
            }
        } else if (!st::in_use(rdram, z.members(i))) {
            z.set_members(i, -1);
        }
    }
}

}  // namespace contact_arena
}  // namespace

// The arena's controller.
void func_800655D0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace contact_arena;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x48);
    const std::int32_t slot = obj::slot_argument(a0);
    const auto self = obj::slot_object(rdram, slot, __func__);
    if (!self) {
        return;
    }
    const ArenaController a(rdram, self->address());
    // State 0 runs set_up once and 1 is the resting state. Clearing the arena sets 2, which
    // becomes 3 on the next call. The contact and arena checks after the switch run in every
    // state.
    switch (self->state()) {
        case 0:
            set_up(rdram, ctx, *self);
            self->set_state(1);
            break;
        case 2: self->set_state(3); break;
        default: break;
    }
    if (a.counter() == ArenaController::kRunning) {
        const auto c = st::character(rdram, __func__);
        bool strayed = false;
        // Two ways to stray: more than 1000 from the arena object, or below height 400. The
        // distance test is skipped without a valid arena slot, the height test without a
        // character.
        if (obj::is_slot(a.arena_object())) {
            strayed = game::distance_between(rdram, ctx, a.arena_object(), st::character_slot(rdram)) > 1000.0f;
        }
        if (!strayed && c) {
            strayed = c->pos(1) < 400.0f;
        }
        if (strayed) {
            reset(rdram, ctx, a);
        }
    }
    // A break in contact pauses the count without clearing it: 30 frames, a gap and 19 more make
    // 49. From kRunning on, touching adds nothing.
    if (touched(rdram, slot) && a.counter() < ArenaController::kRunning) {
        a.set_counter(a.counter() + 1);
    }
    if (a.counter() == kStartFrame) {
        start(rdram, ctx, *self);
    }
    // Comes after the stray check on purpose: a reset in this same call has already put the
    // counter to 0, so the object it freed does not count as a win.
    if (a.counter() == ArenaController::kRunning && !st::in_use(rdram, a.arena_object())) {
        self->set_state(2);
        a.set_counter(ArenaController::kCleared);
    }
}

// Zone spawner of group 4: four members while the character is in the box by the west wall.
void func_80065C70(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    contact_arena::keep_zone(rdram, ctx, game::objects::slot_argument(a0), contact_arena::kWestZone, __func__);
}

// Zone spawner of group 5: four members while the character is in the middle box.
void func_80065E7C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    contact_arena::keep_zone(rdram, ctx, game::objects::slot_argument(a0), contact_arena::kMiddleZone, __func__);
}

// Zone spawner of group 6: two members in the low box by the arena, only while it is enabled.
void func_80066088(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace contact_arena;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    const std::int32_t slot = obj::slot_argument(a0);
    const auto self = obj::slot_object(rdram, slot, __func__);
    if (!self) {
        return;
    }
    const ZoneSpawner z(rdram, self->address());
    // The enabled word is tested before keep_zone, so a switched-off spawner ignores where the
    // character stands.
    if (z.enabled() != 0) {
        keep_zone(rdram, ctx, slot, kArenaZone, __func__);
    } else if (z.inside(kArenaZone.counter) != 0) {
        // Runs once after switching off: setting the counter to 0 makes the condition false on
        // later calls.
        z.set_inside(kArenaZone.counter, 0);
        st::free_group(rdram, ctx, kArenaZone.group);
        clear_members(z, kArenaZone);
    }
}
