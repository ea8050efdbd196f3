// The command-list scene that follows the first scene's hand-over: seven actors and a helper
// object are staged, a list of commands moves the camera, shows conversations, waits and gives
// the actors commands; at its end the player's progress is saved and the game returns to its
// boot mode (99). Game-loop thread only, called by the object manager with the object's slot.
#include <cstdint>
#include <optional>

#include "events/event_scene.hpp"
#include "port_hooks/cheat_hooks.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace command_list_scene {

using namespace game::events;
namespace scenes = game::scenes;

// The set-up path runs 0, 1, 100. From 100 the list branches to 150 for a conversation, to 200 for
// a wait or to 9000 at its end; the first two come back to 100. From 9000 the closing states run
// in order to 9006, which matches no case and so leaves the object idle.
enum State : std::int32_t {
    kSetUp = 0,
    kWaitForLayout = 1,
    kCommands = 100,
    kConversation = 150,
    kConversationGap = 151,
    kStartWait = 200,
    kWaiting = 201,
    kClose = 9000,
    kWaitForClose = 9001,
    kWriteSave = 9002,
    kSaveCountdown = 9003,
    kFadeOut = 9004,
    kLeave = 9005,
    kDone = 9006,
};

// Each command is one signed 16-bit word followed by its operands: six words for kCamera, three
// for kEye and kTarget, one for kDivisors, a slot and a value for kActorParameter, a slot for
// kActorCommand. The frame count of kWait and the entries of kTalk stay in the list for the states
// those commands switch to.
enum Opcode : std::int16_t { kEnd = 0, kWait = 1, kTalk = 2, kCamera = 3, kEye = 4, kTarget = 5, kDivisors = 6,
                             kActorParameter = 7, kActorCommand = 8, kSmallActorCommand = 9 };

// Indexes into the scene object's own slot table: 0 to 5 come from the loop in set_up, 6 and 7 are
// spawned singly. kSlots bounds the indexes that the list supplies.
constexpr std::uint32_t kSmallActor = 5, kActor6 = 6, kHelper = 7, kSlots = 8;
constexpr std::uint32_t kActorBehaviour = game::address_of::func_80072718;
constexpr std::uint32_t kGroup = 18, kMessageOptions = 240;
constexpr std::int32_t kFullHitPoints = 100;
constexpr std::int16_t kListEnd = -1;
constexpr std::int16_t kBootMode = 99;
constexpr std::uint8_t kFinalProgress = 6;
constexpr std::uint32_t kSavedFlag = 0x1000;
constexpr std::int16_t kSaveFrames = 8;
// A list that never reaches a command that stops the loop is cut here, once per call.
constexpr std::uint32_t kCommandsPerCall = 4096;

// Built anew on each call around the scene's object. Its methods are const yet write to game
// memory, where the list position lives, so the list resumes in a later frame at the word where it
// stopped.
struct Scene {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    game::SequenceObject self;

    // Reads the word at the current position and steps past it; position 3 reads the two bytes at
    // offset 6. Since each call moves the position, operands must be read in list order and
    // exactly once.
    std::int16_t next() const {
        const std::int16_t v = recomp::load_s16(
            rdram, game::kEventCommandList + 2u * static_cast<std::uint32_t>(self.position()));
        self.set_position(self.position() + 1);
        return v;
    }
    // Reads without advancing, which lets converse pass the same entry frame after frame until its
    // conversation is over.
    std::int16_t peek() const {
        return recomp::load_s16(rdram, game::kEventCommandList + 2u * static_cast<std::uint32_t>(self.position()));
    }
    // List operands are whole numbers from -32768 to 32767; the list cannot hold fractions.
    float next_float() const { return recomp::s32_to_f32(next()); }
    std::optional<game::GameObject> slot_object(std::uint32_t k) const {
        return scenes::object_of(rdram, self.slots(k), "func_80071A10");
    }
};

// The filter gets both the address and the value 100, and what it returns is stored, so the result
// need not be 100.
void give_hit_points(std::uint8_t* rdram, const game::GameObject& o) {
    o.set_hit_points(zentorik::cheats::filter_health_store(rdram, o.hit_points_address(), kFullHitPoints));
}

// The fields every actor of the scene takes from its type. The types are the scene's own (0 to 5
// and 11), and the game indexes the character type words and parameters by them as they are:
// type 11 reads the entries behind the eight characters' (as the first scene's actor of that type
// does), which lie in the game data like the others.
void dress(const Scene& s, const game::GameObject& a) {
    const std::uint32_t type = a.type();
    a.set_texture_override(type_word(s.rdram, type));
    a.set_anim_bank(params(s.rdram, type).anim_bank());
    a.set_anim_mode(2);
}

void set_up(const Scene& s) {
    std::uint8_t* rdram = s.rdram;
    RegisterContext* ctx = s.ctx;
    recomp::call<void>(rdram, ctx, func_8000B120, 2u);
    start_layout_transition(rdram, game::ScreenWindow::kTowardsB, 10);
    game::kSceneSetUpWord.store(rdram, 0);
    scenes::play(rdram).set_draw_skip(static_cast<std::uint16_t>(scenes::play(rdram).draw_skip() | 1u));
    const auto state = scenes::game_state(rdram);
    state.set_frame_clear_bits(static_cast<std::uint8_t>(state.frame_clear_bits() | 1u));

    const float small_z = game::kSequenceSmallActorZ.load(rdram);
    const Point places[6] = {{0.0f, 31.0f, -370.0f},  {-25.0f, 31.0f, -380.0f}, {-50.0f, 31.0f, -390.0f},
                             {25.0f, 31.0f, -380.0f}, {50.0f, 31.0f, -390.0f},  {-30.0f, 31.0f, small_z}};
    // The loop index serves as slot index and as object type. Actors 0 to 4 are turned by 180
    // degrees, actor 5 stands at 0.
    for (std::uint32_t k = 0; k < 6; k++) {
        const Point rotation{0.0f, k < kSmallActor ? 180.0f : 0.0f, 0.0f};
        s.self.set_slots(k, game::spawn_slot(rdram, ctx, game::kinds::kActors, k, {places[k], rotation}));
    }
    // Each pass gives full hit points to the object of the pass before it: the first to the
    // current character, so the small actor keeps the hit points it was spawned with.
    std::int32_t hit_points_of = character_slot(rdram, current_character(rdram));
    for (std::uint32_t k = 0; k < 6; k++) {
        const std::int32_t slot = s.self.slots(k);
        game::install(rdram, ctx, slot, kActorBehaviour);
        if (const auto previous = scenes::object_of(rdram, hit_points_of, "func_80071A10")) {
            give_hit_points(rdram, *previous);
        }
        // Must follow the hit points step above, or each actor would serve itself. As it stands,
        // pass 1 serves actor 0 and pass 5 serves actor 4.
        hit_points_of = slot;
        if (const auto a = s.slot_object(k)) {
            dress(s, *a);
            const game::SequenceActor words(rdram, a->address());
            words.set_unknown_0xCC(0);
            words.set_unknown_0xCD(255);
            words.set_unknown_0xCE(0);
            game::set_animation(rdram, ctx, static_cast<std::uint32_t>(slot), 0u);
        }
    }

    s.self.set_slots(kActor6, game::spawn_slot(rdram, ctx, game::kinds::kActors, game::types::kLeadSceneActor, {30.0f, 31.0f, game::kSequenceActor6Z.load(rdram)}));
    if (const auto a = s.slot_object(kActor6)) {
        game::install(rdram, ctx, s.self.slots(kActor6), kActorBehaviour);
        give_hit_points(rdram, *a);
        dress(s, *a);
        game::set_animation(rdram, ctx, static_cast<std::uint32_t>(s.self.slots(kActor6)), 0u);
    }
    s.self.set_slots(kHelper, game::spawn_slot(rdram, ctx, game::kinds::kActors, game::types::kGuide, {-30.0f, 90.0f, game::kSequenceHelperZ.load(rdram)}));
    if (const auto h = s.slot_object(kHelper)) {
        const game::SequenceHelper helper(rdram, h->address());
        // Stores the small actor's slot number, so the loop that fills the slot table has to run
        // first.
        helper.set_followed(s.self.slots(kSmallActor));
        helper.set_speed(10.0f);
        for (std::uint32_t i = 0; i < 3; i++) {
            helper.set_words(i, 0);
        }
        helper.set_countdown(8);
        helper.set_state(1);
        give_hit_points(rdram, *h);
    }
    if (const auto small = s.slot_object(kSmallActor)) {
        small->set_flags(small->flags() | game::objects::kHidden);
        game::set_scale(rdram, ctx, static_cast<std::uint32_t>(s.self.slots(kSmallActor)), 0.1f);
    }

    state.set_pre_draw_bits(static_cast<std::uint8_t>(state.pre_draw_bits() | 0x02u));
    const auto cam = scenes::camera(rdram);
    cam.set_locked(1);
    cam.set_collision(0);
    cam.set_mode(12);
    const float eye[3] = {game::kSequenceEyeX.load(rdram), 498.0f, 214.0f};
    const float target[3] = {0.0f, 50.0f, -486.0f};
    // Current and requested values start out equal, so there is no gap between them until kEye or
    // kTarget changes the requested ones alone.
    for (std::uint32_t i = 0; i < 3; i++) {
        cam.set_eye(i, eye[i]);
        cam.set_requested_eye(i, eye[i]);
        cam.set_target(i, target[i]);
        cam.set_requested_target(i, target[i]);
        cam.set_target_divisors(i, 100.0f);
        cam.set_eye_divisors(i, 100.0f);
    }
    game::set_music_volume(rdram, ctx, 20000u, 0u);
    game::play_music(rdram, ctx, 20u, 0u);
    s.self.set_state(kWaitForLayout);
}

// Gives a command word to an object of the scene (a slot index of the list beyond the eight
// slots is refused).
std::optional<game::SequenceActor> commanded(const Scene& s, std::int32_t k) {
    // The cast also catches negative indexes: -1 becomes 4294967295, which is not below 8. An
    // empty result also covers a slot whose object is gone, and the callers then simply go on with
    // the list.
    if (!table_index(static_cast<std::uint32_t>(k), kSlots, "the scene's objects", "func_80071A10")) {
        return std::nullopt;
    }
    const auto a = s.slot_object(static_cast<std::uint32_t>(k));
    if (!a) {
        return std::nullopt;
    }
    return game::SequenceActor(s.rdram, a->address());
}

// Runs the list from its position until a command that waits or ends it.
void run_commands(const Scene& s) {
    const auto cam = scenes::camera(s.rdram);
    for (std::uint32_t n = 0; n < kCommandsPerCall; n++) {
        switch (s.next()) {
            case kEnd:
                s.self.set_state(kClose);
                return;
            case kWait:
                // The position now points at the frame count, which kStartWait reads in the next
                // frame.
                s.self.set_state(kStartWait);
                return;
            case kTalk:
                s.self.set_state(kConversation);
                return;
            case kCamera: {
                // All six words are read before use: eye x, y, z, then target x, y, z, so v[4] is
                // the target's y. Writing the current values along with the requested ones makes
                // this a cut instead of a move.
                float v[6];
                for (float& f : v) f = s.next_float();
                for (std::uint32_t i = 0; i < 3; i++) {
                    cam.set_eye(i, v[i]);
                    cam.set_requested_eye(i, v[i]);
                    cam.set_target(i, v[3 + i]);
                    cam.set_requested_target(i, v[3 + i]);
                }
                break;
            }
            case kEye:
                for (std::uint32_t i = 0; i < 3; i++) cam.set_requested_eye(i, s.next_float());
                break;
            case kTarget:
                for (std::uint32_t i = 0; i < 3; i++) cam.set_requested_target(i, s.next_float());
                break;
            case kDivisors: {
                const float v = s.next_float();
                for (std::uint32_t i = 0; i < 3; i++) {
                    cam.set_target_divisors(i, v);
                    cam.set_eye_divisors(i, v);
                }
                break;
            }
            case kActorParameter: {
                // Both operands are taken before the slot is checked. With the words 7, 12, 50
                // slot 12 is refused, yet the 50 is already consumed and cannot be read as the
                // next command.
                const std::int16_t k = s.next();
                const float v = s.next_float();
                if (const auto a = commanded(s, k)) {
                    a->set_command(kActorParameter);
                    a->set_parameter(v);
                }
                break;
            }
            case kActorCommand:
                if (const auto a = commanded(s, s.next())) {
                    a->set_command(kActorCommand);
                }
                break;
            case kSmallActorCommand:
                if (const auto a = commanded(s, kSmallActor)) {
                    a->set_command(kSmallActorCommand);
                }
                break;
            // An unknown word is skipped alone; whatever follows it is read as the next command.
            default:
                break;
        }
    }
    // The state stays kCommands and the position has moved on, so the next frame continues from
    // the point of the cut.
    game::objects::report_once("func_80071A10: the scene's command list runs on without a wait or an end; cut for this frame");
}

// Handles one entry per conversation and runs each frame while it lasts. For the words 2, 14, 15,
// -1 it plays 14, pauses in kConversationGap, plays 15, then consumes the -1 and returns to the
// commands. The end mark is looked for only after an entry, so a kTalk needs at least one.
void converse(const Scene& s) {
    const auto state = scenes::game_state(s.rdram);
    state.set_frame_clear_bits(static_cast<std::uint8_t>(state.frame_clear_bits() | 1u));
    const auto entry = static_cast<std::uint32_t>(static_cast<std::int32_t>(s.peek()));
    if (game::conversation_step(s.rdram, s.ctx, kGroup, entry, kMessageOptions) != 0) {
        return;
    }
    s.next();
    if (s.peek() == kListEnd) {
        s.next();
        s.self.set_state(kCommands);
    } else {
        // The gap state counts 2 to 1, then 1 to 0, and the next entry starts in the frame after
        // that.
        s.self.set_frames(2);
        s.self.set_state(kConversationGap);
    }
}

// The flag and the final progress are stored before func_80002BB8 is called, so that call finds
// them in place.
void write_save(const Scene& s) {
    const auto play = scenes::play(s.rdram);
    play.set_progress_high(play.progress_high() | kSavedFlag);
    write_progress(s.rdram, kFinalProgress, KeptLives::as_they_are);
    recomp::call<void>(s.rdram, s.ctx, func_80002BB8);
    scene(s.rdram).set_save_countdown(kSaveFrames);
    s.self.set_state(kSaveCountdown);
}

}  // namespace command_list_scene
}  // namespace

// The command-list scene's behaviour: one state per frame; the command loop runs the list up to
// its next wait, conversation or end within one call.
void func_80071A10(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace command_list_scene;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x68);
    const std::int32_t own_slot = game::objects::slot_argument(a0);
    const auto object = game::objects::slot_object(rdram, own_slot, __func__);
    if (!object) {
        return;
    }
    const Scene s{rdram, ctx, game::SequenceObject(rdram, object->address())};
    switch (s.self.state()) {
        case kSetUp:
            set_up(s);
            break;
        case kWaitForLayout:
            if (layout_transition_over(rdram)) {
                // Later states only move the position forward, so the list starts from its first
                // word here and nowhere else.
                s.self.set_position(0);
                s.self.set_state(kCommands);
            }
            break;
        case kCommands:
            run_commands(s);
            break;
        case kConversation:
            converse(s);
            break;
        case kConversationGap:
            s.self.set_frames(s.self.frames() - 1);
            if (s.self.frames() == 0) {
                s.self.set_state(kConversation);
            }
            break;
        case kStartWait:
            s.self.set_frames(s.next());
            s.self.set_state(kWaiting);
            break;
        case kWaiting:
            // A count of 3 takes three frames here, and the list resumes in the fourth. The test
            // is for zero or less, so a count of 0 or below ends after a single frame.
            s.self.set_frames(s.self.frames() - 1);
            if (s.self.frames() <= 0) {
                s.self.set_state(kCommands);
            }
            break;
        case kClose:
            recomp::call<void>(rdram, ctx, func_8000B120, 2u);
            game::ScreenWindow(rdram, game::kScreenWindow).set_kind(game::ScreenWindow::kTowardsA);
            s.self.set_state(kWaitForClose);
            break;
        case kWaitForClose:
            if (layout_transition_over(rdram)) {
                s.self.set_state(kWriteSave);
            }
            break;
        case kWriteSave:
            write_save(s);
            break;
        case kSaveCountdown: {
            // The limit is below zero, not zero: starting from 8, the ninth frame reaches -1 and
            // moves on.
            const auto left = static_cast<std::int16_t>(scene(rdram).save_countdown() - 1);
            scene(rdram).set_save_countdown(left);
            if (left < 0) {
                recomp::call<void>(rdram, ctx, func_80002BF4);
                s.self.set_state(kFadeOut);
            }
            break;
        }
        case kFadeOut:
            // Picture and music fade over the same length of 180. The state changes at once, so
            // both are started a single time.
            start_coloured_fade(rdram, scenes::kDark, game::ScreenFade::kTowardsCovered, 180);
            game::fade_out_music(rdram, ctx, 180u, 0u);
            s.self.set_state(kLeave);
            break;
        case kLeave:
            if (fade_covered(rdram)) {
                // The game never waits for the save; once it has ended, a failed write is told.
                if (game::kSaveBusy.load(rdram) == 0) {
                    report_save_failure(rdram);
                }
                scenes::request_mode(rdram, kBootMode);
                s.self.set_state(kDone);
            }
            break;
        default:
            break;
    }
}
