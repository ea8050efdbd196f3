// The in-play pause screen: a transition machine that darkens the screen, opens the pause screen
// and brightens it again on the way out, and the pause screen itself (a four-item cursor, the
// selection byte, the choice of character by whichever controller confirms, and its ways out:
// resume, options, leave, hand-over to an object, the test selector's leave). Game-loop thread
// only; the scheduler thread steps the screen fade these states start and wait on.
#include <cstdio>
#include <initializer_list>

#include "menus/stick_repeat.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/character_input.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace pause_screen {

using game::ScreenFade;

// Decides what a call does: step the transition, the pause screen or the options screen, or
// nothing at all in kHandedOver.
enum PauseMode : std::uint8_t { kInPlay = 0, kPauseScreen = 1, kHandedOver = 2, kOptionsScreen = 3 };
// Stepped in mode kInPlay alone. While the pause screen or the options screen is up the value
// rests at kDarkening, until resume_play asks for the brightening or leave_stage puts it back to
// kIdle.
enum Transition : std::uint8_t { kIdle = 0, kDarkening = 1, kBrightenRequested = 2, kBrightening = 3 };
// The values from kResume on are ways out: they wait for the fade to cover the screen and then act
// once, moving on to another mode.
enum ScreenState : std::uint8_t {
    kSetUp = 0,
    kOpening = 1,
    kActive = 2,
    kResume = 3,
    kToOptions = 4,
    kLeave = 5,
    kHandOver = 6,
    kSelectorLeave = 99,
};

constexpr std::uint32_t kCharacters = 4;
constexpr std::uint32_t kPauseAction = 12;
constexpr std::uint32_t kSelectorAction = 13;
constexpr std::uint32_t kConfirmAction = 15;
using game::stick::kRepeatBack;
using game::stick::kRepeatFrom;
constexpr std::uint8_t kTopCursor = 3;
constexpr std::int32_t kSoundMove = 38;
constexpr std::int32_t kSoundChoose = 173;
constexpr std::int32_t kSoundResume = 185;
constexpr std::int32_t kSoundPause = 186;
constexpr std::int32_t kQuietVolume = 12000;
constexpr std::int32_t kPlayVolume = 20000;
constexpr std::uint32_t kFadeFrames = 15;
constexpr std::uint16_t kFadeColour = 0x0001;
constexpr std::uint16_t kPauseSkipBits = 0x000B;
constexpr std::uint16_t kStageSkipBits = 0x0060;
constexpr std::uint16_t kScreenUp = 0x0100;
constexpr std::uint16_t kSelectorSwitch = 0x0008;
// Tested against the upper word of the 64-bit progress value, so it stands for bit 44 of the
// whole.
constexpr std::uint32_t kSixthSelection = 0x1000;
constexpr std::uint16_t kImageX = 136;
constexpr std::uint16_t kImageY = 84;
constexpr float kHandOverY = 500.0f;
constexpr std::uint16_t kLeaveStage = 13;

// Lives for a single call and holds just views and addresses. Whatever has to last until the next
// frame is kept in game memory, so a new member field would lose its value between frames.
class Pause {
public:
    // slot_word: the halfword of the caller's frame that keeps the hand-over's spawned slot.
    Pause(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t slot_word)
        : rdram_(rdram), ctx_(ctx), slot_word_(slot_word), play_(rdram, game::kPlayState),
          fade_(rdram, game::kScreenFade) {}

    void frame();

private:
    std::uint8_t byte(std::uint32_t symbol) const { return recomp::load_u8(rdram_, symbol); }
    void set_byte(std::uint32_t symbol, std::uint32_t v) const { recomp::store_u8(rdram_, symbol, recomp::low_byte(v)); }
    std::uint16_t half(std::uint32_t symbol) const { return recomp::load_u16(rdram_, symbol); }
    void set_half(std::uint32_t symbol, std::uint32_t v) const { recomp::store_u16(rdram_, symbol, recomp::low_half(v)); }

    // A character without input reads as 0, so it can neither confirm nor resume.
    std::int32_t action(std::uint32_t character, std::uint32_t a) const {
        const auto input = game::character_input(rdram_, character);
        return input ? input->hold(a) : 0;
    }
    // The first character (0 to 3) for which the test holds, or kCharacters.
    template <typename Test>
    std::uint32_t first_character(Test test) const {
        for (std::uint32_t k = 0; k < kCharacters; k++) {
            if (test(k)) return k;
        }
        return kCharacters;
    }
    // Scans the four characters' stick counter of axis; an up or right scan that fires leaves 1
    // in the scan word, a down or left scan leaves its result.
    bool scan(game::stick::Axis axis, bool positive) const {
        bool fired = false;
        // Runs through all four characters even after one has fired, so the index word ends at 4
        // after each scan.
        for (std::uint32_t k = 0; k < kCharacters; k++) {
            const std::int32_t c = game::stick::counter(game::character_input(rdram_, k), axis);
            fired = fired || (positive ? game::stick::fires_forward(c) : game::stick::fires_back(c));
            set_half(game::kPauseScanIndex, k + 1);
        }
        if (fired || !positive) {
            set_half(game::kPauseScanResult, fired ? 1 : 0);
        }
        return fired;
    }

    // The colour is set when the pause begins. The later fades to the ways out pass false and keep
    // the colour in force.
    void darken(bool with_colour) const {
        if (with_colour) fade_.set_colour(kFadeColour);
        fade_.set_duration(kFadeFrames);
        fade_.set_direction(ScreenFade::kTowardsCovered);
        fade_.set_state(ScreenFade::kStartRequested);
    }
    void brighten() const {
        fade_.set_duration(kFadeFrames);
        fade_.set_direction(ScreenFade::kTowardsClear);
        fade_.set_state(ScreenFade::kStartRequested);
    }
    bool fade_clear() const { return fade_.state() == ScreenFade::kIdle; }
    bool fade_covered() const { return fade_.state() == ScreenFade::kFinishedCovered; }

    // The pause image, reached through the image pool's handle array as the game does.
    game::ImageElement image() const {
        // Two lookups: the handle picks a byte in the handle array, and that byte picks a 4-byte
        // element address. Index 3, for example, reads the address at offset 12. This needs the
        // handle taken in kSetUp and must not be used after close_screen has released it.
        const std::uint32_t handle = game::kPauseImageHandle.load(rdram_);
        const std::uint8_t index = game::kImagePoolHandles.load(rdram_, handle);
        return game::ImageElement(rdram_, recomp::load_u32(rdram_, game::kImagePoolElements + 4u * index));
    }
    void place_image(std::uint16_t x, std::uint16_t y) const {
        const game::ImageElement element = image();
        element.set_x(x);
        element.set_y(y);
        // The right and bottom edges are stored apart from the position, so they are moved along
        // to keep the image's size: at x 136, a width of 48 gives a right edge of 184.
        element.set_right(static_cast<std::uint16_t>(element.width() + x));
        element.set_bottom(static_cast<std::uint16_t>(element.height() + y));
    }
    void load_picture() const {
        recomp::call<void>(rdram_, ctx_, func_8001392C, byte(game::kPausePictures + play_.progress_index()));
    }
    // Puts the image back where it was, closes the pooled element set and releases the handle.
    void close_screen() const {
        // The image is moved back first because place_image finds it through the handle that the
        // last step gives up. One kSetUp allows one call of this method; a second would release
        // the same handle again.
        place_image(half(game::kPauseImageX), half(game::kPauseImageY));
        recomp::call<void>(rdram_, ctx_, func_800887C4);
        game::release_pool_handle(rdram_, ctx_, game::kImagePool.address, game::kPauseImageHandle.load(rdram_));
    }
    void restore_draw_skip() const {
        const std::uint8_t stage = play_.stage();
        // Replaces the whole value, which also drops the bits the pause screen added. Stage 12
        // gets 0, stages 6 and 13 get kStageSkipBits.
        play_.set_draw_skip(stage == 6 || stage > 12 ? kStageSkipBits : 0);
    }
    void leave_stage(bool from_selector) const;
    void resume_play() const;

    void in_play();
    void pause_screen();
    void active();

    std::uint8_t* rdram_;
    RegisterContext* ctx_;
    std::uint32_t slot_word_;
    game::PlayState play_;
    ScreenFade fade_;
};

void Pause::frame() {
    switch (byte(game::kPauseMode)) {
    case kInPlay:
        in_play();
        break;
    case kPauseScreen:
        pause_screen();
        break;
    case kOptionsScreen:
        // Kind 0 offers items 1 to 4. A result other than 0 arrives with the screen covered, which
        // suits kSetUp, as that state builds the pause screen and then brightens.
        if (recomp::call<std::int32_t>(rdram_, ctx_, func_80010208, 0) != 0) {
            set_byte(game::kPauseMode, kPauseScreen);
            set_byte(game::kPauseScreenState, kSetUp);
        }
        break;
    default:
        break;  // handed over to an object: other code changes the mode
    }
}

// No button is tested here: in kIdle a call starts a pause as soon as the fade and the screen
// window are idle, so the choice of when to pause is the caller's. The pause flag stays set until
// the picture is fully clear again.
void Pause::in_play() {
    switch (byte(game::kPauseTransition)) {
    case kIdle:
        if (fade_clear() && game::ScreenWindow(rdram_, game::kScreenWindow).kind() == game::ScreenWindow::kIdle) {
            play_.set_pause(1);
            game::set_music_volume(rdram_, ctx_, kQuietVolume, 0);
            game::play_sound(rdram_, ctx_, kSoundPause, 0);
            darken(true);
            set_byte(game::kPauseTransition, kDarkening);
            set_half(game::kObjectFreeze, 1);
            set_half(game::kCullOverride, 1);
            // Kept for resume_play, which compares them with the values at the end to see whether
            // the selection or the character was changed on the pause screen.
            set_half(game::kPauseSavedSelection, play_.progress_index());
            set_half(game::kPauseSavedCharacter, play_.current_character());
        }
        break;
    case kDarkening:
        if (fade_covered()) {
            set_byte(game::kPauseMode, kPauseScreen);
            const std::uint8_t floor = play_.cursor_floor();
            // A floor of 1 or 3 opens all four items, 2 leaves out item 0, and other values leave
            // items 2 and 3. The cursor starts on the lowest item allowed.
            const std::uint8_t lowest = floor == 1 || floor == 3 ? 0 : floor == 2 ? 1 : 2;
            set_byte(game::kPauseCursor, lowest);
            set_half(game::kPauseLowestCursor, lowest);
        }
        break;
    // resume_play leaves this request while the mode is still the pause screen's; the fade itself
    // starts on the next call, once the mode is kInPlay again.
    case kBrightenRequested:
        brighten();
        set_byte(game::kPauseTransition, kBrightening);
        break;
    case kBrightening:
        // Objects stay frozen and the pause flag stays set during the brightening, so play does
        // not run on behind a half-dark picture.
        if (fade_clear()) {
            set_byte(game::kPauseTransition, kIdle);
            set_byte(game::kPauseScreenState, kSetUp);
            play_.set_pause(0);
            set_half(game::kObjectFreeze, 0);
            set_half(game::kCullOverride, 0);
        }
        break;
    default:
        break;
    }
}

// Goes from kSetUp through kOpening to kActive, and from there to a way out that active() chooses.
// A state change takes effect on the next call.
void Pause::pause_screen() {
    const std::uint8_t state = byte(game::kPauseScreenState);
    if (state == kSetUp) {
        play_.set_draw_skip(static_cast<std::uint16_t>(play_.draw_skip() | kPauseSkipBits));
        set_half(game::kObjectGroupThreshold, kScreenUp);
        recomp::call<void>(rdram_, ctx_, func_80088640);
        recomp::call<void>(rdram_, ctx_, func_80088844, byte(game::kPauseCursor));
        game::kPauseImageHandle.store(rdram_,
                          static_cast<std::uint32_t>(game::take_pool_handle(rdram_, ctx_, game::kImagePool.address,
                                                                            game::kPortraitElement.address)));
        // The handle has to be stored before this, since image() reads it from game memory. The
        // position is saved before place_image overwrites it, so that close_screen can put it
        // back.
        const game::ImageElement element = image();
        set_half(game::kPauseImageX, element.x());
        set_half(game::kPauseImageY, element.y());
        place_image(kImageX, kImageY);
        load_picture();
        brighten();
        set_byte(game::kPauseScreenState, kOpening);
        game::kPauseScreenFresh.store(rdram_, 0);
        return;
    }
    if (state == kOpening) {
        if (fade_clear()) {
            set_byte(game::kPauseScreenState, kActive);
            // The hand-over branch clears the freeze, so opening the screen sets it again
            // whichever mode led here.
            set_half(game::kObjectFreeze, 1);
        }
        return;
    }
    if (state == kActive) {
        active();
        return;
    }
    if (state != kResume && state != kToOptions && state != kLeave && state != kHandOver && state != kSelectorLeave) {
        return;
    }
    // The ways out change the image, the draw bits and the stage data, so they wait until the fade
    // hides the screen.
    if (!fade_covered()) {
        return;
    }
    switch (state) {
    case kResume:
        resume_play();
        break;
    case kToOptions:
        close_screen();
        set_byte(game::kPauseMode, kOptionsScreen);
        // Makes the options screen start in its first state; without this it would still be in the
        // closing state of an earlier visit.
        set_byte(game::kOptionsState, 0);
        break;
    case kLeave:
    case kSelectorLeave:
        leave_stage(state == kSelectorLeave);
        break;
    default: {  // hand over
        set_half(game::kObjectFreeze, 0);
        const auto slot = game::spawn_slot(rdram_, ctx_, game::kinds::kEffects, game::types::kRing, {0.0f, kHandOverY, 0.0f});
        // The slot is kept as a halfword in the caller's frame, while the test below uses the full
        // signed value, where a negative number means that no slot was free.
        recomp::store_u16(rdram_, slot_word_, recomp::low_half(static_cast<std::uint32_t>(slot)));
        if (slot < 0) {
            // No free object slot: there is no object to hand over to, so play resumes instead.
            std::fprintf(stderr, "Pause screen: no free object slot for the hand-over; play resumes\n");
            // resume_play closes the screen itself, which is why close_screen stands below, on the
            // path with a spawned object, and not ahead of this test.
            resume_play();
            break;
        }
        game::set_behaviour(rdram_, ctx_, slot, game::GameObject::kHandOverBehaviour);
        game::GameObject::element(rdram_, game::kGameObjects, static_cast<std::uint32_t>(slot))
            .set_group(game::GameObject::kHandOverGroup);
        close_screen();
        // From here frame() does nothing until the mode changes. The draw-skip bits, the group
        // threshold and the cull override keep their pause values, unlike on the resume path.
        set_byte(game::kPauseMode, kHandedOver);
        break;
    }
    }
}

// The order matters: the selector test comes first and ends the frame, the cursor moves next, then
// its item is handled, and the cursor and picture are refreshed last with the final values.
void Pause::active() {
    const std::uint32_t current = play_.current_character();
    // Open to the current character alone, and only with the debug switch bit set. It accepts hold
    // values other than 1 too, unlike the confirm and pause tests below.
    if (action(current, kSelectorAction) != 0 && (half(game::kDebugSwitch) & kSelectorSwitch) != 0) {
        recomp::call<void>(rdram_, ctx_, func_80010D28);
        game::set_music_volume(rdram_, ctx_, kPlayVolume, 0);
        recomp::call<void>(rdram_, ctx_, func_80008EFC);
        return;
    }
    game::set_music_volume(rdram_, ctx_, kQuietVolume, 0);
    recomp::call<void>(rdram_, ctx_, func_80008EFC);
    recomp::call<void>(rdram_, ctx_, func_8000EE60);

    const std::uint8_t lowest = recomp::low_byte(half(game::kPauseLowestCursor));
    if (scan(game::stick::Axis::kY, true)) {
        // The cursor is read afresh for each direction, because both scans can fire in one frame
        // when two controllers push opposite ways: from 2, up gives 1 and down then gives 2 again.
        // With a lowest item of 1, up from 1 wraps to 3.
        const std::uint8_t cursor = byte(game::kPauseCursor);
        set_byte(game::kPauseCursor, cursor > lowest ? cursor - 1 : kTopCursor);
        game::play_sound(rdram_, ctx_, kSoundMove, 0);
    }
    if (scan(game::stick::Axis::kY, false)) {
        const std::uint8_t cursor = byte(game::kPauseCursor);
        set_byte(game::kPauseCursor, cursor < kTopCursor ? cursor + 1 : lowest);
        game::play_sound(rdram_, ctx_, kSoundMove, 0);
    }
    const std::uint8_t cursor = byte(game::kPauseCursor);
    if (cursor == 0) {
        // The selection runs from 0 to 4, or to 5 once the progress bit is set, and wraps: with 5
        // as the highest, right goes from 5 to 0 and left from 0 to 5.
        const std::uint8_t highest = (static_cast<std::uint32_t>(play_.progress() >> 32) & kSixthSelection) != 0 ? 5 : 4;
        set_half(game::kPauseHighestSelection, highest);
        if (scan(game::stick::Axis::kX, true)) {
            play_.set_progress_index(play_.progress_index() < highest ? play_.progress_index() + 1 : 0);
            game::play_sound(rdram_, ctx_, kSoundMove, 0);
        }
        if (scan(game::stick::Axis::kX, false)) {
            play_.set_progress_index(play_.progress_index() > 0 ? play_.progress_index() - 1 : highest);
            game::play_sound(rdram_, ctx_, kSoundMove, 0);
        }
    } else {
        // The lowest-numbered character wins if several confirm in the same frame: with 1 and 3
        // both confirming, 1 is chosen and becomes the current character.
        const std::uint32_t chooser = first_character([&](std::uint32_t k) { return action(k, kConfirmAction) == 1; });
        if (chooser < kCharacters) {
            play_.set_current_character(static_cast<std::uint8_t>(chooser));
            game::play_sound(rdram_, ctx_, kSoundChoose, 0);
            darken(false);
            set_byte(game::kPauseScreenState, cursor == 1 ? kLeave : cursor == 2 ? kHandOver : kToOptions);
            // Returning here keeps the resume test below from replacing the chosen way out when
            // the pause action is pressed in the same frame.
            return;
        }
    }
    const std::uint32_t resumer = first_character([&](std::uint32_t k) {
        // On item 0 confirm resumes as well. On the other items a confirm has already returned
        // above, so the pause action alone leads here.
        return action(k, kPauseAction) == 1 || (cursor == 0 && action(k, kConfirmAction) == 1);
    });
    if (resumer < kCharacters) {
        play_.set_current_character(static_cast<std::uint8_t>(
            first_character([&](std::uint32_t k) { return action(k, kPauseAction) == 1 || action(k, kConfirmAction) == 1; })));
        set_byte(game::kPauseScreenState, kResume);
        darken(false);
        game::play_sound(rdram_, ctx_, kSoundResume, 0);
        game::set_music_volume(rdram_, ctx_, kPlayVolume, 0);
        recomp::call<void>(rdram_, ctx_, func_80008F40);
    }
    recomp::call<void>(rdram_, ctx_, func_80088844, byte(game::kPauseCursor));
    load_picture();
}

// Called with the screen covered. Play is not released here: the pause flag and the freeze are
// cleared by in_play when the brightening it requests is finished.
void Pause::resume_play() const {
    recomp::call<void>(rdram_, ctx_, func_800107BC);
    close_screen();
    restore_draw_skip();
    set_half(game::kObjectGroupThreshold, 0);
    const std::uint32_t current = play_.current_character();
    // With the selection unchanged, a new character takes over from the saved one by a copy of its
    // record data, and the same character needs nothing. A changed selection takes the other
    // branch, whoever the character is.
    if (play_.progress_index() == half(game::kPauseSavedSelection)) {
        const std::uint32_t saved = half(game::kPauseSavedCharacter);
        if (current != saved) {
            // The record's size in bytes from its collision block on, as the game copies them.
            const game::CharacterRecord to = game::CharacterRecord::element(rdram_, game::kCharacterRecords, current);
            const game::CharacterRecord from = game::CharacterRecord::element(rdram_, game::kCharacterRecords, saved);
            for (std::uint32_t b = 0; b < game::CharacterRecord::kSize; b++) {
                recomp::store_u8(rdram_, to.collision_address() + b, recomp::load_u8(rdram_, from.collision_address() + b));
            }
            // Read from the target record after the copy, so that the object marked with the new
            // character is the one the record names now.
            const auto slot = to.object_slot();
            game::GameObject::element(rdram_, game::kGameObjects, static_cast<std::uint32_t>(slot))
                .set_character(static_cast<std::uint16_t>(current));
        }
    } else {
        recomp::call<void>(rdram_, ctx_, func_80076768);
    }
    set_byte(game::kPauseMode, kInPlay);
    set_byte(game::kPauseTransition, kBrightenRequested);
}

// Serves both leaves. The selector's keeps the cull override and the next stage as they are and
// sets the play kind to 0; the ordinary one clears the override and names kLeaveStage.
void Pause::leave_stage(bool from_selector) const {
    close_screen();
    restore_draw_skip();
    set_half(game::kObjectGroupThreshold, 0);
    set_half(game::kObjectFreeze, 0);
    if (!from_selector) {
        set_half(game::kCullOverride, 0);
    }
    set_byte(game::kPauseMode, kInPlay);
    const game::GameState state(rdram_, game::kGameState);
    state.set_leave_request(1);
    state.set_leave_retraces(20);
    if (!from_selector) {
        play_.set_next_stage(kLeaveStage);
    }
    // Goes straight to kIdle without a brightening, so the screen is still covered when this
    // returns and the leave request stands.
    set_byte(game::kPauseTransition, kIdle);
    set_byte(game::kPauseScreenState, kSetUp);
    play_.set_pause(0);
    if (from_selector) {
        play_.set_play_kind(0);
    }
    game::set_music_volume(rdram_, ctx_, kPlayVolume, 0);
    recomp::call<void>(rdram_, ctx_, func_80008F40);
}

}  // namespace pause_screen
}  // namespace

// The pause: one step of the transition machine or of the pause screen per call (game loop).
void func_8000EF48(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace pause_screen;
    recomp::Frame frame(ctx, 0x30);
    // 0x2E is the last halfword of the 0x30-byte frame. The frame object outlives the Pause
    // object, so the slot address stays valid for the whole call.
    Pause(rdram, ctx, frame.at(0x2E)).frame();
}

// Limits the four characters' stick hold counters so that held directions repeat: above 20 back
// to 10, below -20 back to -10.
void func_8000EE60(std::uint8_t* rdram, RegisterContext*) {
    using namespace pause_screen;
    for (std::uint32_t k = 0; k < kCharacters; k++) {
        const auto input = game::character_input(rdram, k);
        if (!input) {
            continue;
        }
        for (const std::uint32_t address : {input->x_counter_address(), input->y_counter_address()}) {
            const std::int32_t c = recomp::load_s32(rdram, address);
            // The limits themselves pass unchanged: 20 stays 20, 21 becomes 10 and -21 becomes
            // -10. Dropping back to 10 instead of 0 keeps the direction marked as held.
            if (c > kRepeatFrom) {
                recomp::store_s32(rdram, address, kRepeatBack);
            } else if (c < -kRepeatFrom) {
                recomp::store_s32(rdram, address, -kRepeatBack);
            }
        }
    }
}

// Reloads the current stage's extra data block from ROM when play resumes (stages that have one).
void func_800107BC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace pause_screen;
    recomp::Frame frame(ctx, 0x18);
    struct Block {
        std::uint32_t rom;
        std::uint32_t size;
    };
    Block block{};
    switch (game::PlayState(rdram, game::kPlayState).stage()) {
    // The seven blocks adjoin in ROM in the stage order 1, 4, 12, 9, 7, 8, 0: stage 1 ends at
    // 0x354270 + 0x14090 = 0x368300, where stage 4 begins. A size changed alone would leave a gap
    // or run into the next block.
    case 0: block = {0x3C0550, 0xCF60}; break;
    case 1: block = {0x354270, 0x14090}; break;
    case 4: block = {0x368300, 0x16EA0}; break;
    case 7: block = {0x3A0350, 0x12FA0}; break;
    case 8: block = {0x3B32F0, 0xD260}; break;
    case 9: block = {0x391A00, 0xE950}; break;
    case 12: block = {0x37F1A0, 0x12860}; break;
    default: return;  // 2, 3, 5, 6, 10, 11 and the stages above 12 keep theirs
    }
    // The size and destination go into the load globals as well as into the arguments, and both
    // must agree. Stages without a block have returned by now and leave the globals untouched.
    game::kRomLoadSize.store(rdram, block.size);
    game::kRomLoadDestination.store(rdram, game::kSceneExtraData);
    recomp::call<void>(rdram, ctx, func_800111F0, block.rom, game::kSceneExtraData.address, block.size);
}
