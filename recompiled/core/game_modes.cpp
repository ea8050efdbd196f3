// The mode dispatcher and the six mode inits. The game-loop thread calls the dispatcher each time
// a mode has ended; the dispatcher enters the requested mode and runs its init, which loads the
// mode's data, installs its callbacks and resets the game state and the shared services (message
// window, image pools, screen fade, camera).
#include "port_hooks/cheat_hooks.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/character_input.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

using game::GameLoopContext;
using game::GameState;
using game::PlayState;
using game::ScreenFade;

namespace {

// A stretch of the ROM that an init loads, and where to.
struct RomStretch {
    // rom_end is exclusive, since load takes the size as rom_end minus rom_start. kSceneData, for
    // example, covers 0x216F30 - 0x214A30 = 0x2500 bytes.
    std::uint32_t rom_start, rom_end, destination;
};
constexpr RomStretch kGameData1{0x126480, 0x16A070, game::kGameData1};
constexpr RomStretch kGameData2{0x16A070, 0x197F80, game::kGameData2};
constexpr RomStretch kGameData3{0x197F80, 0x214A30, game::kGameData3};
// Shares its destination with kMenuModeData, so loading one overwrites the other from that address
// on. Each init must load the stretch its own mode needs and cannot count on what an earlier mode
// left there.
constexpr RomStretch kSceneModeData{0x3CD4B0, 0x3D9B40, game::kModeData};
constexpr RomStretch kSceneData{0x214A30, 0x216F30, game::kSceneData};
constexpr RomStretch kSceneExtraData{0x3C0550, 0x3CD4B0, game::kSceneExtraData};
constexpr RomStretch kMenuModeData{0x3D9B40, 0x3DF820, game::kModeData};

// No stretch in this table has this size. scene_bookkeeping only stores it in kRomLoadSize and
// loads nothing with it.
constexpr std::uint32_t kSceneLoadSize = 0x18000;
constexpr std::uint16_t kClearColourZero = 0x0001;
constexpr std::int32_t kFogMin = 975, kFogMax = 1000;
constexpr std::int32_t kFogColour[4] = {142, 205, 240, 255};
constexpr std::uint32_t kHeldAction = 12;
constexpr std::int32_t kHeldActionStart = 10;
constexpr std::uint32_t kPoolCapacity = 88;
constexpr std::uint8_t kFadeKind = ScreenFade::kDark;
constexpr std::uint16_t kFadeColourDark = 0x0001, kFadeColourWhite = 0xFFFF;
constexpr std::uint8_t kPlayPreDrawBits = 7;
constexpr std::uint16_t kEndingStage = 13;

// Records the size and destination in the game's own globals before the call, then passes the same
// values as arguments. The globals therefore describe the latest load until something else writes
// them.
void load(std::uint8_t* rdram, RegisterContext* ctx, const RomStretch& stretch) {
    const std::uint32_t size = stretch.rom_end - stretch.rom_start;
    game::kRomLoadSize.store(rdram, size);
    game::kRomLoadDestination.store(rdram, stretch.destination);
    recomp::call(rdram, ctx, func_800111F0, stretch.rom_start, stretch.destination, size);
}

// The three stretches of game data every mode but the save message loads first.
void load_game_data(std::uint8_t* rdram, RegisterContext* ctx) {
    // The three stretches follow each other in ROM without a gap, from 0x126480 to 0x214A30, but
    // each has its own destination, so they stay three separate loads.
    load(rdram, ctx, kGameData1);
    load(rdram, ctx, kGameData2);
    load(rdram, ctx, kGameData3);
}

// Must run after the last load of an init, because load writes kRomLoadSize too. In the play init
// the word goes from 0x2500, left by kSceneData, to 0x18000.
void scene_bookkeeping(std::uint8_t* rdram) {
    game::kRomLoadSize.store(rdram, kSceneLoadSize);
    game::kSceneSegmentBase.store(rdram, game::kSceneSegment);
}

// The callbacks and flags every init sets in the game-loop record.
void install_callbacks(std::uint8_t* rdram, const GameLoopContext& glc, std::uint32_t update, std::uint32_t pre_draw,
                       std::uint32_t leave, std::uint8_t draw_kind) {
    // The update and pre-draw values are stored as given, and some inits pass 0 instead of a
    // callback address. Build and submit are the same two routines for every mode set up here.
    glc.set_update(update);
    glc.set_pre_draw(pre_draw);
    glc.set_build(GameLoopContext::kFrameBuild);
    glc.set_submit(GameLoopContext::kTaskSubmit);
    glc.set_leave(leave);
    glc.set_unknown_0x6C(0);
    glc.set_unknown_0x70(0);
    // The zero passes through the cheat filter together with the address it is meant for, and the
    // filter's result is what gets stored. Hit points are therefore not certain to be 0 after an
    // init.
    const std::int32_t hit_points = zentorik::cheats::filter_health_store(rdram, glc.hit_points_address(), 0);
    glc.set_hit_points(static_cast<std::uint32_t>(hit_points));
    glc.set_running(1);
    glc.set_unknown_0x01(0);
    glc.set_in_flight(0);
    // The graphics-task submit picks its GfxFrame by this index, so a new mode begins with frame
    // 0.
    glc.set_frame_index(0);
    glc.set_unknown_0x04(0);
    glc.set_draw_enabled(1);
    glc.set_draw_kind(draw_kind);
    glc.set_phase(0);
}

// Leaves the requested mode, the current mode and the mode step alone. The inits still read the
// current mode after this call, and those that need step 0 set it themselves.
void reset_game_state(const GameState& state, std::uint8_t pre_draw_bits, std::uint8_t callback_bits,
                      std::uint8_t clear_bits) {
    state.set_leave_request(0);
    state.set_frame_phase(0);
    state.set_retrace_counter(0);
    state.set_leave_retraces(0);
    state.set_unknown_0x18(0);
    state.set_pre_draw_bits(pre_draw_bits);
    state.set_callback_bits(callback_bits);
    state.set_frame_clear_bits(clear_bits);
}

void reset_fog(std::uint8_t* rdram) {
    const game::FrameFog fog(rdram, game::kFrameFog);
    fog.set_clear_colour(kClearColourZero);
    fog.set_fog_min(kFogMin);
    fog.set_fog_max(kFogMax);
    // The loop bound comes from the record while the values come from kFogColour, so the array
    // must hold at least kFogColourCount entries.
    for (std::uint32_t i = 0; i < game::FrameFog::kFogColourCount; i++) {
        fog.set_fog_colour(i, kFogColour[i]);
    }
}

// Character 0's hold counter of the held action starts as if held for a while.
void reset_held_action(std::uint8_t* rdram) {
    // Without an input record for character 0 the counter is left as it is and the init carries
    // on.
    if (const auto input = game::character_input(rdram, 0)) {
        input->set_hold(kHeldAction, kHeldActionStart);
    }
}

void first_stage(std::uint8_t* rdram, bool background_off) {
    const PlayState play(rdram, game::kPlayState);
    play.set_stage(1);
    // Adds the background bit and keeps the other skip bits. With background_off false nothing is
    // cleared, so a bit set by an earlier mode stays set.
    if (background_off) {
        play.set_draw_skip(play.draw_skip() | PlayState::kSkipBackground);
    }
}

// aspect is the address of a float in game memory, not the ratio itself. It is read when the init
// runs, and each kind of mode passes its own address.
void place_camera(std::uint8_t* rdram, std::uint32_t aspect) {
    const game::CameraProjection projection(rdram, game::kCameraProjection);
    projection.set_field_of_view(30.0f);
    projection.set_aspect(recomp::load_f32(rdram, aspect));
    projection.set_near(32.0f);
    projection.set_far(2000.0f);
    projection.set_scale(1.0f);
    const game::CameraState camera(rdram, game::kCameraState);
    for (std::uint32_t i = 0; i < 3; i++) {
        camera.set_target(i, 0.0f);
    }
    // The eye is derived from the target read back from the record, so the target has to be
    // written first. With the target at (0, 0, 0) the eye lands at (0, 5, -150), slightly raised
    // and 150 units back along z, with y as the up axis.
    camera.set_eye(0, camera.target(0));
    camera.set_eye(1, camera.target(1) + 5.0f);
    camera.set_eye(2, camera.target(2) - 150.0f);
    camera.set_up(0, 0.0f);
    camera.set_up(1, 1.0f);
    camera.set_up(2, 0.0f);
}

void spawn_scene_object(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t type) {
    recomp::call(rdram, ctx, func_8001CC70);
    game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, type, {0.0f, 0.0f, 0.0f});
}

void stop_sound(std::uint8_t* rdram, RegisterContext* ctx, bool music) {
    // Only the music is optional: the menu passes false, which skips stop_music, while stop_sound
    // runs for every caller.
    if (music) {
        game::stop_music(rdram, ctx, 0u);
    }
    game::stop_sound(rdram, ctx, 0u);
}

// The message-window reset with the init's layout words, then its display bytes.
struct MessageLayout {
    // The fields are named after where the arguments go in the MIPS calling convention: the three
    // addresses take a0 to a2, this struct supplies a3, and the rest lie on the stack from offset
    // 0x10 to 0x20. The order of the fields matters because the layouts are written as positional
    // lists.
    std::uint32_t a3, s10, s14, s18, s1c, s20;
};
void reset_message_window(std::uint8_t* rdram, RegisterContext* ctx, const MessageLayout& l) {
    recomp::call(rdram, ctx, func_80012C24, game::kMessageWindow.address, game::kMessageWindowTable08.address,
                 game::kMessageWindowTable0C.address, l.a3, l.s10, l.s14, l.s18, l.s1c, l.s20);
}
// Used after reset_message_window. The four values are all bytes, so swapping two of them still
// compiles; the order is blit mode, glyph, frames, period.
void set_message_bytes(std::uint8_t* rdram, std::uint8_t blit_mode, std::uint8_t marker_glyph,
                       std::uint8_t marker_frames, std::uint8_t marker_period) {
    const game::MessageWindow window(rdram, game::kMessageWindow);
    window.set_blit_mode(blit_mode);
    window.set_marker_glyph(marker_glyph);
    window.set_marker_frames(marker_frames);
    window.set_marker_period(marker_period);
}
constexpr MessageLayout kSceneMessages{75, 183, 0, 2, 2, 8};

// Sets up one pool per call, both with the same capacity of 88. The menu and play inits call it
// twice, once for each pool, while the scene modes use only the kImagePool one.
void set_up_pool(std::uint8_t* rdram, RegisterContext* ctx, bool scene_pool) {
    if (scene_pool) {
        game::init_pool(rdram, ctx, game::kSceneImagePool.address, game::kSceneImagePoolElements.address,
                        game::kSceneImagePoolHandles.address, kPoolCapacity);
    } else {
        game::init_pool(rdram, ctx, game::kImagePool.address, game::kImagePoolElements.address,
                        game::kImagePoolHandles.address, kPoolCapacity);
    }
}

void set_up_fade(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::call(rdram, ctx, func_80013F00, game::kScreenFade.address, game::kFadeOverlayDisplayList.address,
                 game::kFadeOverlayColourBlock.address);
}

// The init of a scene mode with a scene object (modes 99-140, 100 and 999).
struct SceneMode {
    // Filled from positional lists in the three scene inits, so a new or moved field means
    // changing all three. An update of 0 is stored as it is.
    std::uint32_t update;
    std::uint8_t draw_kind, callback_bits;
    bool bookkeeping_and_fog;
    bool background_off;
    std::uint32_t aspect;
    std::uint32_t object_type;
    bool clear_step;
};

// Expects the caller to have finished its ROM loads, because the bookkeeping below overwrites the
// size the last load recorded and the scene object is spawned here.
void init_scene_mode(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t glc_addr, const SceneMode& mode) {
    const GameLoopContext glc(rdram, glc_addr);
    const GameState state(rdram, game::kGameState);
    if (mode.bookkeeping_and_fog) {
        scene_bookkeeping(rdram);
    }
    // In the scene, menu and play inits the lowest bit of the callback bits goes with the update
    // callback: 0x71 and 0x61 come with an update routine, 0x70 with an update of 0. Change the
    // two together.
    install_callbacks(rdram, glc, mode.update, GameLoopContext::kObjectDisplayBuild, GameLoopContext::kEmptyLeave,
                      mode.draw_kind);
    reset_game_state(state, 0, mode.callback_bits, GameState::kClearWhole | GameState::kClearWindow);
    if (mode.bookkeeping_and_fog) {
        reset_fog(rdram);
    }
    reset_held_action(rdram);
    first_stage(rdram, mode.background_off);
    place_camera(rdram, mode.aspect);
    spawn_scene_object(rdram, ctx, mode.object_type);
    stop_sound(rdram, ctx, true);
    reset_message_window(rdram, ctx, kSceneMessages);
    set_message_bytes(rdram, 1, 11, 4, 5);
    set_up_pool(rdram, ctx, false);
    set_up_fade(rdram, ctx);
    // Colour and kind are written after the fade's set-up call. Unlike the play init, this one
    // requests no fade start.
    const ScreenFade fade(rdram, game::kScreenFade);
    fade.set_colour(kFadeColourDark);
    fade.set_kind(kFadeKind);
    // Only the button-wait mode asks for this. The other scene modes keep the mode step they were
    // entered with.
    if (mode.clear_step) {
        state.set_mode_step(0);
    }
}

// The play init's fade colour for the stage it enters.
std::uint16_t stage_fade_colour(std::uint8_t stage, std::int16_t mode) {
    // Stages 1 to 12 fall into three groups of four with one colour each, so stage 4 gives 0x07C1
    // and stage 5 gives 0x003F. The mode plays no part until stages 15 and 16.
    if (stage >= 1 && stage <= 4) {
        return 0x07C1;
    }
    if (stage >= 5 && stage <= 8) {
        return 0x003F;
    }
    if (stage >= 9 && stage <= 12) {
        return 0xF801;
    }
    // Stages 15 and 16 are dark in one mode each, 152 for stage 15 and 151 for stage 16, and white
    // in the others. Stages outside every case, such as 0, 13 and 14, end at the white default.
    if (stage == 15) {
        return mode == 152 ? kFadeColourDark : kFadeColourWhite;
    }
    if (stage == 16) {
        return mode == 151 ? kFadeColourDark : kFadeColourWhite;
    }
    return kFadeColourWhite;
}

}  // namespace

// Mode dispatcher: a0 game-loop record; makes the requested mode current and runs its init (none
// for a mode without one).
void func_8000D9B0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [glc_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    const GameState state(rdram, game::kGameState);
    // Has to come before the init is called, because inits read the current mode back: the scene
    // init to decide on the extra data, the play init to choose its fade colour.
    state.set_current_mode(state.requested_mode());
    switch (state.current_mode()) {
    case 99:
    case 110:
    case 120:
    case 130:
    case 140:
        recomp::call(rdram, ctx, func_8000E320, glc_addr);
        break;
    case GameState::kModeButtonWait:
        recomp::call(rdram, ctx, func_8000DF50, glc_addr);
        break;
    case 151:
    case 152:
    case 153:
    case 200:
    case 500:
        recomp::call(rdram, ctx, func_8000DAD0, glc_addr);
        break;
    case GameState::kModeMenu:
        recomp::call(rdram, ctx, func_8000E72C, glc_addr);
        break;
    case GameState::kModeEnding:
        recomp::call(rdram, ctx, func_8000E9E8, glc_addr);
        break;
    case GameState::kSaveMessageMode:
        recomp::call(rdram, ctx, func_8000ED00, glc_addr);
        break;
    // Nothing but the current mode changes here, so the game-loop record keeps the callbacks and
    // flags it had before.
    default:  // 501, 502 and every other mode have no init
        break;
    }
}

// Scene init (modes 99, 110, 120, 130, 140): a scene object of type 484 drives the scene, drawn
// with fog.
void func_8000E320(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [glc_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    load_game_data(rdram, ctx);
    load(rdram, ctx, kSceneModeData);
    const std::int16_t mode = GameState(rdram, game::kGameState).current_mode();
    // The other modes of this init skip the extra stretch of 0xCF60 bytes, so whatever was at
    // kSceneExtraData stays there for them.
    if (mode == 140 || mode == GameState::kBootMode) {
        load(rdram, ctx, kSceneExtraData);
    }
    load(rdram, ctx, kSceneData);
    init_scene_mode(rdram, ctx, glc_addr, {0, GameLoopContext::kDrawFogScene, 0x70, true, true, game::kAspectScene, 484, false});
}

// Button-wait scene init (mode 100): its update callback waits for the button; type-481 scene
// object, drawn with fog.
void func_8000DF50(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [glc_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    load_game_data(rdram, ctx);
    load(rdram, ctx, kSceneModeData);
    load(rdram, ctx, kSceneData);
    init_scene_mode(rdram, ctx, glc_addr,
                    {GameLoopContext::kButtonWaitUpdate, GameLoopContext::kDrawFogScene, 0x71, true, true,
                     game::kAspectButtonWait, 481, true});
}

// Ending scene init (mode 999): type-485 scene object, drawn without fog.
void func_8000E9E8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [glc_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    load_game_data(rdram, ctx);
    load(rdram, ctx, kSceneData);
    // With both flags false, kRomLoadSize keeps the 0x2500 of the scene data load, and the fog
    // values and the background skip bit stay as the previous mode left them.
    init_scene_mode(rdram, ctx, glc_addr,
                    {0, GameLoopContext::kDrawScene, 0x70, false, false, game::kAspectEnding, 485, false});
}

// Menu init (mode 300): the menu state machine as update callback, images only, both image pools.
void func_8000E72C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [glc_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    const GameLoopContext glc(rdram, glc_addr);
    const GameState state(rdram, game::kGameState);
    load_game_data(rdram, ctx);
    load(rdram, ctx, kMenuModeData);
    // The menu has no pre-draw callback and passes 0. It also spawns no scene object and leaves
    // the stage, fog and screen fade untouched.
    install_callbacks(rdram, glc, GameLoopContext::kMenuUpdate, 0, GameLoopContext::kEmptyLeave,
                      GameLoopContext::kDrawImages);
    reset_game_state(state, 0, 0x61, GameState::kClearWhole);
    reset_held_action(rdram);
    place_camera(rdram, game::kAspectMenu);
    stop_sound(rdram, ctx, false);
    reset_message_window(rdram, ctx, {30, 183, 0, 2, 2, 0});
    // Only the blit mode is set here; the marker bytes stay as the window reset leaves them.
    game::MessageWindow(rdram, game::kMessageWindow).set_blit_mode(1);
    set_up_pool(rdram, ctx, false);
    set_up_pool(rdram, ctx, true);
    state.set_mode_step(0);
    state.set_mode_step(0);
}

// Play init (modes 151-153, 200, 500): loads the stage and starts the opening window and fade.
void func_8000DAD0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [glc_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    recomp::store_u32(rdram, frame.home(0), glc_addr);
    const GameLoopContext glc(rdram, glc_addr);
    const GameState state(rdram, game::kGameState);
    const PlayState play(rdram, game::kPlayState);
    load_game_data(rdram, ctx);
    load(rdram, ctx, kSceneData);
    scene_bookkeeping(rdram);
    install_callbacks(rdram, glc, GameLoopContext::kPlayUpdate, GameLoopContext::kPlayPreDraw,
                      GameLoopContext::kEmptyLeave, GameLoopContext::kDrawStage);
    reset_game_state(state, kPlayPreDrawBits, 0x71, 0);
    game::FrameFog(rdram, game::kFrameFog).set_clear_colour(kClearColourZero);

    const std::uint8_t kind = play.play_kind();
    // Play kinds 2, 4 and 5 go to stage 13 whatever next_stage holds. Otherwise the low byte of
    // next_stage is used, so 0x0103 would give stage 3. The stage must be set before the fade
    // colour is chosen, which reads it back.
    play.set_stage(kind == 2 || kind == 4 || kind == 5 ? kEndingStage : recomp::low_byte(play.next_stage()));
    recomp::call(rdram, ctx, level_8000C930, 0u);

    state.set_mode_step(0);
    const bool scaled = (play.options() & PlayState::kScaledRecords) != 0;
    // The stored scale is read only when the option bit is set; otherwise the call gets a neutral
    // 1.0.
    recomp::call(rdram, ctx, func_80077D90, scaled ? game::kPlayRecordScale.load(rdram) : 1.0f);

    // The last layout word, a constant in the other inits, comes from the play state's reveal
    // speed here.
    reset_message_window(rdram, ctx, {75, 183, 0, 2, 2, std::uint32_t{play.reveal_speed()}});
    const game::MessageWindow window(rdram, game::kMessageWindow);
    window.set_blit_mode(1);
    window.set_marker_period(5);
    window.set_marker_frames(4);
    window.set_marker_glyph(11);

    set_up_pool(rdram, ctx, false);
    set_up_pool(rdram, ctx, true);
    set_up_fade(rdram, ctx);
    const ScreenFade fade(rdram, game::kScreenFade);
    fade.set_kind(kFadeKind);
    // Uses the stage and mode stored earlier: stage 3 gives 0x07C1, while play kind 4 has forced
    // stage 13 and so gives white.
    fade.set_colour(stage_fade_colour(play.stage(), state.current_mode()));

    recomp::call(rdram, ctx, func_8000B120, 3u);
    const game::ScreenWindow screen(rdram, game::kScreenWindow);
    screen.set_kind(game::ScreenWindow::kTowardsA);
    screen.set_duration(10);
    fade.set_duration(60);
    fade.set_direction(ScreenFade::kTowardsClear);
    // The start request comes last, once the kind, colour, duration and direction it refers to are
    // all in place.
    fade.set_state(ScreenFade::kStartRequested);
}

// Save-message init (mode 2000): no update, the message that fits the EEPROM found at boot, and
// its sound.
void func_8000ED00(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [glc_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    const GameLoopContext glc(rdram, glc_addr);
    // This init loads nothing from ROM. Its update, pre-draw and leave slots all get the empty
    // callback rather than 0, and only the build and submit bits are switched on below.
    install_callbacks(rdram, glc, GameLoopContext::kEmptyCallback, GameLoopContext::kEmptyCallback,
                      GameLoopContext::kEmptyCallback, 0);
    reset_game_state(GameState(rdram, game::kGameState), 0, GameState::kBuildOn | GameState::kSubmitOn,
                     GameState::kClearWhole);
    stop_sound(rdram, ctx, true);
    reset_message_window(rdram, ctx, {43, 96, 1, 4, 1, 0});
    const game::MessageWindow window(rdram, game::kMessageWindow);
    window.set_marker_glyph(0);
    window.set_marker_frames(0);
    window.set_marker_period(0);
    window.set_state(2);
    // Any non-zero kEepromPresent selects the text for a present EEPROM. The text and state are
    // written after the window reset, as are the zeroed marker bytes.
    window.set_text(game::kEepromPresent.load(rdram) != 0 ? game::kSaveMessageWithEeprom
                                                                      : game::kSaveMessageWithoutEeprom);
    // Puts the fade in its idle state directly, without the set-up call that the scene and play
    // inits make.
    game::ScreenFade(rdram, game::kScreenFade).set_state(ScreenFade::kIdle);
    // Comes after stop_sound above; in the opposite order the stop would follow the start of this
    // sound.
    game::play_sound(rdram, ctx, 55u, 0u);
}
