// The proximity message triggers of the two chambers: an invisible object that shows one of two
// messages when the current character comes near, chosen by a progress flag, with the dialogue
// panel open and the objects of slots 20 to 39 suspended while it runs. Behaviour callbacks
// (a0 = slot), game thread only.
#include <cstdint>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"
#include "stages/set_piece_steps.hpp"

namespace {
namespace proximity_triggers {

namespace obj = game::objects;
namespace st = game::stages;

constexpr std::uint32_t kNoContactTests = 0x10;  // left out of the frame's contact tests
constexpr std::int32_t kWaiting = 1, kFlagClearMessage = 100, kFlagSetMessage = 101, kShownClear = 110, kShownSet = 111;
constexpr std::uint16_t kPanelTextX = 32, kPanelTextY = 176;
constexpr std::uint32_t kPanelLeft = 30, kPanelTop = 174;
constexpr std::uint32_t kFlagSetMusic = 55, kFlagSetMusicPlayer = 1;

struct Trigger {
    float start;
    std::uint32_t group;
    std::uint32_t flag;
    std::uint32_t clear_message, set_message;
    float near;  // the state-100 condition: d below it (0 for none)
    float rearm;
    bool switches_elements;
    // The order of the closing steps: the character released before the slots are resumed.
    bool release_first_after_clear, release_first_after_set;
};

std::int32_t message(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t group, std::uint32_t number) {
    return game::conversation_step(rdram, ctx, group, number, 0u);
}

void close(std::uint8_t* rdram, RegisterContext* ctx, bool release_first, const char* function) {
    recomp::call<void>(rdram, ctx, func_80089A4C);
    if (release_first) {
        st::release_character(rdram, function);
        recomp::call<void>(rdram, ctx, func_80038FA8);
    } else {
        recomp::call<void>(rdram, ctx, func_80038FA8);
        st::release_character(rdram, function);
    }
}

void run(std::uint8_t* rdram, RegisterContext* ctx, const Trigger& t, const char* function) {
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const std::int32_t slot = obj::slot_argument(a0);
    const auto self = obj::slot_object(rdram, slot, function);
    if (!self) {
        return;
    }
    const float d = st::character_distance(rdram, ctx, slot);
    switch (self->state()) {
        case 0:
            self->set_flags(self->flags() | kNoContactTests);
            self->set_state(kWaiting);
            break;
        case kWaiting: {
            if (!(d < t.start)) {
                break;
            }
            recomp::call<void>(rdram, ctx, func_80038F4C);
            const game::MessageWindow window(rdram, game::kMessageWindow);
            window.set_y(kPanelTextY);
            window.set_x(kPanelTextX);
            recomp::call<void>(rdram, ctx, func_800894B8, kPanelLeft, kPanelTop);
            const bool set = st::flag_set(rdram, ctx, t.flag);
            if (set) {
                game::play_music(rdram, ctx, kFlagSetMusic, kFlagSetMusicPlayer);
                if (t.switches_elements) {
                    st::switch_off(rdram, 34);
                    st::switch_off(rdram, 38);
                }
            }
            self->set_state(set ? kFlagSetMessage : kFlagClearMessage);
            break;
        }
        case kFlagClearMessage:
            if (t.near == 0.0f || d < t.near) {
                if (message(rdram, ctx, t.group, t.clear_message) == 0) {
                    close(rdram, ctx, t.release_first_after_clear, function);
                    self->set_state(kShownClear);
                }
            }
            break;
        case kFlagSetMessage:
            if (message(rdram, ctx, t.group, t.set_message) == 0) {
                close(rdram, ctx, t.release_first_after_set, function);
                self->set_state(kShownSet);
            }
            break;
        case kShownClear:
            if (d > t.rearm) {
                self->set_state(kWaiting);
            }
            break;
        default: break;  // 111 and others: done
    }
}

}  // namespace proximity_triggers
}  // namespace

// The lit chamber's trigger: messages 8 and 9 of group 6 by flag 70; with the flag set it also
// plays music 55 and switches collision elements 34 and 38 off.
void func_800669B0(std::uint8_t* rdram, RegisterContext* ctx) {
    proximity_triggers::run(rdram, ctx, {30.0f, 6, 70, 8, 9, 0.0f, 600.0f, true, false, true}, __func__);
}

// The guard chamber's trigger: messages 7 and 8 of group 10 by flag 71; the first message runs
// only while the character stays within 60 units.
void func_80068680(std::uint8_t* rdram, RegisterContext* ctx) {
    proximity_triggers::run(rdram, ctx, {120.0f, 10, 71, 7, 8, 60.0f, 1600.0f, false, true, false}, __func__);
}
