// The stage's area scripts: each area of a stage runs a small script of float-coded commands once
// per frame (waits, movement, flags, object groups, sounds), and the player's area picks camera
// settings and has its vertices rebuilt in world space. Game-loop thread only.
//
// The scripts are game data and nothing in them is checked by the game. Here a script's turn also
// ends, with one report for that script, when it runs more commands in one frame than any real
// script needs (a jump back to itself), when an index list runs on past its limit, or when a
// command or an area it names lies outside the console's memory.
#include <cstdio>

#include "recomp/game_code.hpp"
#include "recomp/report_once.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/stages_records.hpp"
#include "shared/routines.hpp"

namespace {

using game::AreaState;
using game::StageArea;

constexpr std::uint32_t kEndOfIndexList = 65535;
constexpr std::uint32_t kRepeatingSoundKey = 99;
constexpr std::uint16_t kPlayerModeReady = 9;
constexpr std::uint16_t kNoArea = 0xFFFF;
constexpr std::uint32_t kFallMarker = 16;
constexpr float kFallDivisor = 40.0f;
constexpr float kFastestFall = -50.0f;
// Far more commands than any script runs in a frame, and more areas than any stage has.
constexpr int kCommandsPerTurn = 4096;
constexpr int kIndexListLimit = 1024;

// Reports a script's fault once per script and stage area.
void report_script_fault(std::uint32_t script, std::uint32_t area, const char* what) {
    char key[64], text[192];
    std::snprintf(key, sizeof key, "area script 0x%08X, area %u", script, area);
    std::snprintf(text, sizeof text, "Area script at 0x%08X (area %u): %s; its turn ends there", script, area, what);
    recomp::report_once(key, text);
}

std::uint32_t area_array(std::uint8_t* rdram, std::uint32_t stage) {
    return game::kStageAreaTables.load(rdram, stage);
}

StageArea stage_area(std::uint8_t* rdram, std::uint32_t array, std::uint32_t index) {
    return StageArea::element(rdram, array, index);
}

AreaState area_state(std::uint8_t* rdram, std::uint32_t index) {
    return AreaState::element(rdram, game::kAreaStates, index);
}

bool ends_array(const StageArea& area) { return area.vertex_groups() == 0 && area.main_list() == 0; }

game::GameObject current_character_object(std::uint8_t* rdram) {
    const game::PlayState play(rdram, game::kPlayState);
    const game::CharacterRecord character =
        game::CharacterRecord::element(rdram, game::kCharacterRecords, play.current_character());
    return game::GameObject::element(rdram, game::kGameObjects,
                                     static_cast<std::uint32_t>(static_cast<std::int32_t>(character.object_slot())));
}

// One area's script turn: reads the script's floats and the areas it names, within the console's
// memory.
class ScriptTurn {
public:
    ScriptTurn(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t stage, std::uint32_t index)
        : rdram_(rdram), ctx_(ctx), stage_(stage), index_(index), array_(area_array(rdram, stage)),
          area_(stage_area(rdram, array_, index)), state_(area_state(rdram, index)), script_(area_.script()) {}

    const StageArea& area() const { return area_; }
    const AreaState& state() const { return state_; }
    std::uint32_t script() const { return script_; }

    // The float at script position p; a position outside the console's memory ends the turn.
    bool read(std::uint32_t p, float& value) {
        const std::uint32_t address = script_ + 4 * p;
        if (!recomp::console_memory_range_valid(address, 4)) {
            return fault("the script runs outside the console's memory");
        }
        value = recomp::load_f32(rdram_, address);
        return true;
    }
    float at(std::uint32_t p) {
        float value = 0.0f;
        read(p, value);
        return value;
    }

    // The AreaState / StageArea of an index the script names, when it lies in the console's memory.
    bool named_state(float operand, AreaState& named) {
        return named_record(operand, game::kAreaStates, AreaState::kSize, named);
    }
    bool named_area(float operand, StageArea& named) { return named_record(operand, array_, StageArea::kSize, named); }

    // Runs the turn: commands until one stops.
    void run();

    bool fault(const char* what) {
        report_script_fault(script_, index_, what);
        stopped_ = true;
        return false;
    }

private:
    template <typename Record>
    bool named_record(float operand, std::uint32_t base, std::uint32_t size, Record& named) {
        const std::uint32_t address = base + size * static_cast<std::uint32_t>(recomp::trunc_to_s32(operand));
        if (!recomp::console_memory_range_valid(address, size)) {
            return fault("an area index outside the console's memory");
        }
        named = Record(rdram_, address);
        return true;
    }

    // Calls each area of an index list starting at position p; returns the position after the
    // list's 65535.0.
    template <typename Each>
    std::uint32_t index_list(std::uint32_t p, Each each) {
        for (int entries = 0; entries < kIndexListLimit; entries++, p++) {
            float entry = 0.0f;
            if (!read(p, entry)) {
                return p;
            }
            if (static_cast<std::uint32_t>(recomp::trunc_to_s32(entry)) == kEndOfIndexList) {
                return p + 1;
            }
            AreaState named(rdram_, 0);
            if (!named_state(entry, named)) {
                return p;
            }
            each(named);
        }
        fault("an index list without its end");
        return p;
    }

    bool player_in_area() const {
        return game::PlayState(rdram_, game::kPlayState).area() == static_cast<std::uint16_t>(index_);
    }
    bool second_area_is_this() const {
        return game::PlayState(rdram_, game::kPlayState).second_area() == static_cast<std::uint16_t>(index_);
    }

    // One command at position p; returns true when the next command follows in the same frame.
    bool step(std::uint32_t p);

    std::uint8_t* rdram_;
    RegisterContext* ctx_;
    std::uint32_t stage_;
    std::uint32_t index_;
    std::uint32_t array_;
    StageArea area_;
    AreaState state_;
    std::uint32_t script_;
    bool stopped_ = false;
};

void ScriptTurn::run() {
    for (int commands = 0; commands < kCommandsPerTurn; commands++) {
        if (!step(state_.position()) || stopped_) {
            return;
        }
    }
    fault("more commands in one frame than a script can mean (a jump back without a stop)");
}

bool ScriptTurn::step(std::uint32_t p) {
    float opcode = 0.0f;
    if (!read(p, opcode)) {
        return false;
    }
    // Moves on to position next and goes on with the next command.
    const auto advance = [&](std::uint32_t next) {
        state_.set_position(next);
        return true;
    };
    // A condition command: moves on when met, else tries again next frame.
    const auto wait_for = [&](bool met) { return met ? advance(p + 1) : false; };
    const auto set_flags = [](auto record, std::uint16_t bits, bool on) {
        record.set_flags(on ? static_cast<std::uint16_t>(record.flags() | bits)
                            : static_cast<std::uint16_t>(record.flags() & ~bits));
    };
    const auto set_motion = [&](std::uint32_t axis) {
        state_.motion(axis).set_velocity(at(p + 1));
        state_.motion(axis).set_frames(at(p + 2));
        return advance(p + 3);
    };

    switch (recomp::trunc_to_u32(opcode)) {
    case 1:
        return advance(recomp::trunc_to_u32(at(p + 1)));
    case 2:
        state_.set_counter(recomp::trunc_to_u32(at(p + 1)));
        state_.set_position(p + 2);
        return false;
    case 3:
        for (std::uint32_t axis = 0; axis < 3; axis++) {
            area_.set_pos(axis, state_.home(axis));
        }
        return advance(p + 1);
    case 4:
        return wait_for((state_.flags() & AreaState::kFlag) == 0);
    case 5:
    case 6: {
        AreaState named(rdram_, 0);
        if (!named_state(at(p + 1), named)) {
            return false;
        }
        set_flags(named, AreaState::kFlag, recomp::trunc_to_u32(opcode) == 5);
        return advance(p + 2);
    }
    case 7:
        return wait_for(player_in_area());
    case 8:
        return wait_for(player_in_area() && current_character_object(rdram_).player_mode() == kPlayerModeReady);
    case 9:
        return wait_for(!player_in_area());
    case 10:
        return wait_for(second_area_is_this());
    case 11:
        return wait_for(!second_area_is_this());
    case 12: {
        for (std::uint32_t i = 0; !ends_array(stage_area(rdram_, array_, i)); i++) {
            if (!recomp::console_memory_range_valid(StageArea::element(rdram_, array_, i + 1).address(), StageArea::kSize)) {
                return fault("an area array without its end");
            }
            set_flags(area_state(rdram_, i), AreaState::kHidden, false);
        }
        const std::uint32_t next = index_list(p + 1, [&](const AreaState& named) {
            set_flags(named, AreaState::kHidden, true);
        });
        return stopped_ ? false : advance(next);
    }
    case 13: {
        const std::int32_t group = recomp::trunc_to_s32(at(p + 1));
        const float low = at(p + 2);
        const float high = at(p + 3);
        const float height = current_character_object(rdram_).height();
        const std::uint16_t current = game::kActivePartNumber.load(rdram_);
        if (low <= height && height <= high && current != recomp::low_half(static_cast<std::uint32_t>(group))) {
            if (current != 0) {
                recomp::call<void>(rdram_, ctx_, func_800240CC, current);
            }
            const std::uint32_t placements = game::kStagePlacementTables.load(rdram_, stage_);
            recomp::call<void>(rdram_, ctx_, func_80023468,
                               recomp::load_u32(rdram_, placements + 4 * static_cast<std::uint32_t>(group)));
            game::kActivePartNumber.store(rdram_, recomp::low_half(static_cast<std::uint32_t>(group)));
        }
        return advance(p + 4);
    }
    case 14: {
        const std::uint16_t key = recomp::low_half(static_cast<std::uint32_t>(recomp::trunc_to_s32(at(p + 1))));
        if (key != game::kLastSoundKey.load(rdram_) || key == kRepeatingSoundKey) {
            if (key != kRepeatingSoundKey) {
                game::kLastSoundKey.store(rdram_, key);
            }
            game::play_sound_at_point(rdram_, ctx_, recomp::low_half(static_cast<std::uint32_t>(recomp::trunc_to_s32(at(p + 2)))),
                                      static_cast<std::uint32_t>(recomp::trunc_to_s32(at(p + 3))) & 0xFF,
                                      recomp::trunc_to_s32(at(p + 4)), recomp::trunc_to_s32(at(p + 5)), at(p + 6), at(p + 7),
                                      at(p + 8));
        }
        return advance(p + 9);
    }
    case 15:
        if (recomp::trunc_to_s32(at(p + 1)) == 0) {
            game::kLastSoundKey.store(rdram_, 0);
        }
        game::stop_sound(rdram_, ctx_,
                         static_cast<std::uint32_t>(recomp::trunc_to_s32(at(p + 2))) & 0xFF);
        return advance(p + 3);
    case 16:
        return advance(p + 1);
    case 17: {
        const float height = at(p + 1);
        game::StageRecord::element(rdram_, game::kStageEnvironments, stage_).set_height(height);
        game::CharacterRecord::element(rdram_, game::kCharacterRecords, 0).set_height(height);
        return advance(p + 2);
    }
    case 18:
    case 19:
    case 40:
    case 41: {
        StageArea named(rdram_, 0);
        if (!named_area(at(p + 1), named)) {
            return false;
        }
        const std::uint32_t op = recomp::trunc_to_u32(opcode);
        set_flags(named, op <= 19 ? StageArea::kLit : StageArea::kMoved, op == 18 || op == 40);
        return advance(p + 2);
    }
    case 20:
        return set_motion(0);
    case 21:
        return set_motion(1);
    case 22:
        return set_motion(2);
    case 31: {
        const float velocity = at(p + 1);
        const float frames = at(p + 2);
        const std::uint32_t next = index_list(p + 3, [&](const AreaState& named) {
            named.motion(1).set_velocity(velocity);
            named.motion(1).set_frames(frames);
        });
        return stopped_ ? false : advance(next);
    }
    case 42:
        state_.set_position(p + 1);
        return false;
    case 43:
        game::StageRecord::element(rdram_, game::kStageEnvironments, stage_).set_unknown_0x08(at(p + 1));
        return advance(p + 2);
    case 44: {
        AreaState named(rdram_, 0);
        if (!named_state(at(p + 1), named)) {
            return false;
        }
        return (named.flags() & AreaState::kFlag) == 0 ? advance(p + 2) : false;
    }
    default:
        // 0, 23 to 30, 32 to 39 and 45 on: the script stays on the command.
        return false;
    }
}

}  // namespace

// Runs the scripts of every area of stage a0 for one frame.
void func_8001BC08(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [stage] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    if (ends_array(stage_area(rdram, area_array(rdram, stage), 0))) {
        return;
    }
    for (std::uint32_t i = 0;; i++) {
        if (stage_area(rdram, area_array(rdram, stage), i).script() != 0) {
            recomp::call<void>(rdram, ctx, func_8001BCC8, stage, i);
        }
        const StageArea next = stage_area(rdram, area_array(rdram, stage), i + 1);
        if (!recomp::console_memory_range_valid(next.address(), StageArea::kSize)) {
            report_script_fault(area_array(rdram, stage), i + 1, "an area array without its end");
            return;
        }
        if (ends_array(next)) {
            return;
        }
    }
}

// Runs area a1's script of stage a0 for one frame (or counts down its wait) and moves the area.
void func_8001BCC8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [stage, index] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x78);
    ScriptTurn turn(rdram, ctx, stage, index);
    const AreaState& state = turn.state();
    if (state.counter() == 0) {
        turn.run();
    } else {
        // A wait right after a fall marker follows the fall curve.
        const std::uint32_t p = state.position();
        if (recomp::trunc_to_s32(turn.at(p - 3)) == static_cast<std::int32_t>(kFallMarker)) {
            const float u = turn.at(p - 1) - recomp::u32_to_f32(state.counter());
            const float before = u / kFallDivisor;
            const float after = (u + 1.0f) / kFallDivisor;
            const float before4 = before * before * before * before;
            const float after4 = after * after * after * after;
            const double scale = game::kFallScale.load(rdram);
            float velocity =
                recomp::f64_to_f32(-(recomp::f32_to_f64(after4) * scale - recomp::f32_to_f64(before4) * scale));
            if (velocity < kFastestFall) {
                velocity = kFastestFall;
            }
            state.motion(1).set_velocity(velocity);
            state.motion(1).set_frames(1.0f);
        }
    }
    if (state.counter() != 0) {
        state.set_counter(state.counter() - 1);
    }
    const StageArea& area = turn.area();
    for (std::uint32_t axis = 0; axis < 3; axis++) {
        const game::AreaMotion motion = state.motion(axis);
        if (motion.frames() > 0.0f) {
            area.set_pos(axis, area.pos(axis) + motion.velocity());
            motion.set_frames(motion.frames() - 1.0f);
        } else if (motion.frames() == 0.0f) {
            motion.set_velocity(0.0f);
        }
    }
}

// Applies the camera settings of the area the player is in (or of the second area, when its
// camera byte allows), once per area entered.
void func_8001C940(std::uint8_t* rdram, RegisterContext*) {
    const game::CameraState camera(rdram, game::kCameraState);
    const game::PlayState play(rdram, game::kPlayState);
    const std::uint8_t mode = camera.mode();
    if (game::kLastCameraMode.load(rdram) != mode) {
        game::kAppliedCameraArea.store(rdram, kNoArea);
    }
    game::kLastCameraMode.store(rdram, mode);
    const std::uint32_t array = area_array(rdram, play.stage());
    std::uint16_t index = play.area();
    if (index == kNoArea) {
        index = play.second_area();
        if (index == kNoArea || (stage_area(rdram, array, index).camera() & StageArea::kCameraBySecondArea) == 0) {
            return;
        }
    }
    if (game::kAppliedCameraArea.load(rdram) == index) {
        return;
    }
    game::kAppliedCameraArea.store(rdram, index);
    const std::uint8_t settings = stage_area(rdram, array, index).camera();
    if (settings == 0 || mode != 0) {
        return;
    }
    if ((settings & StageArea::kCameraByTable) != 0) {
        camera.set_area_half(recomp::load_u16(rdram, game::kCameraHeadingOffsets + 2u * (settings & StageArea::kCameraTableIndex)));
    }
    const std::uint8_t record = static_cast<std::uint8_t>((settings & StageArea::kCameraRecord) >> 4);
    camera.set_pitch_level(record);
    camera.set_distance_level(record);
    camera.set_distance_code(record);
    const game::CameraRecord source = game::CameraRecord::element(rdram, game::kCameraRecords, record);
    camera.set_distances(0, source.words(0));
    camera.set_distances(1, source.words(1));
}

// Rebuilds the world-space vertices of the player's area; returns the sum of the first bytes of
// the vertex groups it went through.
void func_8001CAA0(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x10);
    const game::PlayState play(rdram, game::kPlayState);
    const StageArea area = stage_area(rdram, area_array(rdram, play.stage()), play.area());
    std::int32_t sum = 0;
    const std::uint32_t table = area.vertex_groups();
    if (!recomp::console_memory_range_valid(table, 4)) {
        report_script_fault(table, play.area(), "the player's area has no vertex-group table");
        recomp::set_result(ctx, sum);
        return;
    }
    for (std::uint32_t entry = recomp::load_u32(rdram, table); recomp::console_memory_range_valid(entry, 8); entry += 8) {
        const std::uint32_t groups = recomp::load_u32(rdram, entry);
        if (groups == 0) {
            break;
        }
        for (std::uint32_t g = 0;; g++) {
            const game::AreaVertexGroup group = game::AreaVertexGroup::element(rdram, groups, g);
            if (!recomp::console_memory_range_valid(group.address(), game::AreaVertexGroup::kSize) || group.weight() == 0) {
                break;
            }
            const std::uint32_t destination = game::kAreaVertices + 12u * group.first();
            for (std::uint32_t k = 0; k < group.count(); k++) {
                const game::AreaVertex vertex = game::AreaVertex::element(rdram, group.vertices(), k);
                for (std::uint32_t axis = 0; axis < 3; axis++) {
                    recomp::store_f32(rdram, destination + 12 * k + 4 * axis,
                                      recomp::s32_to_f32(vertex.pos(axis)) + area.pos(axis));
                }
            }
            sum += group.weight();
        }
    }
    recomp::set_result(ctx, sum);
}
