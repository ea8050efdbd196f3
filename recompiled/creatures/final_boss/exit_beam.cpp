// The exit beam and its placer. The placer, a stage object, places the beam in its first frame
// and, in game mode 153, the stage's event objects and their controller. The beam, a tall thin
// column of light, stays only once progress flags 39, 43 and 47 are all set; it then cycles
// through red, green and blue, and when the character comes within 20 it fades the screen out and
// asks the game to leave the stage. Behaviour callbacks (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/bosses/boss_steps.hpp"
#include "creatures/final_boss/stage_exit.hpp"
#include "events/event_scene.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures/final_boss_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"
#include "stages/stage_object_calls.hpp"

namespace {
namespace exit_beam {

namespace bs = game::boss_steps;
namespace so = game::stage_objects;
using game::ExitBeam;
using game::GameObject;
using game::ScreenFade;

constexpr std::uint32_t kPlacerFrameSize = 0x28, kBeamFrameSize = 0x28;
constexpr float kBeamX = 903.0f, kBeamY = 101.0f, kBeamZ = -249.0f;
constexpr std::int16_t kEventMode = 153;
constexpr std::uint32_t kFullColour = 255;
// The progress flags of the beam's green, blue and red.
constexpr std::uint32_t kGreenFlag = 39, kBlueFlag = 43, kRedFlag = 47;
constexpr std::uint32_t kRed = 0, kGreen = 1, kBlue = 2;
constexpr std::int32_t kLastColourStep = 8;
constexpr float kExitDistance = 20.0f;
constexpr std::uint16_t kDarkFade = 1;
constexpr std::uint32_t kFadeFrames = 20;
constexpr std::uint16_t kNextStage = 0;

enum BeamState : std::int32_t { kSetUp = 0, kCheck = 1, kShine = 2, kFadeOut = 3, kFading = 4, kLeave = 5 };

void colour(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    recomp::call(rdram, ctx, func_80024158, slot, r, g, b, kFullColour);
}

bool complete(const ExitBeam& w) {
    return w.colour(kRed) == kFullColour && w.colour(kGreen) == kFullColour && w.colour(kBlue) == kFullColour;
}

// The beam's first frame: each colour by its flag; without all three the beam frees itself (the
// stores after the free land in the freed slot, as in the game).
void set_up(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const ExitBeam& w) {
    w.set_colour_step(1);
    if (so::flag_set(rdram, ctx, kGreenFlag)) {
        w.set_colour(kGreen, kFullColour);
    }
    if (so::flag_set(rdram, ctx, kBlueFlag)) {
        w.set_colour(kBlue, kFullColour);
    }
    if (so::flag_set(rdram, ctx, kRedFlag)) {
        w.set_colour(kRed, kFullColour);
    }
    recomp::call(rdram, ctx, func_800248A4, slot, 0.25f, 10.0f, 0.25f);
    if (!complete(w)) {
        game::free_object(rdram, ctx, slot);
    }
    colour(rdram, ctx, slot, w.colour(kRed), w.colour(kGreen), w.colour(kBlue));
    o.set_state(kCheck);
}

// Three frames each of red, green and blue.
void colour_step(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const ExitBeam& w) {
    w.set_colour_step(w.colour_step() + 1);
    if (w.colour_step() > kLastColourStep) {
        w.set_colour_step(0);
    }
    const std::int32_t step = w.colour_step();
    if (step >= 0 && step <= 2) {
        colour(rdram, ctx, slot, 255, 0, 0);
    } else if (step >= 3 && step <= 5) {
        colour(rdram, ctx, slot, 0, 255, 0);
    } else if (step >= 6 && step <= kLastColourStep) {
        colour(rdram, ctx, slot, 0, 0, 255);
    }
}

}  // namespace exit_beam
}  // namespace

// The exit beam's placer: the beam, and in game mode 153 the stage's event objects with their
// controller, in its first frame; nothing after.
void func_80065110(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace exit_beam;
    game::objects::run_behaviour(rdram, ctx, kPlacerFrameSize, __func__, [&](std::int32_t, const GameObject& o) {
        if (o.state() != 0) {
            return;
        }
        const std::int32_t beam = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kGem, {kBeamX, kBeamY, kBeamZ}, game::ShadowChild::kWithout);
        if (game::found_object(rdram, beam, "func_80065110")) {
            game::set_behaviour(rdram, ctx, beam, game::address_of::func_80064BC8);
        }
        if (game::GameState(rdram, game::kGameState).current_mode() == kEventMode) {
            recomp::call(rdram, ctx, func_80023468, game::kExitStagePlacements.address);
            const std::int32_t controller = game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kSceneHelper, {0.0f, 0.0f, 0.0f});
            if (game::found_object(rdram, controller, "func_80065110")) {
                game::set_behaviour(rdram, ctx, controller, game::address_of::func_800701F0);
            }
        }
        o.set_state(1);
    });
}

// The exit beam: the distance to the character, then one frame of its state.
void func_80064BC8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace exit_beam;
    game::objects::run_behaviour(rdram, ctx, kBeamFrameSize, __func__, [&](std::int32_t slot, const GameObject& o) {
        // A character record that names no slot leaves the character far away (reported once).
        const std::int32_t player = so::character_slot(rdram);
        const bool near = so::character(rdram, "func_80064BC8") && game::distance_between(rdram, ctx, slot, player) < kExitDistance;
        const ExitBeam w(rdram, o.address());
        switch (o.state()) {
            case kSetUp: set_up(rdram, ctx, slot, o, w); break;
            case kCheck:
                if (complete(w)) {
                    o.set_state(kShine);
                }
                break;
            case kShine:
                colour_step(rdram, ctx, slot, w);
                if (near) {
                    o.set_state(kFadeOut);
                }
                break;
            case kFadeOut:
                game::events::start_coloured_fade(rdram, kDarkFade, ScreenFade::kTowardsCovered, kFadeFrames);
                o.set_state(kFading);
                break;
            case kFading:
                if (game::events::fade_covered(rdram)) {
                    o.set_state(kLeave);
                }
                break;
            case kLeave: game::final_stage::leave_stage(rdram, kNextStage); break;
            default: break;
        }
    });
}
