// The game start from the save slot under the menu's cursor: the slot becomes the current save
// slot, a new game or a continued one is chosen, the slot's values become the play state, and
// its sound and picture options take effect. Game-loop thread only.
#include <cstdint>
#include <cstdio>

#include "menus/menu_screen.hpp"
#include "port_hooks/cheat_hooks.hpp"

namespace {
namespace game_start {

using namespace game::menus;

constexpr std::uint16_t kNewGameStage = 16, kContinueStage = 13;
constexpr std::int16_t kNewGameMode = 151, kContinueMode = 500;
constexpr std::uint8_t kPlainEntry = 0;
constexpr std::uint8_t kOptionMono = 0x02, kOptionSlowText = 0x04, kOptionGamma = 0x08;
constexpr std::uint8_t kSlowReveal = 5, kFastReveal = 10;
constexpr std::uint32_t kFeaturesGammaOn = 0x55, kFeaturesGammaOff = 0x56;

// The progress index picks one of the game's models (the pause screen's pictures and the
// tables behind them): a saved index beyond them would make the game write outside its tables.
bool progress_in_range(std::uint8_t started_progress) {
    return started_progress - 1u < game::kPausePictures.count();
}

}  // namespace game_start
}  // namespace

// Starts the game of the slot under the cursor: mode 151 for a new game, 500 to continue.
void func_80081C40(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace game_start;
    recomp::Frame frame(ctx, 0x18);
    const std::uint8_t n = cursor(rdram);
    const game::SaveSlot s = slot(rdram, n);
    const game::PlayState play(rdram, game::kPlayState);
    const game::GameState state(rdram, game::kGameState);
    set_byte(rdram, game::kSaveSlotByte, n);

    std::uint8_t started = s.started_progress();
    if (started != 0 && !progress_in_range(started)) {
        std::fprintf(stderr,
                     "[WARN] Save slot %u holds the progress value %u, which the game does not have; the slot "
                     "starts as a new game.\n",
                     unsigned{n} + 1, unsigned{started});
        started = 0;
    }
    if (started == 0) {
        s.set_started_progress(1);
        play.set_progress_index(0);
        play.set_play_kind(kPlainEntry);
        play.set_next_stage(kNewGameStage);
        state.set_requested_mode(kNewGameMode);
    } else {
        play.set_next_stage(kContinueStage);
        play.set_play_kind(kPlainEntry);
        play.set_progress_index(static_cast<std::uint8_t>(started - 1));
        state.set_requested_mode(kContinueMode);
    }

    play.set_health(s.health());
    play.set_follow_mode(0);
    play.set_lives(recomp::low_half(
        static_cast<std::uint32_t>(zentorik::cheats::filter_lives_store(play.lives_address(), s.lives()))));
    play.set_items(s.items());
    play.set_progress_high(s.progress_high());
    play.set_progress_low(s.progress_low());
    play.set_options(s.options());
    play.set_saved_word(s.saved_word());
    for (std::uint32_t i = 0; i < game::SaveSlot::kSavedValuesCount; i++) {
        play.set_saved_values(i, s.saved_values(i));
    }

    const std::uint8_t options = play.options();
    play.set_reveal_speed((options & kOptionSlowText) != 0 ? kSlowReveal : kFastReveal);
    const std::uint32_t restored = game::kMusicChannelsRestored.load(rdram);
    if ((options & kOptionMono) == 0 && restored == 0) {
        game::kMusicChannelsRestored.store(rdram, 1);
        recomp::call<void>(rdram, ctx, func_8000741C, 0u);
    } else if ((options & kOptionMono) != 0 && restored != 0) {
        game::kMusicChannelsRestored.store(rdram, 0);
        recomp::call<void>(rdram, ctx, func_800074A8, 0u);
    }
    recomp::call<void>(rdram, ctx, osViSetSpecialFeatures_recomp,
                       (options & kOptionGamma) != 0 ? kFeaturesGammaOn : kFeaturesGammaOff);
}
