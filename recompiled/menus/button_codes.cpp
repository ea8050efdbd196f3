// Button codes: character 0's new presses go into a ring of sixteen, and a code of the game data
// that matches the newest presses plays its sound and toggles its flag bit (bit 0x20 leaves the
// mode for the title, bit 0x40 sets every progress flag). Also the event steps' halfword copies.
// Game-loop thread only.
#include <cstdint>

#include "menus/menu_screen.hpp"
#include "shared/character_input.hpp"
#include "shared/routines.hpp"

namespace {
namespace button_codes {

constexpr std::uint16_t kLeaveForTitle = 0x20, kAllProgress = 0x40;
constexpr std::uint32_t kCodes = 7;
constexpr std::uint32_t kLeaveFrames = 30;

void copy_halfwords(std::uint8_t* rdram, std::uint32_t from, std::uint32_t to, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; i++) {
        recomp::store_u16(rdram, to + 2 * i, recomp::load_u16(rdram, from + 2 * i));
    }
}

// The code's record (an address from data) when the record and its masks lie in the console's
// memory; a code outside it is reported once and never matches.
bool code_in_memory(const game::ButtonCode& code) {
    using game::menus::in_console_memory;
    constexpr const char* kLeftOut = "the code is left out";
    return in_console_memory(code.address(), game::ButtonCode::kMasks, "A button code", kLeftOut) &&
           in_console_memory(code.address(), game::ButtonCode::kMasks + 2ull * code.presses(), "A button code",
                             kLeftOut);
}

// Whether the code's presses, newest last, are the ring's newest entries.
bool matches(std::uint8_t* rdram, const game::ButtonCodeRing& ring, const game::ButtonCode& code) {
    std::int32_t i = ring.index();
    for (std::uint32_t j = code.presses() + 1u; j >= 2; j--) {
        const std::uint32_t wanted = recomp::load_u16(rdram, code.address() + 2 * j);
        if (wanted != ring.masks(static_cast<std::uint32_t>(i) % game::ButtonCodeRing::kEntries)) {
            return false;
        }
        i = i - 1 < 0 ? game::ButtonCodeRing::kEntries - 1 : i - 1;
    }
    return true;
}

}  // namespace button_codes
}  // namespace

// The per-frame step: a frame with new presses of character 0 adds their mask to the ring.
void func_80077A48(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x18);
    const auto input = game::character_input(rdram, 0);
    const std::uint16_t pressed = input ? input->pressed() : 0;
    if (pressed == 0) {
        return;
    }
    const game::ButtonCodeRing ring(rdram, game::kButtonCodeRing);
    std::int16_t index = static_cast<std::int16_t>(ring.index() + 1);
    if (index == game::ButtonCodeRing::kEntries) {
        index = 0;
    }
    ring.set_index(index);
    ring.set_masks(static_cast<std::uint32_t>(index) % game::ButtonCodeRing::kEntries, pressed);
    recomp::call<void>(rdram, ctx, func_80077AC8, game::kButtonCodeRing.address);
}

// Compares the seven codes with the ring at a0 and acts on the codes that match.
void func_80077AC8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace button_codes;
    const auto [ring_at] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const game::ButtonCodeRing ring(rdram, ring_at);
    for (std::uint32_t k = 0; k < kCodes; k++) {
        const game::ButtonCode code(rdram, game::kButtonCodes.load(rdram, k));
        if (code_in_memory(code) && matches(rdram, ring, code)) {
            game::play_sound(rdram, ctx, static_cast<std::int32_t>(code.sound()), 0u);
            game::kDebugSwitch.store(rdram,
                              static_cast<std::uint16_t>(game::kDebugSwitch.load(rdram) ^ (1u << k)));
        }
    }
    const std::uint16_t flags = game::kDebugSwitch.load(rdram);
    if ((flags & kLeaveForTitle) != 0) {
        game::kDebugSwitch.store(rdram, static_cast<std::uint16_t>(flags & ~kLeaveForTitle));
        const game::GameState state(rdram, game::kGameState);
        state.set_leave_request(1);
        state.set_leave_retraces(kLeaveFrames);
        state.set_requested_mode(game::GameState::kModeButtonWait);
    }
    if ((game::kDebugSwitch.load(rdram) & kAllProgress) != 0) {
        game::kDebugSwitch.store(rdram,
                          static_cast<std::uint16_t>(game::kDebugSwitch.load(rdram) & ~kAllProgress));
        const game::PlayState play(rdram, game::kPlayState);
        play.set_progress_high(0xFFFFFFFFu);
        play.set_progress_low(0xFFFFFFFFu);
    }
}

// The event steps' first halfword table over the shared one.
void func_80077CF4(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x18);
    recomp::call<void>(rdram, ctx, func_80077D54, game::kEventHalfwordsA.address, game::kEventHalfwords.address,
                       game::kEventHalfwords.count());
}

// The event steps' second halfword table over the shared one.
void func_80077D24(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x18);
    recomp::call<void>(rdram, ctx, func_80077D54, game::kEventHalfwordsB.address, game::kEventHalfwords.address,
                       game::kEventHalfwords.count());
}

// Copies a2 (low 16 bits) halfwords from a0 to a1 in ascending order.
void func_80077D54(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [from, to, count] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    button_codes::copy_halfwords(rdram, from, to, recomp::low_half(count));
}
