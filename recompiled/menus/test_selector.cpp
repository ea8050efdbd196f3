// The pause screen's test selector: four rows of values worked with the stick while action 13 is
// held (the next stage, the objects' update interval, a sound effect and a music sequence to play),
// its leave of the stage and its text overlay. Only reachable while bit 0x0008 of the debug switch is set.
// Game-loop thread only.
#include "menus/stick_repeat.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/character_input.hpp"
#include "shared/routines.hpp"

namespace {
namespace test_selector {

constexpr std::uint32_t kSelectorAction = 13;
constexpr std::uint32_t kConfirmAction = 15;
constexpr std::uint8_t kLastRow = 3;
constexpr std::uint16_t kLastStage = 16;
constexpr std::int32_t kSoundMove = 38;
constexpr std::int32_t kSoundChoose = 173;
constexpr std::uint16_t kSelectorSwitch = 0x0008;
constexpr std::uint8_t kSelectorLeave = 99;
constexpr std::uint32_t kFadeFrames = 15;
constexpr std::uint16_t kNoArea = 0xFFFF;

std::int32_t held(std::uint8_t* rdram, std::uint32_t action) {
    const auto input = game::current_character_input(rdram);
    return input ? input->hold(action) : 0;
}

// While the game state's leave word is set, only holds of 20 counts fire.
bool fires(std::uint8_t* rdram, game::stick::Axis axis, bool forward) {
    const std::int32_t c = game::stick::counter(game::current_character_input(rdram), axis);
    if (game::GameState(rdram, game::kGameState).leave_request() != 0) {
        return forward ? c >= game::stick::kRepeatFrom : c <= -game::stick::kRepeatFrom;
    }
    return forward ? game::stick::fires_forward(c) : game::stick::fires_back(c);
}

// The sounds of the sound bank's instrument and the sequences of the sequence bank.
std::int32_t sound_count(std::uint8_t* rdram) {
    return game::Instrument(rdram, game::kSoundBank.load(rdram)).sound_count();
}
std::int32_t sequence_count(std::uint8_t* rdram) {
    return game::SequenceFile(rdram, game::kSequenceBank.load(rdram)).count();
}

// Starts the pause screen's leave from the selector: its state 99 and a darkening fade.
void request_leave(std::uint8_t* rdram, RegisterContext* ctx) {
    game::kPauseScreenState.store(rdram, kSelectorLeave);
    const game::ScreenFade fade(rdram, game::kScreenFade);
    fade.set_direction(game::ScreenFade::kTowardsCovered);
    fade.set_state(game::ScreenFade::kStartRequested);
    fade.set_duration(kFadeFrames);
    game::play_sound(rdram, ctx, kSoundChoose, 0);
}

}  // namespace test_selector
}  // namespace

// The selector's stick handling: up and down choose the row, right and left change its value.
void func_800109B4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace test_selector;
    recomp::Frame frame(ctx, 0x18);
    const game::PlayState play(rdram, game::kPlayState);
    const auto sound = [&] { game::play_sound(rdram, ctx, kSoundMove, 0); };
    const auto row = [&] { return game::kSelectorRow.load(rdram); };
    const auto set_row = [&](std::uint32_t r) { game::kSelectorRow.store(rdram, recomp::low_byte(r)); };
    if (fires(rdram, game::stick::Axis::kY, true)) {
        set_row(row() == 0 ? kLastRow : row() - 1);
        sound();
    }
    if (fires(rdram, game::stick::Axis::kY, false)) {
        set_row(row() < kLastRow ? row() + 1 : 0);
        sound();
    }
    // Steps a bank number up or down within 0 .. count - 1, wrapping both ways.
    const auto step_bank = [&](std::uint32_t symbol, std::int32_t count, bool up) {
        const auto value = recomp::load_s32(rdram, symbol);
        recomp::store_s32(rdram, symbol, up ? (value < count - 1 ? value + 1 : 0) : (value < 1 ? count - 1 : value - 1));
    };
    const auto change = [&](bool up) {
        switch (row()) {
        case 0: {
            const std::uint16_t stage = play.next_stage();
            play.set_next_stage(up ? (stage < kLastStage ? stage + 1 : 0) : (stage == 0 ? kLastStage : stage - 1));
            break;
        }
        case 1:
            game::kObjectUpdateInterval.store(rdram,
                              up ? static_cast<std::int16_t>(game::kObjectUpdateInterval.load(rdram) + 1) : 0);
            break;
        case 2:
            step_bank(game::kSelectorSound, sound_count(rdram), up);
            break;
        case 3:
            step_bank(game::kSelectorSequence, sequence_count(rdram), up);
            break;
        default:
            break;
        }
        sound();
    };
    if (fires(rdram, game::stick::Axis::kX, true)) change(true);
    if (fires(rdram, game::stick::Axis::kX, false)) change(false);
}

// The selector's frame inside the active pause screen: the stick, action 15's plays and leave, the
// four-action leave, and the player's area vertices.
void func_80010D28(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace test_selector;
    recomp::Frame frame(ctx, 0x18);
    const game::PlayState play(rdram, game::kPlayState);
    if (game::kSelectorStarted.load(rdram) == 0) {
        game::kSelectorStartValue.store(rdram, play.next_stage());
        game::kSelectorStarted.store(rdram, 1);
        game::kSelectorRow.store(rdram, 0);
    }
    recomp::call<void>(rdram, ctx, func_800109B4);
    const bool switch_on = (game::kDebugSwitch.load(rdram) & kSelectorSwitch) != 0;
    if (held(rdram, kSelectorAction) != 0) {
        if (held(rdram, kConfirmAction) == 1 && switch_on) {
            switch (game::kSelectorRow.load(rdram)) {
            case 0:
                request_leave(rdram, ctx);
                break;
            case 2:
                game::play_sound(rdram, ctx, recomp::load_s16(rdram, game::kSelectorSound + 2), 0);
                break;
            case 3:
                game::play_music(rdram, ctx, recomp::load_s16(rdram, game::kSelectorSequence + 2), 0);
                break;
            default:
                break;
            }
        }
        if (switch_on && held(rdram, 3) != 0 && held(rdram, 2) != 0 && held(rdram, 0) != 0 &&
            held(rdram, 1) != 0) {
            request_leave(rdram, ctx);
            play.set_alternative_start(1);
        }
    }
    if (play.area() != kNoArea) {
        game::kSelectorAreaSum.store(rdram, recomp::call<std::uint32_t>(rdram, ctx, func_8001CAA0));
    }
}

// The selector's text overlay on the active pause screen: the seven rows' values and labels, a
// marker on the selected row that blinks every 16 frames, and the sprite group's drawing appended
// to the display list whose pointer word is a0.
void func_80010F48(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace test_selector;
    const auto [list_word] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    recomp::store_u32(rdram, frame.home(0), list_word);
    if (game::kPauseMode.load(rdram) != 1 || game::kPauseScreenState.load(rdram) != 2) {
        return;
    }
    const std::uint32_t list = frame.at(0x2C);
    recomp::store_u32(rdram, list, recomp::load_u32(rdram, list_word));
    const std::uint32_t marker = game::kHudBlankList.load(rdram);
    recomp::call<void>(rdram, ctx, func_80080F4C, game::kSelectorGroup.address, 0, 40, recomp::load_u16(rdram, marker));

    const game::PlayState play(rdram, game::kPlayState);
    // Row r's label is word kLabelWord[r] of the label table.
    constexpr std::uint32_t kLabelWord[] = {0, 1, 6, 7, 2, 3, 4};
    const std::uint32_t values[] = {play.next_stage(),
                                    static_cast<std::uint32_t>(game::kObjectUpdateInterval.load(rdram)),
                                    game::kSelectorSound.load(rdram),
                                    game::kSelectorSequence.load(rdram),
                                    play.second_area(),
                                    play.area(),
                                    game::kSelectorAreaSum.load(rdram)};
    for (std::uint32_t r = 0; r < 7; r++) {
        if ((r == 4 && play.second_area() == kNoArea) || (r >= 5 && play.area() == kNoArea)) {
            continue;
        }
        recomp::call<void>(rdram, ctx, func_800810EC, game::kSelectorGroup.address,
                           game::kHudDigitTiles.load(rdram), 0, r, values[r]);
        recomp::call<void>(rdram, ctx, func_80080FCC, game::kSelectorGroup.address,
                           recomp::load_u32(rdram, game::kSelectorLabels + 4 * kLabelWord[r]), 1, r);
    }
    const std::uint32_t blink = game::kSelectorBlink.load(rdram) + 1;
    game::kSelectorBlink.store(rdram, blink);
    if ((blink & 0x10) == 0) {
        recomp::call<void>(rdram, ctx, func_80080FCC, game::kSelectorGroup.address, marker, 1,
                           static_cast<std::uint32_t>(game::kSelectorRow.load(rdram)));
    }
    game::kSelectorGroupImage.store(rdram, game::kHudExtraPanelLists + 4032u * play.loop_frame_index());
    recomp::call<void>(rdram, ctx, func_80080F10, list, game::kSelectorGroup.address);
    recomp::store_u32(rdram, list_word, recomp::load_u32(rdram, list));
}
