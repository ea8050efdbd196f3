// The turning mechanism: two model parts that turn over 300 frames into their end positions once
// the current character comes within 1600 units above height 40, with a start and an end sound
// for its second variant. Behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/stages_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"
#include "stages/set_piece_steps.hpp"

namespace {
namespace turning_mechanism {

namespace obj = game::objects;
namespace st = game::stages;

constexpr std::uint32_t kNoFrame = 0xFFFF;  // a part frame that draws nothing
constexpr float kTurnFrames = 300.0f;
constexpr std::uint32_t kStartSound = 235, kEndSound = 99, kSoundChannel = 5;

// Sets the pose angle of model parts 1 and 2 (parts the object's model lacks are left alone).
void pose(std::uint8_t* rdram, const game::GameObject& o, float first, float second) {
    if (const auto p = obj::object_entry(rdram, o, 1)) {
        p->set_anim_rotation(0, first);
    }
    if (const auto p = obj::object_entry(rdram, o, 2)) {
        p->set_anim_rotation(0, second);
    }
}

void set_part_frame(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, std::uint32_t part, std::uint32_t frame) {
    recomp::call<void>(rdram, ctx, func_800242F0, slot, part, frame);
}

}  // namespace turning_mechanism
}  // namespace

// The turning mechanism.
void func_80068F14(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace turning_mechanism;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const std::int32_t slot = obj::slot_argument(a0);
    const auto self = obj::slot_object(rdram, slot, __func__);
    if (!self) {
        return;
    }
    const game::TurningMechanism w(rdram, self->address());
    switch (self->state()) {
        case 0:
            pose(rdram, *self, 300.0f, 253.0f);
            if (w.variant() == 0) {
                self->set_default_render_mode(1);
                self->set_render_mode(1);
                set_part_frame(rdram, ctx, slot, 2, kNoFrame);
                set_part_frame(rdram, ctx, slot, 3, kNoFrame);
            } else {
                set_part_frame(rdram, ctx, slot, 1, kNoFrame);
                self->set_default_render_mode(15);
                self->set_render_mode(15);
            }
            self->set_state(1);
            break;
        case 1: {
            const auto c = st::character(rdram, __func__);
            if (c && st::character_distance(rdram, ctx, slot) < 1600.0f && c->pos(1) > 40.0f) {
                if (w.variant() != 0) {
                    game::play_sound_following(rdram, ctx, kStartSound, kSoundChannel, slot);
                }
                self->set_state(2);
            }
            break;
        }
        case 2:
            w.set_countdown(kTurnFrames);
            self->set_state(3);
            break;
        case 3: {
            const float t = w.countdown();
            pose(rdram, *self, 360.0f - t * 60.0f / kTurnFrames, t * 28.0f / kTurnFrames + 225.0f);
            w.set_countdown(t - 1.0f);
            if (w.countdown() < 1.0f) {
                self->set_state(4);
            }
            break;
        }
        case 4:
            if (w.variant() != 0) {
                game::play_sound_following(rdram, ctx, kEndSound, kSoundChannel, slot);
            }
            pose(rdram, *self, 0.0f, 225.0f);
            self->set_state(5);
            break;
        default: break;  // 5: done; the game tests the state's range before its jump
    }
}
