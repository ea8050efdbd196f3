// The player characters' shared services: the 64-bit progress flags (set, test, the count of the
// first five), the character's reset into the goal sequence, the nearest-object search, and three
// small steps of the player frame (the in-play timers with the freeze's tick sound, the mode byte,
// the fall-out check). Game thread only, inside the object manager's pass or the behaviours it runs.
#include <bit>
#include <optional>
#include <string>

#include "player/player_common.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;
using game::PlayerObject;
using game::PlayerPlayState;

namespace {
namespace player_support {

constexpr std::uint16_t kFirstFlag = 20;
constexpr std::int32_t kFlagZeroEntry = 46;  // a test of flag 0 reads the entry of flag 66
constexpr std::uint8_t kNoBit = 255;
constexpr std::uint32_t kFirstUnlocks = 0x1F;
constexpr std::uint16_t kMissMode = 11, kGoalMode = 15, kSwimMode = 12, kFlyMode = 16;
constexpr std::uint8_t kGoalSequence = 4, kMissSequence = 3;
constexpr std::uint8_t kFallenOut = 2;
constexpr std::uint32_t kFirstSearched = 20, kEndSearched = 40;
constexpr std::uint32_t kNotSearched = obj::kCulled | obj::kDefeated;
constexpr std::uint16_t kTickHigh = 157, kTickLow = 156;
constexpr std::uint16_t kSlowTicks = 180;
constexpr std::int8_t kSlowPeriod = 20, kFastPeriod = 10;
constexpr std::uint8_t kGroundedCamera = 3, kFormCamera = 2;
constexpr std::uint8_t kStage2 = 2, kStage6 = 6, kStage10 = 10;

PlayerPlayState play(std::uint8_t* rdram) { return PlayerPlayState(rdram, game::kPlayState); }

// The bit of flag number n (through the game's table), or -1 for a number without one.
std::int32_t flag_bit(std::uint8_t* rdram, std::int32_t entry) {
    if (entry < 0 || static_cast<std::uint32_t>(entry) >= game::kProgressFlagBits.count()) {
        return -1;
    }
    const std::uint8_t bit = recomp::load_u8(rdram, game::kProgressFlagBits + static_cast<std::uint32_t>(entry));
    return bit == kNoBit ? -1 : bit & 63;
}

std::uint64_t progress(std::uint8_t* rdram) {
    return (std::uint64_t{play(rdram).progress_high()} << 32) | play(rdram).progress_low();
}

std::optional<GameObject> current_character(std::uint8_t* rdram, const char* function) {
    const auto slot = game::CharacterRecord::element(rdram, game::kCharacterRecords, play(rdram).current_character() & 3).object_slot();
    return obj::slot_object(rdram, slot, function);
}

}  // namespace player_support
}  // namespace

namespace ps = player_support;

// Sets progress flag a0 (flags below 20 and those without a bit are left alone).
void func_80076F2C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [n] = recomp::args<std::uint16_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const std::int32_t bit = ps::flag_bit(rdram, static_cast<std::int16_t>(n - ps::kFirstFlag));
    if (bit < 0) {
        return;
    }
    const std::uint64_t mask = ps::progress(rdram) | (std::uint64_t{1} << bit);
    ps::play(rdram).set_progress_high(static_cast<std::uint32_t>(mask >> 32));
    ps::play(rdram).set_progress_low(static_cast<std::uint32_t>(mask));
}

// Tests progress flag a0: 1 while it is clear, 0 once set, -1 for a number without a bit.
void func_80076FA0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [n] = recomp::args<std::uint16_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    std::int32_t entry = static_cast<std::int16_t>(n - ps::kFirstFlag);
    if (entry < 0) {
        if (n != 0) {
            recomp::set_result(ctx, -1);
            return;
        }
        entry = ps::kFlagZeroEntry;
    }
    const std::int32_t bit = ps::flag_bit(rdram, entry);
    if (bit < 0) {
        recomp::set_result(ctx, -1);
        return;
    }
    recomp::set_result(ctx, (ps::progress(rdram) >> bit & 1) != 0 ? 0 : 1);
}

// Returns how many of the first five progress bits (the characters' unlocks) are set.
void func_80077050(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x08);
    recomp::set_result(ctx, static_cast<std::int32_t>(std::popcount(ps::play(rdram).progress_low() & ps::kFirstUnlocks)));
}

// Puts the current character into the goal sequence (player mode 15, animation sequence 4).
void func_800770FC(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x18);
    const auto o = ps::current_character(rdram, "func_800770FC");
    if (!o) {
        return;
    }
    o->set_anim_countdown(0);
    o->set_player_mode(ps::kGoalMode);
    o->set_anim_id(0);
    game::player::start_sequence(PlayerObject(rdram, o->address()), ps::kGoalSequence);
    o->set_anim_frame(0);
}

// Returns the slot (20 to 39) of the nearest drawn object closer to object a0 than a1 (float
// bits), the lowest slot on a tie, or -1.
void func_800761BC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address, limit] = recomp::args<std::uint32_t, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x38);
    const auto from = obj::object_at(rdram, address, "func_800761BC");
    std::int32_t nearest = -1;
    if (from) {
        float best = limit;
        for (std::uint32_t slot = ps::kFirstSearched; slot < ps::kEndSearched; slot++) {
            const GameObject o = GameObject::element(rdram, game::kGameObjects, slot);
            if (o.in_use() == 0 || (o.flags() & ps::kNotSearched) != 0) {
                continue;
            }
            float d[3];
            for (std::uint32_t i = 0; i < 3; i++) {
                d[i] = o.pos(i) - from->pos(i);
            }
            const float distance = game::square_root(rdram, ctx, (d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]);
            if (distance < best) {
                best = distance;
                nearest = static_cast<std::int32_t>(slot);
            }
        }
    }
    recomp::set_result(ctx, nearest);
}

// The in-play timers of a player frame: the special music's end, and the freeze's countdown with
// its tick sound (faster in the last 180 frames) and its end, which lifts the freeze.
void func_80072EC0(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x18);
    const PlayerPlayState p = ps::play(rdram);
    if (p.special_music() != 0) {
        p.set_special_music(static_cast<std::uint16_t>(p.special_music() - 1));
        if (p.special_music() == 0) {
            game::play_music(rdram, ctx, static_cast<std::uint32_t>(std::int32_t{p.resume_sequence()}), 0u);
        }
    }
    if (p.freeze() == 0) {
        return;
    }
    const auto left = static_cast<std::uint16_t>(p.freeze() - 1);
    p.set_freeze(left);
    if (left == 0) {
        recomp::call<void>(rdram, ctx, func_80038FA8);
        return;
    }
    game::kCullOverride.store(rdram, 1);
    p.set_tick_timer(static_cast<std::int8_t>(p.tick_timer() - 1));
    if (p.tick_timer() < 0) {
        p.set_tick_timer(left <= ps::kSlowTicks ? ps::kFastPeriod : ps::kSlowPeriod);
        p.set_tick_phase(p.tick_phase() ^ 1);
        game::play_sound(rdram, ctx, std::uint32_t{p.tick_phase() == 0 ? ps::kTickHigh : ps::kTickLow}, 0u);
    }
}

// The in-play mode byte from the player at a0: 3 while standing (always on stage 10) or swimming
// or flying, else 0; stages 2, 6 and 10 use 2 in place of 3.
void func_80072FB0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x08);
    const auto o = obj::object_at(rdram, address, "func_80072FB0");
    if (!o) {
        return;
    }
    const PlayerPlayState p = ps::play(rdram);
    const std::uint16_t mode = o->player_mode();
    std::uint8_t byte = 0;
    if (mode <= 2) {
        byte = p.stage() == ps::kStage10 || PlayerObject(rdram, address).grounded() != 0 ? ps::kGroundedCamera : 0;
    } else if (mode == ps::kSwimMode || mode == ps::kFlyMode) {
        byte = ps::kGroundedCamera;
    }
    if (byte == ps::kGroundedCamera && (p.stage() == ps::kStage2 || p.stage() == ps::kStage6 || p.stage() == ps::kStage10)) {
        byte = ps::kFormCamera;
    }
    p.set_mode_byte(byte);
}

// The fall-out check of player a0 (slot): below the stage's fall-out height it enters the miss.
void func_80074594(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot_word] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    const auto o = obj::slot_object(rdram, obj::slot_argument(slot_word), "func_80074594");
    if (!o || o->player_mode() == ps::kMissMode) {
        return;
    }
    const std::uint32_t stage = ps::play(rdram).stage();
    if (stage >= game::kStageEnvironments.count()) {
        obj::report_once("player: a stage without a stage record",
                         "player: stage " + std::to_string(stage) + " has no stage record; no fall-out check");
        return;
    }
    if (o->pos(1) < game::StageEnvironment::element(rdram, game::kStageEnvironments, stage).fall_out_height()) {
        const PlayerObject p(rdram, o->address());
        p.set_miss_kind(ps::kFallenOut);
        o->set_player_mode(ps::kMissMode);
        game::player::start_sequence(p, ps::kMissSequence);
    }
}
