/*
 * Turns a game's video settings into register values and works out when each VI falls. Setters
 * change the state to be shown next; build_vi_snapshot reads it together with its mode's words,
 * and ViStatePair::swap then makes it current. No locks are taken here, so callers must serialise
 * access to a shared pair.
 */
#include "n64os/vi_state.hpp"

#include <cstring>

#include "n64os/sdk_records.hpp"

namespace n64os {
namespace {

// Words of the default mode: type 2 in the first byte, then the common registers, then two
// identical field-register sets.
constexpr std::uint32_t kFieldOrigin = 0x280, kFieldYScale = 0x400, kFieldVStart = 0x002501FF,
                        kFieldVBurst = 0x000E0204, kFieldVIntr = 2;
alignas(4) constexpr std::array<std::uint32_t, 20> kDefaultViMode = {
    0x02000000u, kDefaultViControl, 0x140,      0x03E52239,   0x20D,       0xC15,        0x0C150C15,
    0x006C02EC,  0x200,             0,          kFieldOrigin, kFieldYScale, kFieldVStart, kFieldVBurst,
    kFieldVIntr, kFieldOrigin,      kFieldYScale, kFieldVStart, kFieldVBurst, kFieldVIntr,
};

// The console's direct-mapped segments lose their top three bits; other addresses stay.
std::uint32_t physical_address(std::uint32_t address) {
    return (address >= 0x80000000u && address < 0xC0000000u) ? (address & 0x1FFFFFFFu) : address;
}

}  // namespace

const std::uint8_t* default_vi_mode() { return reinterpret_cast<const std::uint8_t*>(kDefaultViMode.data()); }

// `offset` is in bytes. A null mode reads as zeroes, so a snapshot can be built before a mode is
// set.
std::uint32_t vi_mode_word(const std::uint8_t* mode, std::uint32_t offset) {
    if (mode == nullptr) {
        return 0;
    }
    std::uint32_t v;
    std::memcpy(&v, mode + offset, sizeof(v));
    return v;
}

// Control comes from the state, not the mode, so special-feature changes show. A framebuffer at
// 0x80200000 with the default mode gives origin 0x00200000 + 0x280 = 0x00200280.
ViRegisterSnapshot build_vi_snapshot(const ViState& state) {
    const std::uint8_t* m = state.mode;
    auto field = [m](std::uint32_t reg) { return vi_mode_word(m, OSViMode::kField0 + reg); };
    ViRegisterSnapshot s;
    s.status = state.control;
    s.origin = physical_address(state.framebuffer) + field(OSViMode::kOrigin);
    s.width = vi_mode_word(m, OSViMode::kWidth);
    s.intr = field(OSViMode::kVIntr);
    s.current = 0;
    s.burst = vi_mode_word(m, OSViMode::kBurst);
    s.v_sync = vi_mode_word(m, OSViMode::kVSync);
    s.h_sync = vi_mode_word(m, OSViMode::kHSync);
    s.leap = vi_mode_word(m, OSViMode::kLeap);
    s.h_start = (state.state_flags & kViBlankScreen) ? 0 : vi_mode_word(m, OSViMode::kHStart);
    s.v_start = field(OSViMode::kVStart);
    s.v_burst = field(OSViMode::kVBurst);
    s.x_scale = vi_mode_word(m, OSViMode::kXScale);
    s.y_scale = field(OSViMode::kYScale);
    return s;
}

// On is tested before off, so off wins when one call carries both bits of a pair.
void apply_vi_special_features(ViState& state, std::uint32_t bits) {
    std::uint32_t& c = state.control;
    if (bits & kViGammaOn) c |= 0x08;
    if (bits & kViGammaOff) c &= ~0x08u;
    if (bits & kViGammaDitherOn) c |= 0x04;
    if (bits & kViGammaDitherOff) c &= ~0x04u;
    if (bits & kViDivotOn) c |= 0x10;
    if (bits & kViDivotOff) c &= ~0x10u;
    if (bits & kViDitherFilterOn) {
        c &= ~0x300u;
        c |= 0x10000;
    }
    // The on case clears bits 0x300; here they come back from the mode's own control word.
    if (bits & kViDitherFilterOff) {
        c &= ~0x10000u;
        c |= vi_mode_word(state.mode, OSViMode::kCtrl) & 0x300u;
    }
}

// The replaced state is overwritten with the new current one, so a setter that changes one field
// before the next VI keeps the rest.
void ViStatePair::swap() {
    current_ ^= 1;
    states_[current_ ^ 1] = states_[current_];
}

void ViStatePair::reset_initial() {
    states_[0] = ViState{};
    states_[1] = ViState{};
    current_ = 0;
}

void ViStatePair::reset_after_soft_reset() {
    for (int i = 0; i < 2; i++) {
        states_[i] = ViState{};
        states_[i].mode = default_vi_mode();
        states_[i].control = kDefaultViControl;
        states_[i].framebuffer = i == 0 ? kDummyFramebuffer0 : kDummyFramebuffer1;
    }
    current_ = 0;
}

std::chrono::steady_clock::time_point vi_deadline(std::chrono::steady_clock::time_point base, std::uint64_t vi_count,
                                                  std::chrono::steady_clock::time_point now) {
    using namespace std::chrono;
    // Multiplying before dividing keeps truncation from building up: count 1 gives 16666 µs, count
    // 60 exactly 1000000.
    const auto deadline = base + microseconds(vi_count * 1'000'000u / 60u);
    // Taken as an unsigned difference, a deadline in the past is also "far ahead".
    const auto ahead_ns = static_cast<std::uint64_t>(duration_cast<nanoseconds>(deadline - now).count());
    // Whole seconds are compared, so a deadline just under two seconds ahead still stands.
    if (ahead_ns / 1'000'000'000u > 1) {
        return now;
    }
    return deadline;
}

// 20 ms is 1.2 periods and gives 2; 100 ms gives 7, so a late caller skips missed VIs.
std::uint64_t vi_count_after(std::chrono::nanoseconds since_base) {
    return static_cast<std::uint64_t>(since_base.count()) * 60u / 1'000'000'000u + 1;
}

}  // namespace n64os
