// Objects tied to the current stage's pieces and progress bits, so that what the player did in a
// stage stays done: three switches that sink when struck (together they release the fast rising
// level), a gate that swings open once, doors that open while the character is near, and an
// object shown grey until a progress bit is set. Behaviour callbacks (a0 = slot), game thread only.
// Table indices (+0xA0) come from the placement data and stage pieces from the stage's record:
// either outside its table or outside the game's memory is reported once and the object waits.
#include <cstdint>
#include <optional>
#include <string>

#include "objects/draw_entries.hpp"
#include "objects/object_geometry.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/stage_objects_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::AreaState;
using game::GameObject;
using game::StageArea;

namespace {
namespace stage_switches {

constexpr std::uint16_t kStruck = 0x04;  // piece flag word: a shot struck the piece
constexpr std::uint16_t kHold = 0x01;    // piece flag word: the piece's script waits
constexpr std::uint16_t kSolid = 0x01;   // piece entry: solid in the collision lists
constexpr float kSunkHeight = -185.0f;
constexpr std::uint32_t kSoundChannel = 4;
constexpr std::uint16_t kFastLevelDone = 0x08;
constexpr std::uint32_t kGateTop = 47, kGateBottom = 48;
constexpr std::uint16_t kGateOpened = 0x01;
constexpr float kDoorReach = 150.0f;
constexpr std::uint16_t kShutFloor = 17;
constexpr std::uint32_t kPaletteSize = 256, kGreyCount = 112;

std::uint32_t stage(std::uint8_t* rdram) { return game::PlayState(rdram, game::kPlayState).stage(); }
std::uint32_t stage_bits_address(std::uint32_t s) { return game::kStageProgressBits + 2 * s; }
std::uint16_t stage_bits(std::uint8_t* rdram) { return recomp::load_u16(rdram, stage_bits_address(stage(rdram))); }
void set_stage_bits(std::uint8_t* rdram, std::uint16_t bits) {
    recomp::store_u16(rdram, stage_bits_address(stage(rdram)), stage_bits(rdram) | bits);
}

// The table index the placement preset, or nothing (reported once) past the table's end.
std::optional<std::uint32_t> table_index(const GameObject& o, std::uint32_t count, const char* function) {
    const std::uint32_t i = o.vars(0);
    if (i >= count) {
        obj::report_once(std::string(function) + ": a table index past its table",
                         std::string(function) + ": table index " + std::to_string(i) + " is past its table; the object waits");
        return std::nullopt;
    }
    return i;
}

// Piece j's entry in the current stage's record, or nothing (reported once) when the record
// does not lie in the game's memory.
std::optional<StageArea> piece_entry(std::uint8_t* rdram, std::uint32_t j, const char* function) {
    const std::uint32_t s = stage(rdram);
    const std::uint32_t record = s < game::kStageAreaTables.count() ? game::kStageAreaTables.load(rdram, s) : 0;
    const std::uint32_t entry = record + StageArea::kSize * j;
    if (!recomp::rdram_range_valid(entry, StageArea::kSize)) {
        obj::report_once(std::string(function) + ": a stage without the piece asked for",
                         std::string(function) + ": stage " + std::to_string(s) + " has no piece " + std::to_string(j) +
                         "; the object waits");
        return std::nullopt;
    }
    return StageArea(rdram, entry);
}
AreaState piece_state(std::uint8_t* rdram, std::uint32_t j) { return AreaState::element(rdram, game::kAreaStates, j); }

void set_solid(const StageArea& e, bool solid) { e.set_flags(solid ? e.flags() | kSolid : e.flags() & ~kSolid); }
void clear_flags(const AreaState& r, std::uint16_t bits) { r.set_flags(r.flags() & ~bits); }

// The gate's two model parts (draw entries 1 and 2 of its run) turn about x.
void set_gate_parts(std::uint8_t* rdram, const GameObject& o, float upper, float lower) {
    if (const auto part = obj::object_entry(rdram, o, 1)) part->set_anim_rotation(0, upper);
    if (const auto part = obj::object_entry(rdram, o, 2)) part->set_anim_rotation(0, lower);
}
// The gate's solid pieces: the closed gate's bottom piece, or the open gate's top piece.
void set_gate_pieces(std::uint8_t* rdram, bool open) {
    const auto top = piece_entry(rdram, kGateTop, "func_80029A18");
    const auto bottom = piece_entry(rdram, kGateBottom, "func_80029A18");
    if (top && bottom) {
        set_solid(*bottom, !open);
        set_solid(*top, open);
    }
}

// The camera's distance level 1, with the three distance words given.
void set_camera_level_one(std::uint8_t* rdram, std::int32_t minimum, std::int32_t maximum, std::int32_t height) {
    const game::CameraState camera(rdram, game::kCameraState);
    camera.set_pitch_level(1);
    camera.set_distance_level(1);
    camera.set_distance_code(1);
    camera.set_minimum_distance(minimum);
    camera.set_maximum_distance(maximum);
    camera.set_height_offset(height);
}

// The current character's distance from a point (horizontal unless full); a character record
// naming no slot counts as far away.
float current_character_distance(std::uint8_t* rdram, float x, float y, float z, bool full) {
    const game::PlayState play(rdram, game::kPlayState);
    const auto slot = game::CharacterRecord::element(rdram, game::kCharacterRecords, play.current_character() & 3).object_slot();
    const auto character = obj::slot_object(rdram, slot, "func_80029DCC");
    if (!character) {
        return kDoorReach + 1.0f;
    }
    const GameObject& c = *character;
    const float dx = x - c.pos(0), dy = full ? y - c.pos(1) : 0.0f, dz = z - c.pos(2);
    if (dx == 0.0f && dy == 0.0f && dz == 0.0f) {
        return 0.0f;
    }
    return obj::distance(dx, dy, dz);
}

}  // namespace stage_switches
}  // namespace

// Sinking switch: struck by a shot it marks the stage and its piece sinks to -185; once the
// three switches are all marked, the fast rising level is released.
void func_800295F0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace stage_switches;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const auto o = obj::slot_object(rdram, obj::slot_argument(a0), __func__);
    if (!o || o->state() == 99) {
        return;
    }
    const auto i = table_index(*o, 3, __func__);
    if (!i) {
        return;
    }
    const std::uint32_t j = recomp::load_u16(rdram, game::kSwitchPieces + 2 * *i);
    const std::uint16_t bit = recomp::load_u16(rdram, game::kSwitchBits + 2 * *i);
    const auto entry = piece_entry(rdram, j, __func__);
    if (!entry) {
        return;
    }
    const AreaState rec = piece_state(rdram, j);
    switch (o->state()) {
        case 0:
            if ((stage_bits(rdram) & bit) != 0) {
                o->set_pos(1, kSunkHeight);
                entry->set_pos(1, kSunkHeight);
                o->set_state(99);
            } else {
                clear_flags(rec, kStruck);
                o->set_state(1);
            }
            break;
        case 1:
            if ((rec.flags() & kStruck) != 0) {
                set_stage_bits(rdram, bit);
                clear_flags(rec, kHold | kStruck);
                game::play_sound(rdram, ctx, 26, kSoundChannel);
                o->set_state(2);
            }
            break;
        case 2: {
            if ((rec.flags() & kStruck) != 0) {
                clear_flags(rec, kStruck);
                game::play_sound(rdram, ctx, 26, kSoundChannel);
            }
            float h = entry->pos(1);
            if (h < kSunkHeight) {
                entry->set_pos(1, kSunkHeight);
                rec.set_counter(0);  // the script's timer: 0.0
                rec.set_position(6);
                clear_flags(rec, kStruck);
                game::play_sound(rdram, ctx, 100, kSoundChannel);
                h = kSunkHeight;
                o->set_state(3);
            }
            o->set_pos(1, h);
            break;
        }
        case 3: {
            std::uint16_t all = 0;
            for (std::uint32_t k = 0; k < 3; k++) all |= game::kSwitchBits.load(rdram, k);
            if ((stage_bits(rdram) & all) == all) {
                set_stage_bits(rdram, kFastLevelDone);
                game::kFastLevelSwitch.store(rdram, game::kFastLevelSwitch.load(rdram) & ~kHold);
                o->set_state(99);
            }
            break;
        }
        default: break;
    }
}

// Swinging gate: waits shut until its piece is released, then swings open over 300 frames and
// marks the stage; a later visit builds it open.
void func_80029A18(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace stage_switches;
    obj::run_behaviour(rdram, ctx, 0x30, __func__, [&](std::int32_t, const game::GameObject& o) {
        const AreaState rec = piece_state(rdram, kGateTop);
        const game::GateWords w(rdram, o.address());
        switch (o.state()) {
            case 0:
                if ((stage_bits(rdram) & kGateOpened) == 0) {
                    rec.set_flags(rec.flags() | kHold);
                    set_gate_parts(rdram, o, 300.0f, 253.0f);
                    set_gate_pieces(rdram, false);
                    o.set_state(2);
                } else {
                    set_gate_parts(rdram, o, 0.0f, 225.0f);
                    set_gate_pieces(rdram, true);
                    o.set_state(99);
                }
                break;
            case 1: o.set_state(99); break;
            case 2:
                if ((rec.flags() & kHold) == 0) {
                    set_stage_bits(rdram, kGateOpened);
                    game::play_sound_at_point(rdram, ctx, 235, kSoundChannel, 10000, 0x5FFF, 0.0f, 400.0f, 1000.0f);
                    w.set_countdown(300.0f);
                    o.set_state(3);
                }
                break;
            case 3: {
                const float a = w.countdown();
                set_gate_parts(rdram, o, 360.0f - (a * 60.0f) / 300.0f, (28.0f * a) / 300.0f + 225.0f);
                w.set_countdown(a - 1.0f);
                if (w.countdown() < 1.0f) {
                    game::stop_sound(rdram, ctx, kSoundChannel);
                    game::play_sound_at_point(rdram, ctx, 99, kSoundChannel, 10000, 0x5FFF, 0.0f, 50.0f, 1400.0f);
                    set_gate_parts(rdram, o, 0.0f, 225.0f);
                    set_gate_pieces(rdram, true);
                    o.set_state(99);
                }
                break;
            }
            default: break;
        }
    });
}

// Proximity door: swings open by its step while the current character is within 150 of its
// trigger point and closes again when the character leaves; its piece is passable while open.
void func_80029DCC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace stage_switches;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    const auto o = obj::slot_object(rdram, obj::slot_argument(a0), __func__);
    if (!o) {
        return;
    }
    const auto i = table_index(*o, 12, __func__);
    if (!i) {
        return;
    }
    const game::PlayState play(rdram, game::kPlayState);
    const bool inner_door = *i == 5 || *i == 6;
    if ((inner_door && (play.progress_high() & 0x4000) == 0) || (*i == 11 && (play.progress_high() & 0x8000) == 0)) {
        return;
    }
    const auto entry = piece_entry(rdram, recomp::load_u16(rdram, game::kDoorPieces + 2 * *i), __func__);
    if (!entry) {
        return;
    }
    const float open = recomp::load_f32(rdram, game::kDoorOpenAngles + 4 * *i);
    const float step = recomp::load_f32(rdram, game::kDoorSteps + 4 * *i);
    const float d = current_character_distance(rdram, recomp::load_f32(rdram, game::kDoorTriggerX + 4 * *i),
                                               recomp::load_f32(rdram, game::kDoorTriggerY + 4 * *i),
                                               recomp::load_f32(rdram, game::kDoorTriggerZ + 4 * *i),
                                               recomp::load_u16(rdram, game::kDoorDistanceModes + 2 * *i) == 1);
    const float angle = o->rotation(1);
    if (d > kDoorReach) {
        if (angle == 0.0f) {
            return;
        }
        if (angle == open) {
            game::play_sound(rdram, ctx, 183, kSoundChannel);
        }
        o->set_rotation(1, angle - step);
        if (o->rotation(1) == 0.0f) {
            set_camera_level_one(rdram, recomp::load_s32(rdram, game::kCameraRecords + 12),
                                 recomp::load_s32(rdram, game::kCameraRecords + 16), recomp::load_s16(rdram, game::kCameraHeights + 2));
            game::play_sound(rdram, ctx, 40, kSoundChannel);
            set_solid(*entry, true);
        }
        return;
    }
    if ((inner_door && play.second_area() == kShutFloor && angle == 0.0f) || angle == open) {
        return;
    }
    if (angle == 0.0f) {
        set_camera_level_one(rdram, 80, 100, 25);
        game::play_sound(rdram, ctx, 183, kSoundChannel);
        set_solid(*entry, false);
    }
    o->set_rotation(1, angle + step);
}

// Grey-until-progress object: drawn with a grey copy of its texture until the progress bit its
// index names is set, then in full colour with its animation started.
void func_8002A300(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace stage_switches;
    obj::run_behaviour(rdram, ctx, 0x20, __func__, [&](std::int32_t, const game::GameObject& o) {
        const std::uint32_t image = recomp::load_u32(rdram, game::kTypePalettes + 4 * std::uint32_t{o.type()});
        if (o.state() <= 2 && !recomp::rdram_range_valid(image, 2 * kPaletteSize)) {
            obj::report_once("func_8002A300: a type's texture image outside the game's memory",
                             "func_8002A300: the texture image of type " + std::to_string(o.type()) +
                             " lies outside the game's memory; the object waits");
            return;
        }
        switch (o.state()) {
            case 0: {
                for (std::uint32_t k = 0; k < kPaletteSize; k++) {
                    const std::uint16_t c = recomp::load_u16(rdram, image + 2 * k);
                    game::kGreyPalette.store(rdram, k, c);
                    game::kShownPalette.store(rdram, k, c);
                }
                recomp::call(rdram, ctx, func_8007E6B0, game::kGreyPalette.address, game::kGreyPalette.address, kGreyCount, -6);
                o.set_texture_override(game::kShownPalette);
                // Indices 0, 1, 2 watch bit 0x4000 of stages 4, 8 and 12; any other stays grey.
                const std::uint32_t i = o.vars(0);
                const bool coloured = i < 3 && (recomp::load_u16(rdram, stage_bits_address(4 + 4 * i)) & 0x4000) != 0;
                o.set_state(coloured ? 2 : 1);
                break;
            }
            case 1:
            case 2: {
                const bool coloured = o.state() == 2;
                recomp::call(rdram, ctx, func_8007E7D0, game::kGreyPalette.address, image, game::kShownPalette.address, coloured ? 256 : 0, kGreyCount);
                if (coloured) {
                    o.set_anim_countdown(0);
                    o.set_anim_mode(2);
                    o.set_anim_bank(55);
                    o.set_anim_frame(0);
                }
                o.set_state(3);
                break;
            }
            default: break;
        }
    });
}
