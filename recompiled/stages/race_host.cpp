// The host of the timed race along the straight course: picks the variant from the progress
// mask, spawns the rival, the camera object and the course markers, plays the intro, runs the
// four-picture start countdown, times the run, decides who crossed first, keeps the record, shows
// the times and hands out the prize or sets the character's reaction. Behaviour callback (a0 =
// slot), game thread only.
#include <cstdint>
#include <optional>

#include "menus/menu_screen.hpp"
#include "objects/object_geometry.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/stages_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/character_input.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"
#include "stages/stage_object_calls.hpp"

namespace obj = game::objects;
namespace so = game::stage_objects;
using game::GameObject;
using game::RaceHost;

namespace {
namespace race_host {

// Upper bound of the frame count that race() keeps: the count rises by one a call while below this
// value and then stays put, so a run left unfinished cannot push the stored time past it.
constexpr std::uint32_t kTimeCap = 594000;
constexpr std::uint32_t kMessageGroup = 8, kMessageMode = 241;
constexpr std::uint16_t kIntroHeard = 0x0001;
constexpr std::uint8_t kRaceView = 12;
constexpr std::uint32_t kConfirm = 15;
// Parking state. It lies above 50, so func_800796A0 skips main_state while display_state goes on
// running. After the finish, picture sub-state 10 moves the host out of it to 30 or 50; after
// state 50 nothing here does.
constexpr std::int32_t kIdle = 99;
constexpr std::uint16_t kReactionMode = 15;
constexpr std::uint8_t kFirstDigit = 48;  // '0': the record stands; '1': a new record

// One form of the race. From message_base the numbers are: +0 first intro, +1 intro already heard,
// +2 character won, +3 character did not win. With kNoRival as the base there is no rival and no
// message, and the race is a time trial.
struct Variant {
    std::uint32_t bit;
    std::int32_t message_base, rival_level, prize, markers;
};
// The order is a priority, because set_up takes the first entry whose progress bit is set. With
// bits 13 and 38 both set the second entry wins: messages from 8, rival level 6, prize 61, 15
// markers. Bit 25 overrides both and gives the time trial.
constexpr Variant kVariants[3] = {{25, RaceHost::kNoRival, 0, RaceHost::kNoPrize, 15}, {38, 8, 6, 61, 15}, {13, 4, 3, 45, 7}};
// Used when none of the three bits is set. Its own bit number is not tested, and it places no
// course markers.
constexpr Variant kFirstRace = {0, 0, 0, 34, 0};

// What the helpers share for one call. o and w are two views of the same object: w is built on the
// address of o.
struct Host {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    GameObject o;
    RaceHost w;
};

// Prompt image k, when the prompt set holds it (see menus::pooled).
std::optional<game::ImageElement> prompt(std::uint8_t* rdram, std::uint32_t k) {
    return game::menus::pooled(rdram, game::kImagePool, game::kPromptSetHandles.load(rdram, k));
}
// Moves an image and recomputes its right and bottom edges from its width and height, so the
// rectangle keeps its size. An image that the set does not hold is skipped.
void place(std::uint8_t* rdram, std::uint32_t k, std::uint16_t x, std::uint16_t y) {
    const auto e = prompt(rdram, k);
    if (!e) {
        return;
    }
    e->set_x(x);
    e->set_y(y);
    e->set_right(static_cast<std::uint16_t>(x + e->width()));
    e->set_bottom(static_cast<std::uint16_t>(y + e->height()));
}
void show(std::uint8_t* rdram, std::uint32_t k, bool visible) {
    if (const auto e = prompt(rdram, k)) {
        e->set_visible(visible ? 1 : 0);
    }
}

// Changes only the kUpdateOn bit and keeps the other callback bits. Note the sense: paused true
// clears the bit.
void pause_update(std::uint8_t* rdram, bool paused) {
    const game::GameState gs(rdram, game::kGameState);
    gs.set_callback_bits(static_cast<std::uint8_t>(paused ? gs.callback_bits() & ~game::GameState::kUpdateOn
                                                          : gs.callback_bits() | game::GameState::kUpdateOn));
}

game::PlayState play(std::uint8_t* rdram) { return game::PlayState(rdram, game::kPlayState); }
// The saved value of the current stage. Only kIntroHeard belongs to the host, so its writers read
// the value, change that bit and store it back to keep the others.
std::uint16_t stage_flags(std::uint8_t* rdram) { return play(rdram).saved_values(play(rdram).stage()); }
void set_stage_flags(std::uint8_t* rdram, std::uint16_t v) { play(rdram).set_saved_values(play(rdram).stage(), v); }

// State 0, run once. It copies the chosen variant into the host's words, which the later states
// read instead of the table, then leaves for state 2 (time trial) or state 3 (intro with a rival).
// The markers are spawned on both paths.
void set_up(const Host& f) {
    std::uint8_t* rdram = f.rdram;
    RegisterContext* ctx = f.ctx;
    f.w.set_result(RaceHost::kRunning);
    const std::uint64_t mask = play(rdram).progress();
    Variant v = kFirstRace;
    for (const Variant& candidate : kVariants) {
        if (((mask >> candidate.bit) & 1) != 0) {
            v = candidate;
            break;
        }
    }
    f.w.set_message_base(v.message_base);
    f.w.set_rival_level(v.rival_level);
    f.w.set_prize(v.prize);
    f.w.set_markers(v.markers);
    if (v.message_base == RaceHost::kNoRival) {
        // State 2 decrements before it tests, so 60 here means that the 60th call moves on to
        // state 5.
        f.w.set_countdown(60);
        f.o.set_state(2);
    } else {
        const std::int32_t rival = game::spawn_slot(rdram, ctx, game::kinds::kActors, game::types::kRaceRival, {0.0f, 0.0f, 0.0f});
        // The slot is kept because place_rival and crossed look the rival up again through it on
        // later frames.
        f.w.set_rival_slot(rival);
        if (const auto r = rival != GameObject::kNoObject ? obj::slot_object(rdram, rival, "func_800796A0") : std::nullopt) {
            game::set_behaviour(rdram, ctx, rival, game::address_of::func_80031254);
            // Level 0 gives a scale of 1.0, and each further level adds one step, so level 6 adds
            // six. The sum is made in double precision and narrowed afterwards.
            const double scale = v.rival_level * game::kRivalScaleStep.load(rdram) + 1.0;
            game::set_scale(rdram, ctx, rival, recomp::f64_to_f32(scale));
            game::RaceRival(rdram, r->address()).set_level(v.rival_level);
        }
        const game::CameraState cam(rdram, game::kCameraState);
        // The old mode has to be saved before the new one is set, or state 3 would restore the
        // race view instead of the view from before the intro.
        cam.set_previous_mode(cam.mode());
        cam.set_mode(kRaceView);
        const std::int32_t camera = game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kRig, {f.o.pos(0), f.o.pos(1), f.o.pos(2)}, game::ShadowChild::kWithout);
        game::kCameraObjectSlot.store(rdram, static_cast<std::int16_t>(camera));
        if (const auto c = camera != GameObject::kNoObject ? obj::slot_object(rdram, camera, "func_800796A0") : std::nullopt) {
            game::set_behaviour(rdram, ctx, camera, game::address_of::func_800064F0);
            const game::RaceCamera words(rdram, c->address());
            words.set_watched_rival(rival);
            words.set_watched_character(so::character_slot(rdram));
            // The camera's offset lies 220 units out horizontally, at the host's own heading less
            // 135 degrees, and 25 units up. A heading of 135 gives angle 0, thus the offset (0,
            // 25, 220).
            const float a = game::wrap_angle(rdram, ctx, f.o.rotation(1) - 135.0f);
            const double ad = a;
            words.set_offset(0, 220.0f * game::sine(rdram, ctx, recomp::f64_to_f32(ad * game::kRaceCameraSinPi.load(rdram) /
                                                    game::kRaceCameraSinHalfTurn.load(rdram))));
            words.set_offset(1, 25.0f);
            words.set_offset(2, 220.0f * game::cosine(rdram, ctx, recomp::f64_to_f32(ad * game::kRaceCameraCosPi.load(rdram) /
                                                      game::kRaceCameraCosHalfTurn.load(rdram))));
        }
        const game::MessageWindow window(rdram, game::kMessageWindow);
        window.set_y(180);
        window.set_x(28);
        game::kRaceIntroWord.store(rdram, 150);
        f.o.set_state(3);
    }
    const float scale = game::kCourseMarkerScale.load(rdram);
    const std::int32_t markers = v.markers;
    // Takes the first v.markers places of the course table: 15, 7, or none for the first race.
    // Each object is raised 15 units above its table position. A failed spawn loses just that
    // marker and the loop goes on.
    for (std::int32_t i = 0; i < markers; i++) {
        const game::CourseMarker m = game::CourseMarker::element(rdram, game::kCourseMarkers, static_cast<std::uint32_t>(i));
        const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, game::types::kSpinnerPickup, {m.pos(0), m.pos(1) + 15.0f, m.pos(2)});
        if (const auto marker = slot != GameObject::kNoObject ? obj::slot_object(rdram, slot, "func_800796A0") : std::nullopt) {
            marker->set_flags(marker->flags() | obj::kNoViewCone);
            for (std::uint32_t k = 0; k < 3; k++) {
                marker->set_scale(k, scale);
            }
            marker->set_callback(game::address_of::func_80038A0C);
            marker->set_rotation(2, 135.0f);
        }
    }
}

// Puts the rival on its starting position once the intro message is over. If the rival is gone, or
// its level has no entry in the table, nothing is changed.
void place_rival(const Host& f) {
    std::uint8_t* rdram = f.rdram;
    const auto rival = obj::slot_object(rdram, f.w.rival_slot(), "func_800796A0");
    const std::int32_t level = f.w.rival_level();
    if (!rival || level < 0 || static_cast<std::uint32_t>(level) >= game::kRivalStarts.count()) {
        return;
    }
    // The table holds addresses of four bytes each, not the records themselves: level 3 reads the
    // word at offset 12. That word comes from game memory, so its range is checked before the
    // record is read through it.
    const std::uint32_t record = recomp::load_u32(rdram, game::kRivalStarts + 4 * static_cast<std::uint32_t>(level));
    if (!recomp::console_memory_range_valid(record, game::RivalStart::kSize)) {
        obj::report_once("func_800796A0: a rival start record outside the console's memory; the rival stays");
        return;
    }
    const game::RivalStart start(rdram, record);
    for (std::uint32_t i = 0; i < 3; i++) {
        rival->set_pos(i, start.pos(i));
    }
    rival->set_state(20);
    const game::RaceRival words(rdram, rival->address());
    words.set_step(0);
    words.set_pace(1);
    rival->set_rotation(1, recomp::s32_to_f32(start.heading()));
    // The rival's own level becomes one higher than the host's, which stays as it was: 0, 3 and 6
    // turn into 1, 4 and 7. The table lookup above uses the host's value.
    words.set_level(level + 1);
    recomp::call<void>(rdram, f.ctx, func_80028D80, static_cast<std::int32_t>(rival->child()), 1);
}

// The course runs towards lower z, so an object has finished when its z is strictly below the
// line; exactly on it does not count. A missing object has not crossed.
bool crossed(std::uint8_t* rdram, std::int32_t slot) {
    const auto o = obj::slot_object(rdram, slot, "func_800796A0");
    return o && o->pos(2) < game::kFinishLine.load(rdram);
}

// State 20, once a frame. It already runs during the start countdown, but the frames counted then
// are dropped when the fourth picture sets the time to 0. The race ends when the character
// crosses, even if the rival did so long before.
void race(const Host& f) {
    std::uint8_t* rdram = f.rdram;
    RegisterContext* ctx = f.ctx;
    if (f.w.race_time() < kTimeCap) {
        f.w.set_race_time(f.w.race_time() + 1);
    }
    const bool time_trial = f.w.message_base() == RaceHost::kNoRival;
    // The rival is tested first, so if both cross in the same frame the result is already
    // kRivalFirst and the check for kRunning below leaves it: a tie goes to the rival.
    if (!time_trial && crossed(rdram, f.w.rival_slot())) {
        f.w.set_result(RaceHost::kRivalFirst);
    }
    const auto character = so::character(rdram, "func_800796A0");
    if (!character || !crossed(rdram, so::character_slot(rdram))) {
        return;
    }
    if (f.w.result() == RaceHost::kRunning) {
        f.w.set_result(RaceHost::kCharacterFirst);
    }
    game::PlayState p = play(rdram);
    recomp::call<void>(rdram, ctx, func_8007957C, f.w.race_time(), game::kRunDigits.address);
    // The record is passed on before it is compared, so a slower run is shown against the standing
    // record. A faster run then copies its six digits over the record's, to match the new saved
    // time.
    recomp::call<void>(rdram, ctx, func_8007957C, p.saved_word(), game::kRecordDigits.address);
    f.w.set_display(6);
    const game::RacingCharacter racer(rdram, character->address());
    racer.set_control_bits(static_cast<std::uint16_t>(racer.control_bits() | game::RacingCharacter::kFinished));
    std::uint8_t colour = kFirstDigit;
    // Strictly less: a run that equals the record leaves it in place and counts as no improvement.
    if (f.w.race_time() < p.saved_word()) {
        if (time_trial) game::play_sound(rdram, ctx, 162, 0);
        for (std::uint32_t i = 0; i < 6; i++) {
            game::kRecordDigits.store(rdram, i, game::kRunDigits.load(rdram, i));
        }
        p.set_saved_word(f.w.race_time());
        colour = kFirstDigit + 1;
    } else if (time_trial) {
        game::play_sound(rdram, ctx, 161, 0);
    }
    recomp::call<void>(rdram, ctx, func_8007A96C, game::kRunDigits.address, game::kRecordDigits.address, static_cast<std::uint32_t>(colour));
    if (!time_trial) {
        game::play_sound(rdram, ctx, f.w.result() == RaceHost::kCharacterFirst ? 160 : 161, 0);
    }
    f.o.set_state(kIdle);
}

// The states call this again on each frame with the same number and move on when it returns 0.
std::int32_t message(const Host& f, std::int32_t number) {
    return game::conversation_step(f.rdram, f.ctx, kMessageGroup, number, kMessageMode);
}

// The path is 0, then 2 or 3, then 5, 10, 20 and 99. From 99 the picture sub-states 6 to 10 take
// over, and the last of them returns control at 30, which leads through 40 to 50, or directly at
// 50. State 50 ends in 99 again.
void main_state(const Host& f) {
    std::uint8_t* rdram = f.rdram;
    RegisterContext* ctx = f.ctx;
    switch (f.o.state()) {
        case 0:
            set_up(f);
            break;
        case 2:
            f.w.set_countdown(f.w.countdown() - 1);
            if (f.w.countdown() == 0) {
                f.o.set_state(5);
            }
            break;
        case 3: {
            // Read anew on each frame, so the flag may be set only after the message has ended;
            // setting it earlier would change the number halfway, from 4 to 5 for message base 4.
            const bool heard = (stage_flags(rdram) & kIntroHeard) != 0;
            if (message(f, f.w.message_base() + (heard ? 1 : 0)) == 0) {
                place_rival(f);
                game::free_object(rdram, ctx, static_cast<std::int32_t>(game::kCameraObjectSlot.load(rdram)));
                const game::CameraState cam(rdram, game::kCameraState);
                cam.set_mode(cam.previous_mode());
                set_stage_flags(rdram, static_cast<std::uint16_t>(stage_flags(rdram) | kIntroHeard));
                f.o.set_state(5);
            }
            break;
        }
        case 5:
            recomp::call<void>(rdram, ctx, func_80089AC0, 1);
            for (std::uint32_t k = 0; k < 3; k++) {
                place(rdram, k, 144, 105);
            }
            place(rdram, 3, 128, 105);
            f.w.set_display(0);
            pause_update(rdram, true);
            f.o.set_state(10);
            break;
        case 10:
            // A count of 1 makes sub-state 1 reach zero on its first call, so the first picture
            // appears at once instead of after a wait. Sub-state 1 starts on the next frame, as
            // func_800796A0 read the old value before this state ran.
            f.w.set_countdown(1);
            f.w.set_display(1);
            f.o.set_state(20);
            break;
        case 20:
            race(f);
            break;
        case 30: {
            const game::MessageWindow window(rdram, game::kMessageWindow);
            window.set_y(180);
            window.set_x(28);
            f.o.set_state(40);
            break;
        }
        case 40: {
            std::int32_t number = f.w.message_base() + 2;
            // The prize is withdrawn here when the character did not come first, and state 50
            // reads that to choose between prize and reaction. With message base 8, a win shows
            // message 10 and a loss message 11.
            if (f.w.result() != RaceHost::kCharacterFirst) {
                f.w.set_prize(RaceHost::kNoPrize);
                number = f.w.message_base() + 3;
            }
            if (message(f, number) == 0) {
                f.o.set_state(50);
            }
            break;
        }
        case 50: {
            // Reached without a prize after a time trial or a lost race: the character gets the
            // reaction mode. No object is spawned then, and the intro stays marked as heard.
            if (f.w.prize() == RaceHost::kNoPrize) {
                if (const auto c = so::character(rdram, "func_800796A0")) {
                    c->set_player_mode(kReactionMode);
                    game::RacingCharacter(rdram, c->address()).set_reaction(0);
                }
            } else {
                // A win clears the mark, so the next race with a rival in this stage opens with
                // message_base itself and not with the number after it.
                set_stage_flags(rdram, static_cast<std::uint16_t>(stage_flags(rdram) & ~kIntroHeard));
                const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kCarrier, {7341.0f, 500.0f, game::kRacePrizeZ.load(rdram), 0.0f, 180.0f});
                if (const auto prize = slot != GameObject::kNoObject ? obj::slot_object(rdram, slot, "func_800796A0") : std::nullopt) {
                    game::set_behaviour(rdram, ctx, slot, game::address_of::func_80039254);
                    game::RacePrize(rdram, prize->address()).set_kind_word(6);
                    prize->set_placement_word(static_cast<std::int16_t>(f.w.prize()));
                }
            }
            f.o.set_state(kIdle);
            break;
        }
        default:
            break;
    }
}

// The picture sub-state the frame began with (a sub-state the main state sets runs from the next frame).
void display_state(const Host& f, std::int32_t sub) {
    std::uint8_t* rdram = f.rdram;
    RegisterContext* ctx = f.ctx;
    const game::MessageWindow window(rdram, game::kMessageWindow);
    switch (sub) {
        // Sub-state n shows picture n - 1 when its count reaches zero, while the picture before it
        // fades during the first half of the count. Each one reloads the count with 60 for its
        // successor.
        case 1:
        case 2:
        case 3:
        case 4: {
            f.w.set_countdown(f.w.countdown() - 1);
            const std::int32_t count = f.w.countdown();
            if (count >= 30 && sub >= 2) {
                const auto fading = static_cast<std::uint32_t>(sub - 2);
                // Hiding at 30 leaves the second half of the count without a picture.
                if (count == 30) {
                    show(rdram, fading, false);
                } else if (const auto e = prompt(rdram, fading)) {
                    // The first faded frame has count 59 and alpha 8 * 59 - 225 = 247; the last
                    // has count 31 and alpha 23. Within these counts the value fits the byte.
                    e->set_alpha(recomp::low_byte(static_cast<std::uint32_t>(8 * count - 225)));
                }
            }
            if (count == 0) {
                f.w.set_countdown(60);
                show(rdram, static_cast<std::uint32_t>(sub - 1), true);
                // The fourth picture is the start signal: the character's kStopped bit is cleared,
                // the music starts and the time goes to 0. main_state runs earlier in the same
                // frame, so race() counts the first frame of the run on the next call.
                if (sub == 4) {
                    game::play_sound(rdram, ctx, 188, 0);
                    if (const auto c = so::character(rdram, "func_800796A0")) {
                        const game::RacingCharacter racer(rdram, c->address());
                        racer.set_control_bits(static_cast<std::uint16_t>(racer.control_bits() & ~game::RacingCharacter::kStopped));
                    }
                    game::play_music(rdram, ctx, 10, 0);
                    f.w.set_race_time(0);
                } else {
                    game::play_sound(rdram, ctx, 189, 0);
                }
                f.w.set_display(sub + 1);
            }
            break;
        }
        case 5:
            f.w.set_countdown(f.w.countdown() - 1);
            // The fourth picture does not fade: it is removed after 30 frames, and with it the
            // update bit comes back. Sub-state 0 then draws nothing while the race runs on.
            if (f.w.countdown() == 30) {
                show(rdram, 3, false);
                pause_update(rdram, false);
                f.w.set_display(0);
            }
            break;
        case 6:
            recomp::call<void>(rdram, ctx, func_80089AC0, 2);
            for (std::uint32_t k = 0; k < 4; k++) {
                // The four pictures stand in a row 56 apart, at x 52, 108, 164 and 220. They are
                // placed here and shown by the next sub-state.
                place(rdram, k, static_cast<std::uint16_t>(52 + 56 * k), 96);
            }
            pause_update(rdram, true);
            f.w.set_display(7);
            break;
        case 7:
            for (std::uint32_t k = 0; k < 4; k++) {
                show(rdram, k, true);
            }
            f.w.set_countdown(120);
            f.w.set_display(8);
            break;
        case 8:
            f.w.set_countdown(f.w.countdown() - 1);
            if (f.w.countdown() == 0) {
                for (std::uint32_t k = 0; k < 4; k++) {
                    show(rdram, k, false);
                }
                recomp::call<void>(rdram, ctx, func_80089C90);
                // A gap of ten frames between the removal of the finish pictures and the panel
                // with the times.
                f.w.set_countdown(10);
                f.w.set_display(9);
            }
            break;
        case 9:
            f.w.set_countdown(f.w.countdown() - 1);
            if (f.w.countdown() == 0) {
                recomp::call<void>(rdram, ctx, func_80089AC0, 3);
                place(rdram, 0, 96, 84);
                place(rdram, 1, 96, 116);
                show(rdram, 0, true);
                show(rdram, 1, true);
                // The marker values and the default speed are zeroed for the times panel. The
                // window is shared, so sub-state 10 has to set them again before later messages
                // use it.
                window.set_marker_period(0);
                window.set_marker_frames(0);
                window.set_marker_glyph(0);
                window.set_default_speed(0);
                window.set_y(88);
                window.set_x(104);
                window.set_text(game::kComposedTextBuffers.load(rdram, 0));
                window.set_state(game::MessageWindow::kPageRequested);
                f.w.set_display(10);
            }
            break;
        case 10: {
            const game::PlayState p = play(rdram);
            // The mask keeps the index between 0 and 3: a character number of 5 would read input
            // 1.
            const auto input = game::character_input(rdram, p.current_character() & 3);
            if (input && input->hold(kConfirm) == 1) {
                show(rdram, 0, false);
                show(rdram, 1, false);
                recomp::call<void>(rdram, ctx, func_80089C90);
                // Closes the window and gives it fixed values rather than saved ones; only the
                // speed comes from the play state. State 30 then moves the window again for the
                // result message.
                window.set_state(game::MessageWindow::kClosed);
                window.set_y(183);
                window.set_x(75);
                window.set_marker_frames(4);
                window.set_marker_glyph(11);
                window.set_marker_period(5);
                window.set_blit_mode(1);
                window.set_default_speed(p.reveal_speed());
                // State 40 has not run yet, so at this point only the time trial lacks a prize,
                // and it skips the result message. A lost race still holds its prize and goes
                // through 30 to hear the losing message.
                f.o.set_state(f.w.prize() == RaceHost::kNoPrize ? 50 : 30);
                f.w.set_display(0);
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace race_host
}  // namespace

// The race host: the main state, then the picture sub-state it found at the frame's start.
void func_800796A0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace race_host;
    obj::run_behaviour(rdram, ctx, 0x50, __func__, [&](std::int32_t, const game::GameObject& o) {
        const race_host::Host f{rdram, ctx, o, RaceHost(rdram, o.address())};
        const std::int32_t sub = f.w.display();
        if (o.state() <= 50) {
            main_state(f);
        }
        display_state(f, sub);
    });
}
