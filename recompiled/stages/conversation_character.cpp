// The standing character the player talks to: the conversation starts when the current character
// stands close in front of it facing it, the selector picks what is said from the three stages'
// flags and the progress mask, an interlude of music may run in the middle, and the camera and the
// objects of slots 20 to 39 are restored at the end. Behaviour callback (a0 = slot) and its
// helpers, game thread only.
#include <cstdint>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/stages_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/character_input.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"
#include "stages/stage_object_calls.hpp"

namespace obj = game::objects;
namespace so = game::stage_objects;
using game::GameObject;

namespace {
namespace conversation {

// kEndSlot is exclusive, so the last slot touched is 39.
constexpr std::uint32_t kFirstSlot = 20, kEndSlot = 40;
// Bits of the argument taken by func_8007F860 and func_8007F8D0; mark_slots translates them to the
// objects' own flag bits.
constexpr std::uint16_t kSuspendBit = 0x1, kHideBit = 0x2;
constexpr std::uint8_t kConversationView = 12;
// Talk starts under 30 but is armed again only at 80 or more, so a character who stays put after a
// conversation does not set it off again at once.
constexpr float kFront = 20.0f, kStartDistance = 30.0f, kRearmDistance = 80.0f, kKeepOut = 15.0f;
// The character number is added to these: conversations 0 to 9 use 0x54 to 0x56, those from 10 on
// use 0x57 to 0x59 with 10 taken off the number.
constexpr std::uint32_t kFirstGroup = 0x54, kSecondGroup = 0x57;
constexpr std::uint16_t kCleared = 0x4000;
constexpr std::uint32_t kWhoStages[3] = {4, 8, 12};  // the flag halfword of each character's stage
constexpr std::uint32_t kSaidEntry = 16;              // the halfword that records what was said
constexpr std::uint32_t kInterludeFrames = 200;
constexpr std::uint32_t kConfirm = 15;  // the action whose input is locked during the interlude
// The interlude point of the conversations of each character: conversation and message result.
struct Interlude {
    std::uint32_t number, result;
};
// Differs from the short table only in the result for conversations 10, 12 and 18, which is 27
// here and 18 there.
constexpr Interlude kLongPoints[5] = {{10, 27}, {12, 27}, {14, 6}, {18, 27}, {19, 6}};  // character 2
constexpr Interlude kShortPoints[5] = {{10, 18}, {12, 18}, {14, 6}, {18, 18}, {19, 6}};  // characters 0 and 1

// The halfwords are bits of the saved entry that records what was said; the words are bit numbers
// in the 64-bit progress mask. No two rows share a bit, so one entry and one mask serve all three
// characters.
struct Roles {
    std::uint16_t first_talk, after_clear, done;
    std::uint32_t a, b, c, mark;
};
constexpr Roles kRoles[3] = {{0x20, 0x100, 0x800, 33, 34, 35, 32},
                             {0x40, 0x200, 0x1000, 37, 38, 39, 36},
                             {0x80, 0x400, 0x2000, 41, 42, 43, 40}};
// Equals 0x3800, the done bits of all three rows.
constexpr std::uint16_t kAllDone = 0x800 | 0x1000 | 0x2000;

// Slots not in use are skipped. Lifting clears the chosen bits whoever set them: an object that
// was already hidden before the conversation comes out visible.
void mark_slots(std::uint8_t* rdram, std::uint16_t bits, bool set) {
    std::uint32_t mask = 0;
    if (bits & kSuspendBit) mask |= obj::kSuspended;
    if (bits & kHideBit) mask |= obj::kHidden;
    for (std::uint32_t slot = kFirstSlot; slot < kEndSlot; slot++) {
        const GameObject o = GameObject::element(rdram, game::kGameObjects, slot);
        if (o.in_use() != 0) {
            o.set_flags(set ? o.flags() | mask : o.flags() & ~mask);
        }
    }
}

// The confirm action's lock in the current character's input record (left alone without a record).
void set_confirm_lock(std::uint8_t* rdram, std::uint8_t locked) {
    // The mask with 3 keeps the record index between 0 and 3.
    if (const auto input = game::character_input(rdram, game::PlayState(rdram, game::kPlayState).current_character() & 3)) {
        input->set_lock(kConfirm, locked);
    }
}

// Opens the conversation: picks the number, saves the camera settings that restore_view will put
// back, then suspends and hides the surrounding slots.
void start(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const GameObject& character) {
    const game::ConversationCharacter words(rdram, o.address());
    // More than a lookup: func_8007EA04 also records the choice in the saved values and progress,
    // so calling it twice for one conversation could give a different number.
    const auto n = static_cast<std::uint16_t>(recomp::call<std::uint32_t>(rdram, ctx, func_8007EA04, words.who_low()));
    o.set_state(11);
    const game::Conversation talk(rdram, game::kConversation);
    // Allows one interlude per conversation; state 60 sets it to 1.
    talk.set_interlude_done(0);
    const game::CameraState cam(rdram, game::kCameraState);
    cam.set_collision(0);
    // The old mode has to be saved before the next line overwrites it, or restore_view would
    // return to the conversation view.
    cam.set_previous_mode(cam.mode());
    cam.set_mode(kConversationView);
    // The caller has moved the object 20 along z for the length of its call, so the camera aims at
    // that point in front of the resting place, 30 above it.
    cam.set_requested_target(0, o.pos(0));
    cam.set_requested_target(1, o.pos(1) + 30.0f);
    cam.set_requested_target(2, o.pos(2));
    cam.set_requested_eye(0, character.pos(0) - 100.0f);
    cam.set_requested_eye(1, character.pos(1) + 10.0f);
    cam.set_requested_eye(2, character.pos(2) + 100.0f);
    for (std::uint32_t i = 0; i < 3; i++) {
        // Each divisor is saved before 50 replaces it, for the same reason as the mode.
        talk.set_saved_divisors(i, cam.eye_divisors(i));
        cam.set_eye_divisors(i, 50.0f);
    }
    talk.set_number(n);
    recomp::call<void>(rdram, ctx, func_8007F860, static_cast<std::uint32_t>(kSuspendBit | kHideBit));
}

// Needs the values saved by start. State 12 calls it on every frame until the character has moved
// off; this works because it only writes the same saved values again.
void restore_view(std::uint8_t* rdram, RegisterContext* ctx) {
    const game::CameraState cam(rdram, game::kCameraState);
    const game::Conversation talk(rdram, game::kConversation);
    cam.set_mode(cam.previous_mode());
    cam.set_collision(1);
    for (std::uint32_t i = 0; i < 3; i++) {
        cam.set_eye_divisors(i, talk.saved_divisors(i));
    }
    recomp::call<void>(rdram, ctx, func_8007F8D0, static_cast<std::uint32_t>(kSuspendBit | kHideBit));
}

// Number and result must both match a row. Characters other than 0, 1 and 2 have no interlude.
bool interlude_point(std::int32_t who, std::uint32_t n, std::uint32_t r) {
    const Interlude* points = who == 2 ? kLongPoints : (who == 0 || who == 1) ? kShortPoints : nullptr;
    if (points == nullptr) {
        return false;
    }
    // Five is the length of both tables; change them together.
    for (std::uint32_t i = 0; i < 5; i++) {
        if (points[i].number == n && points[i].result == r) {
            return true;
        }
    }
    return false;
}

// Advances the running message by one step and picks the next state from the result, where 0 means
// it has ended. Any other result stays in state 11 unless it is an interlude point.
void run_message(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    const game::ConversationCharacter words(rdram, o.address());
    const game::Conversation talk(rdram, game::kConversation);
    const std::uint32_t n = talk.number();
    const auto who = static_cast<std::uint32_t>(words.who());
    if (n < 10) {
        const auto r = static_cast<std::uint32_t>(game::conversation_step(rdram, ctx, who + kFirstGroup, n, 1));
        talk.set_last_result(static_cast<std::uint16_t>(r));
        if (r == 0) {
            o.set_state(12);
        }
        return;
    }
    // For example, character 2 with conversation 12 steps entry 2 of group 0x59, and result 27
    // there leads to the interlude.
    const auto r = static_cast<std::uint32_t>(game::conversation_step(rdram, ctx, who + kSecondGroup, n - 10, 1));
    talk.set_last_result(static_cast<std::uint16_t>(r));
    if (r == 0) {
        // Conversations 15 and 16 go to state 12 and can be held again; the others from 10 on go
        // to state 50, which replaces this behaviour for good.
        o.set_state(n == 15 || n == 16 ? 12 : 50);
    }
    // Cannot undo the ending above, since no table row has result 0.
    if (talk.interlude_done() == 0 && interlude_point(words.who(), n, r)) {
        o.set_state(60);
    }
}

// k must be below 64, the width of the mask.
bool bit(std::uint64_t mask, std::uint32_t k) { return ((mask >> k) & 1) != 0; }

}  // namespace conversation
}  // namespace

// The conversation character.
void func_8007F250(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace conversation;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    const std::int32_t slot = obj::slot_argument(a0);
    const auto o = obj::slot_object(rdram, slot, __func__);
    const auto character = so::character(rdram, __func__);
    if (!o || !character) {
        return;
    }
    // The object stands 20 further along z during this call, so distances, the camera target and
    // the keep-out are taken from a point in front of it. Past this line every path must reach the
    // end, where x and z are restored; a return inside a case would leave it shifted, a further 20
    // each frame.
    const float x = o->pos(0), z = o->pos(2);
    o->set_pos(2, z + kFront);
    const game::Conversation talk(rdram, game::kConversation);
    switch (o->state()) {
        case 0:
            o->set_state(10);
            break;
        case 20:
        case 40:
            o->set_state(12);
            break;
        case 10: {
            const float d = game::distance_between(rdram, ctx, slot, so::character_slot(rdram));
            const float facing = character->rotation(1);
            // The character must be turned to within 20 degrees of 180, both limits excluded.
            if (d < kStartDistance && facing > 160.0f && facing < 200.0f) {
                start(rdram, ctx, *o, *character);
            }
            break;
        }
        case 11:
            run_message(rdram, ctx, *o);
            break;
        case 12: {
            const float d = game::distance_between(rdram, ctx, slot, so::character_slot(rdram));
            // The view is restored on the first frame of this state, without waiting for the
            // character to walk away.
            restore_view(rdram, ctx);
            // Exactly 80 already counts as far enough.
            if (!(d < kRearmDistance)) {
                o->set_state(10);
            }
            break;
        }
        case 50:
            game::ConversationCharacter(rdram, o->address()).set_changed_mark(13);
            // Replaces this callback in the slot, so no next state is needed. The position is
            // still restored below, in this last call.
            game::set_behaviour(rdram, ctx, slot, game::address_of::func_80039E90);
            restore_view(rdram, ctx);
            break;
        case 60:
            recomp::call<void>(rdram, ctx, func_8000767C, 0);
            game::play_music(rdram, ctx, 28, 1);
            set_confirm_lock(rdram, 1);
            talk.set_interlude_done(1);
            // State 61 counts this down by one per call and ends on the call that finds 0, the
            // 201st.
            talk.set_interlude_countdown(kInterludeFrames);
            o->set_state(61);
            break;
        case 61: {
            const auto who = static_cast<std::uint32_t>(game::ConversationCharacter(rdram, o->address()).who());
            // Does not go below 0: the interlude is reached only from table rows, whose numbers
            // start at 10.
            const std::uint32_t entry = static_cast<std::uint32_t>(talk.number()) - 10;
            // The message keeps being stepped during the interlude, but its result is only stored;
            // the countdown alone decides when the state ends.
            const auto r = static_cast<std::uint32_t>(game::conversation_step(rdram, ctx, who + kSecondGroup, entry, 1));
            talk.set_last_result(static_cast<std::uint16_t>(r));
            if (talk.interlude_countdown() == 0) {
                recomp::call<void>(rdram, ctx, func_800076B0, 0);
                set_confirm_lock(rdram, 0);
                // Back to normal stepping. interlude_done is 1 by now, so the same number and
                // result do not start the interlude again.
                o->set_state(11);
            } else {
                talk.set_interlude_countdown(static_cast<std::uint16_t>(talk.interlude_countdown() - 1));
            }
            break;
        }
        default:
            break;
    }
    recomp::call<void>(rdram, ctx, func_80039FDC, slot, kKeepOut);
    o->set_pos(0, x);
    o->set_pos(2, z);
}

// Picks the conversation of character a0 (0 to 2) from the three stages' flags and the progress
// mask, and records what is said; any other a0 is returned as it is.
void func_8007EA04(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace conversation;
    const auto [who_arg] = recomp::args<std::uint16_t>(rdram, ctx);
    const std::uint32_t who = who_arg;
    // Returns before anything is read or written, so an unknown number leaves the saved state
    // alone.
    if (who > 2) {
        recomp::set_result(ctx, who);
        return;
    }
    const game::PlayState play(rdram, game::kPlayState);
    const auto cleared = [&](std::uint32_t w) { return (play.saved_values(kWhoStages[w]) & kCleared) != 0; };
    // The modulo names the other two characters: for 1 they are 2 and 0.
    const bool others_cleared = cleared((who + 1) % 3) || cleared((who + 2) % 3);
    const Roles& role = kRoles[who];
    // Work goes on in local copies, which the end of the function writes back together.
    std::uint16_t said = play.saved_values(kSaidEntry);
    std::uint64_t mask = play.progress();
    // The done bit is set before the test, so the character who finishes last gets the all_done
    // number. With 0x1800 already recorded, character 2 adds 0x2000, which makes 0x3800.
    const auto mark = [&](std::uint32_t all_done, std::uint32_t otherwise) {
        said = static_cast<std::uint16_t>(said | role.done);
        mask |= std::uint64_t{1} << role.mark;
        return (said & kAllDone) == kAllDone ? all_done : otherwise;
    };
    std::uint32_t result;
    if (!cleared(who)) {
        if ((said & role.first_talk) == 0) {
            said = static_cast<std::uint16_t>(said | role.first_talk);
            // First talk before the character's stage is cleared: 0 if no other stage is cleared,
            // else 1 for character 2 and 2 for the others. Later talks give 2 or 1 in the first
            // case and 3 in the second.
            result = !others_cleared ? 0 : (who == 2 ? 1 : 2);
        } else {
            result = !others_cleared ? (who == 2 ? 2 : 1) : 3;
        }
    } else if ((said & role.after_clear) != 0) {
        // Later talks after the clear: 16 once done, 15 while any of the three progress bits is
        // missing, and with all three set 14, or 19 if this completes the last character.
        if ((said & role.done) != 0) {
            result = 16;
        } else if (!bit(mask, role.a)) {
            result = 15;
        } else if (bit(mask, role.b) && bit(mask, role.c)) {
            result = mark(19, 14);
        } else {
            result = 15;
        }
    } else {
        // First talk after the clear. The bit is recorded in every branch below, so the next talk
        // takes the branch above.
        said = static_cast<std::uint16_t>(said | role.after_clear);
        const std::uint32_t quiet = others_cleared ? 13 : 11;
        if (!bit(mask, role.a)) {
            result = quiet;
        } else if (bit(mask, role.b) && bit(mask, role.c)) {
            // Character 0 with bits 33, 34 and 35 set and no other stage cleared: 0x100 and 0x800
            // are recorded, progress bit 32 is set and the result is 10, or 17 when the other two
            // are already done.
            result = others_cleared ? mark(18, 12) : mark(17, 10);
        } else {
            result = quiet;
        }
    }
    // Also stores what mark changed through its references, so it has to come after the choice.
    play.set_saved_values(kSaidEntry, said);
    play.set_progress(mask);
    recomp::set_result(ctx, result);
}

// Suspends (bit 0) and hides (bit 1) the objects in use of slots 20 to 39.
void func_8007F860(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [bits] = recomp::args<std::uint16_t>(rdram, ctx);
    conversation::mark_slots(rdram, bits, true);
}

// Lifts the suspension (bit 0) and the hiding (bit 1) of the objects in use of slots 20 to 39.
void func_8007F8D0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [bits] = recomp::args<std::uint16_t>(rdram, ctx);
    conversation::mark_slots(rdram, bits, false);
}
