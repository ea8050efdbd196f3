// The event controllers of the three scripted scenes of play (game modes 151 to 153): each stages
// its scene, plays its script of steps and conversations, then fades out and requests the next
// mode. Game-loop thread only, called by the object manager with the controller's slot.
#include <cstdint>
#include <optional>

#include "events/event_scene.hpp"
#include "objects/draw_entries.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace event_controllers {

using namespace game::events;
using game::GameObject;
namespace scenes = game::scenes;

// Each controller is a state machine that handles one state per call. It keeps its state, script
// position and conversation entry in its own object record, while the actors' slots sit in the
// shared scene state. Set-up must come first, because it fills those slots for the steps and for
// the frees at the end. A script is a row of bytes: 0 starts the fade out, 255 plays the next
// conversation, and other values index a table of step routines, called once a frame until they
// return 0. The second and third scenes run through run_scene with a SceneSetup each; the first
// has its own switch over the same helpers.
constexpr std::int32_t kWaitForMode = 0, kCheck = 110, kSetUp = 100, kFadeIn = 150, kNextStep = 200;
constexpr std::int32_t kMessage = 250, kStepRunning = 300, kFadeOut = 9999;
constexpr std::uint8_t kEndOfScript = 0, kShowMessage = 255;
constexpr std::uint32_t kActorBehaviour = game::address_of::func_8002D6BC;
constexpr std::int16_t kWalkingAnimation = 2;
constexpr std::uint32_t kSceneLayout = 2, kMessageOptions = 240;
constexpr std::uint32_t kCheckCameraFast = 5;
constexpr std::uint32_t kSceneCount = 5;

// The step byte at a script position.
std::uint8_t step_byte(std::uint8_t* rdram, std::uint32_t steps, std::int32_t position) {
    return recomp::load_u8(rdram, steps + static_cast<std::uint32_t>(position));
}

// Runs the step of a step byte; true while it is still running.
bool run_step(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t table, std::uint8_t byte, std::uint32_t a0) {
    // Table entries are 32-bit routine addresses, so byte 3 reads the word at table + 12. Bytes 0
    // and 255 never get here, because start_step_byte turns them into other states.
    const std::uint32_t step = recomp::load_u32(rdram, table + 4u * byte);
    return recomp::call_address<std::uint32_t>(rdram, ctx, step, a0) != 0;
}

// The scene character that ends the scene with a request for play (500) when the player skips.
void spawn_scene_character(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t slot_word, std::int32_t own_slot,
                           const char* function) {
    const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kSceneHelper, {});
    // The slot is stored before the object is checked, so the word is overwritten even when the
    // spawn gives no object; the rest of the work is then left out.
    recomp::store_s32(rdram, slot_word, slot);
    const auto character = scenes::object_of(rdram, slot, function);
    if (!character) {
        return;
    }
    game::install(rdram, ctx, slot, game::address_of::func_80028024);
    const game::SkipObject skip(rdram, character->address());
    skip.set_action(12);
    skip.set_next_mode(500);
    // The new bits are added to the flags already in the record; a plain store would drop those.
    skip.set_skip_flags(skip.skip_flags() | 0x1301);
    skip.set_music_a(0);
    skip.set_fade_out(60);
    skip.set_fade_length(60);
    skip.set_freed_slot(static_cast<std::uint32_t>(own_slot));
    skip.set_destination(13);
}

// What a scene does at set-up before its actors: the frame update stops, the background and the
// frame clear are set.
void begin_set_up(std::uint8_t* rdram) {
    game::kSceneSetUpWord.store(rdram, 0);
    const auto state = scenes::game_state(rdram);
    // Only the update bit is cleared, and the other callback bits keep their values. The draw-skip
    // bit set next stays on through the scene until hand_over stores 0.
    state.set_callback_bits(static_cast<std::uint8_t>(state.callback_bits() & ~game::GameState::kUpdateOn));
    scenes::play(rdram).set_draw_skip(static_cast<std::uint16_t>(scenes::play(rdram).draw_skip() | 1u));
    state.set_frame_clear_bits(static_cast<std::uint8_t>(state.frame_clear_bits() | 1u));
}

// The screen layout of a scene, its transition in and its music.
void open_layout(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t music) {
    recomp::call<void>(rdram, ctx, func_8000B120, kSceneLayout);
    const auto state = scenes::game_state(rdram);
    state.set_frame_clear_bits(static_cast<std::uint8_t>(state.frame_clear_bits() | 1u));
    // This only starts the transition, over 10 frames. The fade-in state polls
    // layout_transition_over before it lets the script begin.
    start_layout_transition(rdram, game::ScreenWindow::kTowardsB, 10);
    game::play_music(rdram, ctx, music, 0u);
}

// The hand-over to the next mode once the fade out is over.
void hand_over(std::uint8_t* rdram, RegisterContext* ctx, std::int16_t next_mode, std::uint16_t colour_set) {
    recomp::call<void>(rdram, ctx, func_8000B120, kSceneLayout);
    start_layout_transition(rdram, game::ScreenWindow::kTowardsA, 1);
    const auto state = scenes::game_state(rdram);
    state.set_requested_mode(next_mode);
    scenes::play(rdram).set_play_kind(0);
    scenes::play(rdram).set_next_stage(colour_set);
    state.set_leave_request(1);
    state.set_leave_retraces(20);
    // Stores the whole halfword, which also undoes the bit that begin_set_up set.
    scenes::play(rdram).set_draw_skip(0);
}

void fade_out_with_music(std::uint8_t* rdram, RegisterContext* ctx) {
    scenes::start_fade(rdram, game::ScreenFade::kTowardsCovered, 60);
    game::fade_out_music(rdram, ctx, 180u, 0u);
}

// What a step byte starts: a conversation, a step (with its halfword at 0) or the fade out.
std::int32_t start_step_byte(std::uint8_t* rdram, RegisterContext* ctx, std::uint8_t b) {
    if (b == kShowMessage) {
        return kMessage;
    }
    if (b != kEndOfScript) {
        // Steps take 0 as their first call. With a phase left over from the step before, such as
        // 10, a one-shot step would do no work and return 1 on every call, and the script would
        // never go on.
        scene(rdram).set_step(0);
        return kStepRunning;
    }
    // The fades are started here, on the way into the state, because the fade-out state itself
    // only polls for the covered screen.
    fade_out_with_music(rdram, ctx);
    return kFadeOut;
}

// One frame of the script's conversation (started even where the character cannot be stopped);
// true once it is over.
bool conversation_over(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t group, std::int32_t entry) {
    const auto state = scenes::game_state(rdram);
    // Set again on each frame of the conversation, not just once when it opens.
    state.set_frame_clear_bits(static_cast<std::uint8_t>(state.frame_clear_bits() | 1u));
    return game::conversation_step(rdram, ctx, group, static_cast<std::uint32_t>(entry), kMessageOptions) == 0;
}

// The two camera calls of the check modes: the camera moves and light 0 turns by the input.
void move_check_camera(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::call<void>(rdram, ctx, func_800284A4, 1.0f, kCheckCameraFast, current_character(rdram));
    recomp::call<void>(rdram, ctx, func_8002875C, 1.0f, kCheckCameraFast, game::kLightAboveHeading.address, 1u);
}

// ---- the second and third scenes: one machine with different constants

struct Actor {
    // The object type to spawn, not the character type: that one is read from the words at
    // actor_types, by the actor's place in the list.
    std::uint32_t type;
    Point at;
    float rotation_y;
};

// What differs between the second and third scenes. steps, step_table, actor_types and
// character_slot are addresses in rdram: the script bytes, the routine addresses, one type word
// per actor, and the word that receives the skip character's slot. The reset points serve only the
// check mode.
struct SceneSetup {
    std::int16_t start_mode, next_mode;
    std::uint32_t music, message_group;
    std::uint32_t steps, step_table, actor_types, character_slot;
    Point eye, target, reset_eye, reset_target;
    Actor actors[kSceneCount];
    // How many actors the hand-over frees, counted from actor 0. The second scene's 2 frees actors
    // 0 and 1, and the third scene's 5 frees them all.
    std::uint32_t freed_actors;
    bool second_scene;
};

// Built anew on every call of the controller, so the values loaded here are read from game data
// each frame, though the camera points are used only at set-up. The fields are filled by position:
// two neighbours of the same type swapped in SceneSetup would still compile and would exchange
// their values here and in third_scene.
SceneSetup second_scene(std::uint8_t* rdram) {
    const float eye_z = game::kSecondSceneEyeZ.load(rdram);
    const float target_z = game::kSecondSceneTargetZ.load(rdram);
    return {152, 153, 42, 15,
            game::kSecondSceneSteps, game::kSecondSceneStepTable, game::kSecondSceneActorTypes, game::kSecondSceneCharacter,
            {0.0f, 600.0f, eye_z}, {0.0f, 580.0f, target_z}, {0.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 0.0f},
            {{4, {0.0f, 52.0f, -16.0f}, 0.0f},
             {2, {35.0f, 1.0f, 45.0f}, -60.0f},
             {3, {-35.0f, 1.0f, 30.0f}, 60.0f},
             {1, {-15.0f, 1.0f, 200.0f}, 180.0f},
             {0, {15.0f, 1.0f, 220.0f}, 180.0f}},
            2, true};
}

SceneSetup third_scene(std::uint8_t* rdram) {
    const float x = game::kThirdSceneCameraX.load(rdram);
    const float first_x = game::kThirdSceneFirstActorX.load(rdram);
    const float reset_x = game::kThirdSceneResetX.load(rdram);
    return {153, 500, 47, 90,
            game::kThirdSceneSteps, game::kThirdSceneStepTable, game::kThirdSceneActorTypes, game::kThirdSceneCharacter,
            {x, 148.0f, 11.0f}, {x, 128.0f, -190.0f}, {reset_x, 100.0f, 100.0f}, {reset_x, 100.0f, -0.0f},
            {{0, {first_x, 100.0f, -200.0f}, 0.0f},
             {1, {1250.0f, 100.0f, -200.0f}, 0.0f},
             {2, {1190.0f, 100.0f, -200.0f}, 0.0f},
             {3, {1280.0f, 100.0f, -200.0f}, 0.0f},
             {4, {1160.0f, 100.0f, -200.0f}, 0.0f}},
            kSceneCount, false};
}

// The second scene's extra object: a dark model scaled by the scene's constant.
void spawn_extra(std::uint8_t* rdram, RegisterContext* ctx, const char* function) {
    const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kSpark, {187.0f, 40.0f, -187.0f}, game::ShadowChild::kWithout);
    // The slot is recorded even when the spawn failed, so the scene state never keeps one from an
    // earlier run.
    scene(rdram).set_extra(static_cast<std::int16_t>(slot));
    const auto extra = scenes::object_of(rdram, slot, function);
    if (!extra) {
        return;
    }
    recomp::call<std::uint32_t>(rdram, ctx, func_80024158, static_cast<std::uint32_t>(slot), 0u, 0u, 0u, 255u);
    const float scale = game::kSecondSceneExtraScale.load(rdram);
    for (std::uint32_t i = 0; i < 3; i++) {
        extra->set_scale(i, scale);
    }
}

// Spawns all five actors first and dresses them in a second loop. It ends by covering the screen
// and setting the fade-in state, so the script does not start in the same call.
void set_up_scene(std::uint8_t* rdram, RegisterContext* ctx, const SceneSetup& s, const game::SceneController& self,
                  std::int32_t own_slot, const char* function) {
    begin_set_up(rdram);
    spawn_scene_character(rdram, ctx, s.character_slot, own_slot, function);
    place_camera(rdram, s.eye, s.target);
    game::kLightAboveHeading.store(rdram, 0.0f);
    for (std::uint32_t i = 0; i < kSceneCount; i++) {
        const Actor& a = s.actors[i];
        const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kActors, a.type, {a.at, a.rotation_y}, game::ShadowChild::kWithout);
        // Stored even for a failed spawn, so that index i keeps naming the same actor for the
        // steps and for the frees.
        scene(rdram).set_actors(i, static_cast<std::int16_t>(slot));
    }
    if (!s.second_scene) {
        // Runs after all five slots are recorded and before the first type word is read. Merging
        // the two loops would move it across one or the other.
        recomp::call<void>(rdram, ctx, func_80077D24);
    }
    for (std::uint32_t i = 0; i < kSceneCount; i++) {
        const std::int32_t slot = scene(rdram).actors(i);
        const auto actor = scenes::object_of(rdram, slot, function);
        // The word comes from game data and indexes both the palette words and the player
        // parameters below, so it is checked before either is read. Actor 2's word lies at
        // actor_types + 8.
        const auto type = table_index(recomp::load_u32(rdram, s.actor_types + 4 * i), game::kTypePalettes.count(),
                                      "the character type words", function);
        if (!actor || !type) {
            // An actor with a bad type word stays in the scene, but without the texture, behaviour
            // and animation set below; the other actors are still dressed.
            continue;
        }
        actor->set_texture_override(type_word(rdram, *type));
        game::install(rdram, ctx, slot, kActorBehaviour);
        actor->set_anim_mode(kWalkingAnimation);
        actor->set_anim_bank(params(rdram, *type).anim_bank());
        game::set_animation(rdram, ctx, static_cast<std::uint32_t>(slot), 0u);
    }
    if (s.second_scene) {
        spawn_extra(rdram, ctx, function);
    }
    self.set_position(0);
    self.set_message(0);
    self.set_running(0);
    open_layout(rdram, ctx, s.music);
    // Covers the screen within one frame, so that the layout transition runs behind it. The
    // fade-in state waits for this cover before it clears the screen.
    start_coloured_fade(rdram, scenes::kDark, game::ScreenFade::kTowardsCovered, 1);
    self.set_state(kFadeIn);
    if (s.second_scene) {
        recomp::call<void>(rdram, ctx, func_8007FFB0, 0u);
    }
}

// Handles one state per call, so a state set here takes effect on the next frame. For example, one
// call sees the start mode and stores 100, the next does the set-up and stores 150, and later
// calls wait for the cover. a0 is handed on unchanged to every step routine.
void run_scene(std::uint8_t* rdram, RegisterContext* ctx, const SceneSetup& s, std::uint32_t a0, const char* function) {
    const std::int32_t own_slot = game::objects::slot_argument(a0);
    const auto object = game::objects::slot_object(rdram, own_slot, function);
    if (!object) {
        return;
    }
    const game::SceneController self(rdram, object->address());
    switch (self.state()) {
        case kWaitForMode:
            if (scenes::game_state(rdram).current_mode() == s.start_mode) {
                self.set_state(kSetUp);
            }
            break;
        case kSetUp:
            set_up_scene(rdram, ctx, s, self, own_slot, function);
            break;
        case kFadeIn:
            // Both must be over: the cover takes 1 frame but the layout transition 10. Testing the
            // fade alone would clear the screen while the layout is still moving.
            if (fade_covered(rdram) && layout_transition_over(rdram)) {
                scenes::start_fade(rdram, game::ScreenFade::kTowardsClear, 60);
                self.set_state(kNextStep);
            }
            break;
        case kNextStep: {
            // The third scene's check mode: the second controller's action 14.
            if (!s.second_scene && scenes::hold_counter(rdram, 1, 14) != 0) {
                self.set_state(kCheck);
                break;
            }
            // With the bytes 255, 3, 0 the first pass opens a conversation and moves to position
            // 1. The second starts step 3, keeps 1 as the running position and moves to 2. The
            // third reads 0, starts the fade out and stays at 2.
            const std::int32_t next = start_step_byte(rdram, ctx, step_byte(rdram, s.steps, self.position()));
            if (next == kStepRunning) {
                // The position moves on below while the step still has to run, so the place of its
                // byte is kept separately for the running state.
                self.set_running(self.position());
            }
            // The end byte is not passed, so the position never moves beyond the script.
            if (next != kFadeOut) {
                self.set_position(self.position() + 1);
            }
            self.set_state(next);
            break;
        }
        case kMessage:
            if (conversation_over(rdram, ctx, s.message_group, self.message())) {
                self.set_state(kNextStep);
                // Conversations are played in order from entry 0, one for each 255 in the script.
                self.set_message(self.message() + 1);
            }
            break;
        case kStepRunning:
            if (!run_step(rdram, ctx, s.step_table, step_byte(rdram, s.steps, self.running()), a0)) {
                self.set_state(kNextStep);
            }
            break;
        case kFadeOut:
            // The actors must stay until the screen is covered, or they would vanish in plain view
            // during the fade.
            if (!fade_covered(rdram)) {
                break;
            }
            for (std::uint32_t i = 0; i < s.freed_actors; i++) {
                free_slot(rdram, ctx, scene(rdram).actors(i));
            }
            game::stop_music(rdram, ctx, 0u);
            hand_over(rdram, ctx, s.next_mode, 13);
            break;
        case kCheck:
            move_check_camera(rdram, ctx);
            if (scenes::pressed(rdram, current_character(rdram), 5)) {
                place_camera(rdram, s.reset_eye, s.reset_target);
            }
            break;
        default:
            break;
    }
}

// ---- the first scene

constexpr std::int32_t kTriggerSpawn = 5, kTriggerWait = 10, kTriggerTalk = 15, kTriggerAway = 20, kEnding = 50;
constexpr std::uint32_t kFirstSceneGroup = 18;
constexpr std::int16_t kFirstSceneMode = 151, kSecondSceneMode = 152, kCommandListMode = 200;
constexpr std::uint16_t kCommandListFlag = 0x4000;

// The character is looked up on each call, so the distance follows a change of the controlled
// character.
float trigger_distance(std::uint8_t* rdram, RegisterContext* ctx, const game::FirstSceneController& self) {
    const std::int32_t character = character_slot(rdram, current_character(rdram));
    return game::distance_between(rdram, ctx, static_cast<std::uint32_t>(self.trigger()) & 0xFFFF,
                                  static_cast<std::uint32_t>(character));
}

// The actors' places go through the placement record in rdram instead of straight into the spawns,
// because the check mode later edits the angles in that same record.
void set_up_first_scene(std::uint8_t* rdram, RegisterContext* ctx, const game::FirstSceneController& self,
                        std::int32_t own_slot) {
    begin_set_up(rdram);
    spawn_scene_character(rdram, ctx, game::kFirstSceneCharacter, own_slot, "func_8006E400");
    place_camera(rdram, {280.0f, 80.0f, -450.0f}, {-220.0f, 40.0f, -450.0f});
    const game::EventPlacement place(rdram, game::kFirstScenePlacement);
    place.set_x(0, 0.0f);
    place.set_x(1, 0.0f);
    place.set_y(0, 30.0f);
    place.set_y(1, 31.0f);
    place.set_z(0, -500.0f);
    place.set_z(1, -300.0f);
    place.set_rotation_x(0, 0.0f);
    place.set_rotation_y(0, 0.0f);
    place.set_rotation_z(0, 0.0f);
    const std::int32_t first = game::spawn_slot(rdram, ctx, game::kinds::kActors, game::types::kLeadSceneActor, {place.x(0), place.y(0), place.z(0)});
    scene(rdram).set_actors(0, static_cast<std::int16_t>(first));
    const std::int32_t second =
        game::spawn_slot(rdram, ctx, game::kinds::kActors, game::types::kSmallSceneActor, {{place.x(1), place.y(1), place.z(1)}, 180.0f});
    scene(rdram).set_actors(1, static_cast<std::int16_t>(second));
    game::install(rdram, ctx, first, 0);
    game::install(rdram, ctx, second, 0);
    if (const auto a = scenes::object_of(rdram, first, "func_8006E400")) {
        a->set_anim_mode(kWalkingAnimation);
        a->set_anim_bank(55);
        a->set_texture_override(type_word(rdram, a->type()));
    }
    if (const auto a = scenes::object_of(rdram, second, "func_8006E400")) {
        constexpr std::uint32_t kModel = 5;  // the second actor wears the textures of character type 5
        const game::AnimatedPart textures = game::AnimatedPart::element(rdram, game::kAnimatedParts, kModel);
        a->set_texture_override(type_word(rdram, kModel));
        // Replaces the tiles of one draw entry only, the one that the animated part names; without
        // that entry the actor keeps its own textures there and the rest of the set-up goes on.
        if (const auto e = game::objects::object_entry(rdram, *a, textures.part())) {
            e->set_tile_list(textures.frame_data());
            e->set_tile_images(textures.frames());
        }
        a->set_anim_mode(kWalkingAnimation);
        a->set_anim_bank(params(rdram, kModel).anim_bank());
        recomp::call<void>(rdram, ctx, func_80074D74, a->address(),
                           static_cast<std::int32_t>(params(rdram, kModel).keyframe()));
        game::set_animation(rdram, ctx, static_cast<std::uint32_t>(second), 2u);
    }
    self.set_position(0);
    // Starts at 1 because entry 0 of the same conversation group belongs to the trigger, which
    // plays it outside mode 151.
    self.set_message(1);
    self.set_presses(0);
    open_layout(rdram, ctx, 53);
    self.set_state(kFadeIn);
}

// The placement check mode: the edited actor turns by the input, the camera moves, the third
// controller steps the animations.
void check_placement(std::uint8_t* rdram, RegisterContext* ctx, const game::FirstSceneController& self) {
    const game::EventPlacement place(rdram, game::kFirstScenePlacement);
    // Keeps the index to 0 or 1, the two actors this scene has, whatever the edited-actor field
    // holds.
    const std::uint32_t i = static_cast<std::uint32_t>(self.edited_actor()) & 1u;
    // The routine receives the addresses of the three angles and so works on the placement record
    // itself. The actor gets its angles by the copy further down, which must follow this call to
    // show the turn in the same frame.
    recomp::call<void>(rdram, ctx, func_80028874, game::kPlacementCheckSpeed.load(rdram), 10u,
                       place.rotation_x_address(i), place.rotation_y_address(i), place.rotation_z_address(i), 1u);
    move_check_camera(rdram, ctx);
    if (const auto a = scenes::object_of(rdram, scene(rdram).actors(i), "func_8006E400")) {
        a->set_rotation(0, place.rotation_x(i));
        a->set_rotation(1, place.rotation_y(i));
        a->set_rotation(2, place.rotation_z(i));
    }
    if (scenes::pressed(rdram, 2, 4)) {
        // In this mode the script position serves as an animation counter. It wraps at 17:
        // position 16 plays animation 16, and position 17 plays animation 0.
        self.set_position(self.position() + 1);
        animate(rdram, ctx, scene(rdram).actors(1), static_cast<std::uint32_t>(self.position() % 17));
    } else if (scenes::pressed(rdram, 2, 5)) {
        self.set_presses(self.presses() + 1);
        animate(rdram, ctx, scene(rdram).actors(0), 0);
    }
    if (scenes::pressed(rdram, current_character(rdram), 12)) {
        self.set_state(kFadeOut);
    }
}

}  // namespace event_controllers
}  // namespace

// The second scene's controller: plays in mode 152 and requests mode 153.
void func_8006CEB8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace event_controllers;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x48);
    run_scene(rdram, ctx, second_scene(rdram), a0, __func__);
}

// The third scene's controller: plays in mode 153 and requests play (mode 500).
void func_800701F0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace event_controllers;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x48);
    run_scene(rdram, ctx, third_scene(rdram), a0, __func__);
}

// The first scene's controller: plays in mode 151 and requests mode 152; in any other mode it
// opens a conversation when the character comes near its trigger. A progress flag hands it over
// to the command-list scene.
void func_8006E400(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace event_controllers;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x50);
    const std::int32_t own_slot = game::objects::slot_argument(a0);
    const auto object = game::objects::slot_object(rdram, own_slot, __func__);
    if (!object) {
        return;
    }
    const auto state = scenes::game_state(rdram);
    // Tested before the state on every call, so the hand-over can interrupt any state. Either sign
    // is enough: the bit in saved value 0, or mode 200 already requested.
    if ((scenes::play(rdram).saved_values(0) & kCommandListFlag) != 0 || state.requested_mode() == kCommandListMode) {
        state.set_requested_mode(kCommandListMode);
        // Puts the other routine in this controller's own slot, so the object lives on under new
        // code; returning at once keeps the state below from running as well.
        game::install(rdram, ctx, own_slot, game::address_of::func_80071A10);
        return;
    }
    const game::FirstSceneController self(rdram, object->address());
    switch (self.state()) {
        case kWaitForMode:
            // The choice is made once. Unlike run_scene, which goes on waiting for its mode, this
            // controller leaves the state on its first call, and the trigger states never come
            // back to look at the mode again.
            self.set_state(state.current_mode() == kFirstSceneMode ? kSetUp : kTriggerSpawn);
            break;
        case kTriggerSpawn: {
            const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, game::types::kTumbler, {150.0f, 60.0f, -410.0f});
            self.set_trigger(slot);
            game::install(rdram, ctx, slot, game::address_of::func_80030ADC);
            self.set_state(kTriggerWait);
            break;
        }
        case kTriggerWait:
            // The two distances differ on purpose of the loop: the talk opens below 50 and is
            // armed again only beyond 100. A character who ends the talk at 45 and steps back to
            // 70 does not reopen it.
            if (trigger_distance(rdram, ctx, self) < 50.0f) {
                self.set_state(kTriggerTalk);
            }
            break;
        case kTriggerTalk:
            if (game::conversation_step(rdram, ctx, kFirstSceneGroup, 0u, 1u) == 0) {
                self.set_state(kTriggerAway);
            }
            break;
        case kTriggerAway:
            if (trigger_distance(rdram, ctx, self) > 100.0f) {
                self.set_state(kTriggerWait);
            }
            break;
        case kEnding:
            if (fade_covered(rdram)) {
                self.set_state(kFadeOut);
            }
            break;
        case kSetUp:
            set_up_first_scene(rdram, ctx, self, own_slot);
            break;
        case kFadeIn:
            // This scene's set-up starts no covering fade, so only the layout transition is waited
            // for; waiting for a cover as run_scene does could hold the scene here.
            if (layout_transition_over(rdram)) {
                self.set_state(kNextStep);
            }
            break;
        case kNextStep: {
            const std::int32_t next = start_step_byte(rdram, ctx, step_byte(rdram, game::kFirstSceneSteps, self.position()));
            // Only a conversation moves the position here. A step still needs its byte, because
            // the running state reads it at the same position, and moves on when it finishes.
            if (next == kMessage) {
                self.set_position(self.position() + 1);
            }
            self.set_state(next);
            break;
        }
        case kMessage:
            if (conversation_over(rdram, ctx, kFirstSceneGroup, self.message())) {
                self.set_state(kNextStep);
                self.set_message(self.message() + 1);
            }
            break;
        case kStepRunning:
            if (!run_step(rdram, ctx, game::kFirstSceneStepTable,
                          step_byte(rdram, game::kFirstSceneSteps, self.position()), a0)) {
                self.set_state(kNextStep);
                // Must wait for the step's end: moving earlier would make the next frame call the
                // routine of the following byte in the middle of this step.
                self.set_position(self.position() + 1);
            }
            break;
        case kCheck:
            check_placement(rdram, ctx, self);
            break;
        case kFadeOut:
            if (!fade_covered(rdram)) {
                break;
            }
            free_slot(rdram, ctx, scene(rdram).actors(0));
            free_slot(rdram, ctx, scene(rdram).actors(1));
            hand_over(rdram, ctx, kSecondSceneMode, 15);
            // Comes last, because self is a view of the record in this slot and nothing may use it
            // after the free.
            free_slot(rdram, ctx, own_slot);
            break;
        default:
            break;
    }
}
