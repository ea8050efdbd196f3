// The erupting mound: rests, trembles from side to side, squashes down in four steps and erupts
// with a sound, wobbling in size and throwing out one spark a frame for 120 frames, then rests
// again. Behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/creature_steps.hpp"
#include "port_hooks/cheat_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace cs = game::creature_steps;
using game::EruptingMoundWords;
using game::GameObject;

namespace {
namespace erupting_mound {

// Drives the mound through a cycle of states, one step per frame, with a single counter that the
// state being left loads for the next. The set-up records home position, sideways offset and
// resting size in EruptingMoundWords, and the later states work from those records instead of from
// the current pose, so tremble and squash do not build up error. Apart from kSetUp the cycle
// closes on itself, from kErupting back to kResting. The squash values must stay consecutive,
// because the state number selects the squash step and is raised by one to move on.
enum State : std::int32_t {
    kSetUp = 0,
    kResting = 1,
    kTrembling = 2,
    kFirstSquash = 3,  // 3, 4 and 5: one squash step each
    kLastSquash = 6,
    kPausing = 7,
    kErupting = 8,
};

constexpr std::int32_t kHitPoints = 320;
constexpr std::int32_t kRestFrames = 200, kTrembleFrames = 90, kPauseFrames = 8, kEruptionFrames = 120;
constexpr float kQuarterTurn = 90.0f;
constexpr std::uint32_t kEruptionSound = 92, kChannel = 2;
constexpr std::uint32_t kNearSparkBelow = 81;  // of (random AND 127)
constexpr float kSparkHeight = 4.0f;           // times the size at rest
constexpr double kLastSquashHeight = 0.5;

void set_up(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const EruptingMoundWords& w) {
    o.set_rotation(1, o.rotation(1) + kQuarterTurn);
    o.set_word08(o.word08() | 1);
    // The value stored is whatever the cheat hook returns for the 320 passed in, so hit points
    // need not start at 320.
    o.set_hit_points(zentorik::cheats::filter_health_store(rdram, o.hit_points_address(), kHitPoints));
    o.set_rotation(1, cs::wrap_degrees_by_remainder(o.rotation(1)));
    // The velocity is taken while the mound is turned a quarter turn, which makes it a sideways
    // vector of speed 1; the turn is then undone. With a yaw of 30 it is set at 120 and the yaw
    // goes back to 30. The sideways words below must be read after this call.
    game::set_velocity(rdram, ctx, slot, 1.0f, 0.0f);
    o.set_rotation(1, cs::wrap_degrees_by_remainder(o.rotation(1) - kQuarterTurn));
    w.set_counter(kRestFrames);
    w.set_rest_length(kRestFrames);
    o.set_state(kResting);
    w.set_sideways_x(o.velocity(0));
    w.set_sideways_z(o.velocity(2));
    w.set_home_x(o.pos(0));
    w.set_home_y(o.pos(1));
    w.set_home_z(o.pos(2));
    // The x scale alone stands for the resting size of all three axes.
    w.set_base_scale(o.scale(0));
}

// One unit to either side of home by the counter's parity.
void tremble(const GameObject& o, const EruptingMoundWords& w) {
    // The counter has already been lowered this frame. From 90 the first frame sees 89, odd, and
    // goes to the plus side; 88 goes to the minus side, so the mound swaps sides each frame.
    if (w.counter() % 2 == 0) {
        o.set_pos(0, w.home_x() - w.sideways_x());
        o.set_pos(2, w.home_z() - w.sideways_z());
    } else {
        o.set_pos(0, w.sideways_x() + w.home_x());
        o.set_pos(2, w.sideways_z() + w.home_z());
    }
}

// Squash step n (0 to 3): the factors of width and height, times the size at rest.
void squash(std::uint8_t* rdram, const GameObject& o, const EruptingMoundWords& w, std::uint32_t n) {
    // The table holds width and height in pairs: step 1 reads entries 2 and 3. Step 3 reads entry
    // 6 for its width, but its height is the constant 0.5, so a resting size of 2 becomes 1 high.
    // Each step scales the resting size, not the result of the step before.
    const double width = game::kMoundSquashFactors.load(rdram, 2 * n);
    const double height = n == 3 ? kLastSquashHeight : game::kMoundSquashFactors.load(rdram, 2 * n + 1);
    o.set_scale(0, game::times(w.base_scale(), width));
    o.set_scale(1, game::times(w.base_scale(), height));
    o.set_scale(2, game::times(w.base_scale(), width));
}

// One frame of the eruption: the wobble, its fading, and a spark.
void erupt(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const EruptingMoundWords& w) {
    const float base = w.base_scale(), amplitude = w.amplitude();
    // Even counts shrink and odd counts grow: with a resting size of 2 and an amplitude of 0.25
    // the size alternates between 1.5 and 2.5. The amplitude is lowered only after use, so the
    // first frame has the full starting wobble.
    game::set_scale(rdram, ctx, slot, w.counter() % 2 == 0 ? base * (1.0f - amplitude) : (amplitude + 1.0f) * base);
    w.set_amplitude(game::plus(amplitude, -game::kMoundWobbleFade.load(rdram)));
    // The masked number runs from 0 to 127, so 81 of 128 values pick kShots and the other 47
    // kEffects. Both kinds get the same type and behaviour.
    const std::uint32_t kind = (game::random_number(rdram, ctx) & 127) < kNearSparkBelow ? game::kinds::kShots : game::kinds::kEffects;
    const std::int32_t spark = game::spawn_slot(rdram, ctx, kind, game::types::kDust, {o.pos(0), o.pos(1) + base * kSparkHeight, o.pos(2)});
    // A failed spawn costs this frame's spark and nothing else.
    if (spark != -1 && game::objects::slot_object(rdram, spark, "func_80046238")) {
        game::set_behaviour(rdram, ctx, spark, game::address_of::func_8002B8A8);
    }
}

// Lowers the counter before testing it, so a load of 200 returns true on the 200th call. It does
// not stop at zero, so a state that stays active after true would get true again on each frame.
bool count_down(const EruptingMoundWords& w) {
    w.set_counter(w.counter() - 1);
    return w.counter() < 1;
}

}  // namespace erupting_mound
}  // namespace

// Erupting mound.
void func_80046238(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace erupting_mound;
    game::objects::run_behaviour(rdram, ctx, cs::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const EruptingMoundWords w(rdram, o.address());
        const std::int32_t state = o.state();
        switch (state) {
            case kSetUp:
                set_up(rdram, ctx, slot, o, w);
                break;
            case kResting:
                if (count_down(w)) {
                    w.set_counter(kTrembleFrames);
                    o.set_state(kTrembling);
                }
                break;
            case kTrembling:
                if (count_down(w)) {
                    o.set_pos(0, w.home_x());
                    o.set_pos(2, w.home_z());
                    o.set_state(kFirstSquash);
                }
                tremble(o, w);
                break;
            case kFirstSquash:
            case kFirstSquash + 1:
            case kFirstSquash + 2:
                // States 3, 4 and 5 become steps 0, 1 and 2. The local copy of the state is used
                // for both the step and the move to the next one.
                squash(rdram, o, w, static_cast<std::uint32_t>(state - kFirstSquash));
                o.set_state(state + 1);
                break;
            case kLastSquash:
                squash(rdram, o, w, 3);
                w.set_counter(kPauseFrames);
                o.set_state(kPausing);
                break;
            case kPausing:
                if (count_down(w)) {
                    game::play_sound_following(rdram, ctx, kEruptionSound, kChannel, slot);
                    w.set_counter(kEruptionFrames);
                    // Reloaded for each eruption, because the previous one wore the amplitude
                    // down.
                    w.set_amplitude(game::kMoundWobbleStart.load(rdram));
                    o.set_state(kErupting);
                }
                break;
            case kErupting:
                if (count_down(w)) {
                    for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, w.base_scale());
                    o.set_pos(0, w.home_x());
                    o.set_pos(2, w.home_z());
                    // The rest is reloaded from the mound's own word, which set_up filled with
                    // 200.
                    w.set_counter(w.rest_length());
                    o.set_state(kResting);
                }
                erupt(rdram, ctx, slot, o, w);
                break;
            default:
                break;
        }
    });
}
