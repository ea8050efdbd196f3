// The save point of a stage: once its progress flag is set, the player stepping into its
// rectangle opens a save dialog; a confirmation writes the player's progress into the current
// save slot and saves it to the EEPROM. Game-loop thread only; the save thread runs while the
// point waits on its busy word.
#include <array>
#include <cstdint>
#include <optional>

#include "events/event_scene.hpp"
#include "menus/menu_screen.hpp"
#include "shared/character_input.hpp"
#include "shared/routines.hpp"

namespace {
namespace save_point {

using namespace game::events;
namespace menus = game::menus;

// One value is handled per frame. The normal path is kArmed, kOpen, kWaitForPage, kChoose,
// kCountDown, kSaving, kClose, kAway and back to kArmed; a cancel goes from kChoose straight to
// kClose. The numbers have gaps, and a value without a name here leaves the object idle.
enum State : std::int32_t {
    kArmed = 0,
    kOpen = 1,
    kWaitForPage = 4,
    kChoose = 6,
    kCountDown = 7,
    kSaving = 8,
    kClose = 10,
    kAway = 52,
};

constexpr std::uint32_t kArmedFlag = 0x80000;  // of the progress mask's low word
constexpr std::int32_t kConfirm = 15, kCancel = 14;
constexpr std::uint32_t kConfirmSound = 173, kCancelSound = 38;
constexpr std::int32_t kThreadCountdown = 8, kHeldConfirm = 77;
constexpr double kRearmDistance = 150.0;
// The shadow sits 4 right of and 4 below the cursor: 128 + 4 = 132 across, and 98 + 4 = 102 down
// in kImages. Change the offsets together.
constexpr std::int32_t kCursorLeft = 128, kShadowLeft = 132, kShadowDrop = 4;

// The five images of the dialog: where their records come from (entries of the pooled-element
// records), where they sit, their alpha and draw order, and whether they show at once.
struct Image {
    // An index, not an address; open_dialog multiplies it by 4 to reach the table entry.
    std::uint32_t record;
    std::int32_t left, top;
    std::uint8_t alpha, order, shown;
};
// The order matters: entry 0 is the moving cursor, entry 1 its shadow, and entry 2 the one whose
// palette open_dialog changes. Cursor and shadow start hidden until start_cursor shows them.
constexpr std::array<Image, 5> kImages{{
    {0, kCursorLeft, 98, 255, 120, 0},
    {23, kShadowLeft, 102, 136, 110, 0},
    {1, 96, 64, 136, 10, 1},
    {2, 96, 96, 136, 10, 1},
    {3, 96, 128, 136, 10, 1},
}};
constexpr std::uint16_t kFramePaletteColour = 13;

// Image i keeps its handle in vars 1 + i, so the five images fill vars 1 to 5. Vars 6 holds the
// save countdown, which a sixth image would overwrite. The signed cast turns a stored 0xFFFFFFFF
// back into -1.
std::int32_t handle(const game::GameObject& self, std::uint32_t i) { return static_cast<std::int32_t>(self.vars(1 + i)); }

// The image of a handle the point took; nothing for a take that found the pool full (-1).
std::optional<game::ImageElement> image(std::uint8_t* rdram, const game::GameObject& self, std::uint32_t i) {
    const std::int32_t h = handle(self, i);
    // The sign is tested first, because the cast to unsigned is only meaningful for a handle of 0
    // or more.
    if (h < 0 || static_cast<std::uint32_t>(h) >= game::kImagePoolElements.count()) {
        return std::nullopt;
    }
    return menus::pooled(rdram, game::kImagePool, static_cast<std::uint32_t>(h));
}

std::optional<game::GameObject> character(std::uint8_t* rdram) {
    return game::objects::slot_object(rdram, character_slot(rdram, current_character(rdram)), "func_8006EFC0");
}
// Lets the character's behaviour run again (the stop suspended it).
void resume_character(std::uint8_t* rdram) {
    if (const auto c = character(rdram)) {
        c->set_flags(c->flags() & ~game::objects::kSuspended);
    }
}
void set_confirm_counter(std::uint8_t* rdram, std::int32_t value) {
    if (const auto input = game::character_input(rdram, current_character(rdram) & 3)) {
        input->set_hold(kConfirm, value);
    }
}

// Only x and z count, height does not. The comparisons are strict, so a character exactly on an
// edge is outside.
bool inside_rectangle(std::uint8_t* rdram, const game::GameObject& c) {
    const double x = recomp::f32_to_f64(c.pos(0)), z = recomp::f32_to_f64(c.pos(2));
    return game::kSavePointLeftX.load(rdram) < x && x < game::kSavePointRightX.load(rdram) &&
           game::kSavePointNearZ.load(rdram) < z && z < game::kSavePointFarZ.load(rdram);
}

void open_dialog(std::uint8_t* rdram, RegisterContext* ctx, const game::GameObject& self) {
    const game::MessageWindow w(rdram, game::kMessageWindow);
    w.set_x(103);
    w.set_y(70);
    w.set_marker_glyph(0);
    w.set_marker_frames(0);
    w.set_marker_period(1);
    w.set_default_speed(0);
    w.set_text(game::kSavePointPage.load(rdram));
    w.set_state(game::MessageWindow::kPageRequested);
    game::init_pool(rdram, ctx, game::kImagePool.address, game::kImagePoolElements.address,
                    game::kImagePoolHandles.address, game::kImagePoolElements.count());
    // Every handle is stored, a failed take included, so that later steps and the close can tell
    // which images exist.
    for (std::uint32_t i = 0; i < kImages.size(); i++) {
        const std::uint32_t record = recomp::load_u32(rdram, game::kPooledElementRecords + 4 * kImages[i].record);
        self.set_vars(1 + i, static_cast<std::uint32_t>(game::take_pool_handle(rdram, ctx, game::kImagePool.address,
                                                                               record)));
    }
    for (std::uint32_t i = 0; i < kImages.size(); i++) {
        const auto e = image(rdram, self, i);
        if (!e) {
            game::objects::report_once("The save point's dialog found the image pool full; an image is left out.");
            continue;
        }
        menus::place(*e, kImages[i].left, kImages[i].top);
        e->set_alpha(kImages[i].alpha);
        e->set_sort_key(kImages[i].order);
        e->set_visible(kImages[i].shown);
        if (i == 2) {
            recomp::store_u16(rdram, e->palette(), kFramePaletteColour);
        }
    }
    // The dialog goes on even when images are missing, since each later use checks its handle
    // again.
    self.set_state(kWaitForPage);
}

void start_cursor(std::uint8_t* rdram, const game::GameObject& self) {
    for (std::uint32_t i = 0; i < 2; i++) {
        if (const auto e = image(rdram, self, i)) {
            e->set_visible(1);
        }
    }
    const game::MenuChoice c(rdram, game::kSavePointChoice);
    c.set_direction(1);
    c.set_frames_left(16);
    // The same height as the cursor's top in kImages, so the movement starts where the image
    // already stands.
    c.set_position(98);
    c.set_speed(0.0f);
    c.set_speed_change(0.25f);
    c.set_period(16);
    self.set_state(kChoose);
}

void choose(std::uint8_t* rdram, RegisterContext* ctx, const game::GameObject& self) {
    const std::uint32_t c = current_character(rdram);
    // Confirm is tested before cancel, so it wins when both are pressed in one frame. Either one
    // returns before the cursor moves.
    if (game::scenes::pressed(rdram, c, kConfirm)) {
        game::play_sound(rdram, ctx, kConfirmSound, 0u);
        // The progress goes into the slot before the countdown starts, so it is in place by the
        // time the save begins. The stored index is one above the current one and is cut to 8
        // bits.
        write_progress(rdram, static_cast<std::uint8_t>(game::scenes::play(rdram).progress_index() + 1), KeptLives::filtered);
        recomp::call<void>(rdram, ctx, func_80002C70);
        self.set_vars(6, static_cast<std::uint32_t>(kThreadCountdown));
        self.set_state(kCountDown);
        return;
    }
    if (game::scenes::pressed(rdram, c, kCancel)) {
        game::play_sound(rdram, ctx, kCancelSound, 0u);
        self.set_state(kClose);
        return;
    }
    const game::MenuChoice choice(rdram, game::kSavePointChoice);
    // The routine gets the addresses of the choice's fields, so the position is read only after
    // this call.
    recomp::call<void>(rdram, ctx, func_80011564, choice.period_address(), choice.frames_left_address(),
                       choice.speed_change_address(), choice.speed_address(), choice.direction_address(),
                       choice.position_address());
    if (const auto e = image(rdram, self, 0)) {
        menus::place(*e, kCursorLeft, choice.position());
    }
    if (const auto e = image(rdram, self, 1)) {
        menus::place(*e, kShadowLeft, choice.position() + kShadowDrop);
    }
}

void close_dialog(std::uint8_t* rdram, RegisterContext* ctx, const game::GameObject& self) {
    resume_character(rdram);
    const game::MessageWindow w(rdram, game::kMessageWindow);
    w.set_x(75);
    w.set_y(183);
    w.set_state(game::MessageWindow::kClosed);
    w.set_marker_period(5);
    w.set_marker_frames(4);
    w.set_marker_glyph(11);
    // open_dialog set the default speed to 0; here it comes back from the play state.
    w.set_default_speed(game::scenes::play(rdram).reveal_speed());
    for (std::uint32_t i = 0; i < kImages.size(); i++) {
        // A handle of -1 yields no image and is therefore not released.
        if (image(rdram, self, i)) {
            game::release_pool_handle(rdram, ctx, game::kImagePool.address,
                                      static_cast<std::uint32_t>(handle(self, i)));
        }
    }
    set_confirm_counter(rdram, kHeldConfirm);
    const auto state = game::scenes::game_state(rdram);
    // Sets the bit again that the armed state cleared when the dialog opened.
    state.set_callback_bits(static_cast<std::uint8_t>(state.callback_bits() | game::GameState::kUpdateOn));
    resume_character(rdram);
    // Not kArmed, because the player still stands in the rectangle and the dialog would open again
    // at once.
    self.set_state(kAway);
}

}  // namespace save_point
}  // namespace

// The save point's behaviour: one state of its dialog per frame.
void func_8006EFC0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace save_point;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const std::int32_t own_slot = game::objects::slot_argument(a0);
    const auto self = game::objects::slot_object(rdram, own_slot, __func__);
    if (!self) {
        return;
    }
    switch (self->state()) {
        case kArmed:
            // The tests run left to right: the character is known to exist before it is
            // dereferenced, and it is stopped only once the others have passed. If the stop is
            // refused, the point stays armed and tries again next frame.
            if ((game::scenes::play(rdram).progress_low() & kArmedFlag) != 0 && character(rdram) && inside_rectangle(rdram, *character(rdram)) &&
                game::stop_character(rdram, ctx)) {
                self->set_state(kOpen);
                const auto state = game::scenes::game_state(rdram);
                state.set_callback_bits(static_cast<std::uint8_t>(state.callback_bits() & ~game::GameState::kUpdateOn));
            }
            break;
        case kOpen:
            open_dialog(rdram, ctx, *self);
            break;
        case kWaitForPage:
            if (game::MessageWindow(rdram, game::kMessageWindow).state() == game::MessageWindow::kComplete) {
                start_cursor(rdram, *self);
            }
            break;
        case kChoose:
            choose(rdram, ctx, *self);
            break;
        case kCountDown: {
            const auto left = static_cast<std::int32_t>(self->vars(6)) - 1;
            self->set_vars(6, static_cast<std::uint32_t>(left));
            // The count must fall below zero: from 8 it reaches 0 on the eighth frame, and the
            // ninth gives -1 and starts the save.
            if (left < 0) {
                recomp::call<void>(rdram, ctx, func_80002BF4);
                self->set_state(kSaving);
            }
            break;
        }
        case kSaving:
            // While the busy word is nonzero the state just polls again next frame. Afterwards the
            // dialog closes whether or not a failure was reported.
            if (game::kSaveBusy.load(rdram) == 0) {
                recomp::call<void>(rdram, ctx, func_80002D08);
                report_save_failure(rdram);
                self->set_state(kClose);
            }
            break;
        case kClose:
            close_dialog(rdram, ctx, *self);
            break;
        case kAway: {
            const std::int32_t c = character_slot(rdram, current_character(rdram));
            const float d = game::distance_between(rdram, ctx, static_cast<std::uint32_t>(own_slot),
                                                   static_cast<std::uint32_t>(c));
            // At exactly 150 the point stays disarmed; the player must be farther away.
            if (recomp::f32_to_f64(d) > kRearmDistance) {
                self->set_state(kArmed);
            }
            break;
        }
        default:
            break;
    }
}
