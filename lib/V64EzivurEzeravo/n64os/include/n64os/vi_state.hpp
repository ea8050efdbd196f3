#pragma once

#include <array>
#include <chrono>
#include <cstdint>

// The double-buffered video-interface settings that the game's VI calls change, and the fourteen
// VI register values built from them for each presented frame. The types here hold no lock: the
// VI interface (video_interface.hpp) guards its one instance with the events mutex and the VI
// snapshot mutex.
namespace n64os {

// State flag: blank the screen.
inline constexpr std::uint32_t kViBlankScreen = 0x20;

// The dummy framebuffers shown while no game runs, and after a soft reset.
inline constexpr std::uint32_t kDummyFramebuffer0 = 0x80700000u;
inline constexpr std::uint32_t kDummyFramebuffer1 = 0x80725800u;
inline constexpr std::uint32_t kDefaultViControl = 0x311E;

struct ViState {
    // Host pointer to an OSViMode record in RDRAM's host word order (in RDRAM, or the runtime's
    // default_vi_mode); null when no mode was set.
    const std::uint8_t* mode = nullptr;
    std::uint32_t framebuffer = 0;    // N64 address
    std::uint32_t retrace_mq = 0;     // N64 address of the retrace queue, 0 unbound
    std::uint32_t retrace_msg = 0;
    std::uint32_t state_flags = 0;    // kViBlankScreen
    std::uint32_t control = 0;        // the VI control word
    std::uint32_t retrace_count = 1;  // a retrace message every that many VIs
};

// The VI registers in the console's order.
struct ViRegisterSnapshot {
    std::uint32_t status = 0, origin = 0, width = 0, intr = 0, current = 0, burst = 0, v_sync = 0, h_sync = 0,
                  leap = 0, h_start = 0, v_start = 0, v_burst = 0, x_scale = 0, y_scale = 0;

    bool operator==(const ViRegisterSnapshot&) const = default;
};
static_assert(sizeof(ViRegisterSnapshot) == 14 * 4);

// The runtime's own OSViMode record (not in RDRAM), in RDRAM's host word order, used while no
// game runs and after a soft reset.
const std::uint8_t* default_vi_mode();

// One word of an OSViMode record reached through a host pointer (offsets of OSViMode).
std::uint32_t vi_mode_word(const std::uint8_t* mode, std::uint32_t offset);

// The registers of the frame that state shows: status the control word, origin the physical
// framebuffer address plus the first field's origin, h_start 0 while the screen is blanked, the
// rest from the mode and its first field set. A state without a mode gives the mode fields 0.
ViRegisterSnapshot build_vi_snapshot(const ViState& state);

// The control-word changes of the SDK's special-feature request bits, applied in bit order.
void apply_vi_special_features(ViState& state, std::uint32_t bits);

// The two VI states: setters change next(); swap() makes the next state current and copies it
// into the new next state, so settings carry over.
class ViStatePair {
public:
    ViState& next() { return states_[current_ ^ 1]; }
    const ViState& next() const { return states_[current_ ^ 1]; }
    const ViState& current() const { return states_[current_]; }
    void swap();
    // Both states as at start: no mode, framebuffer 0, control 0, retrace count 1; index 0.
    void reset_initial();
    // Both states in the soft-reset form: the default mode, control 0x311E, the dummy
    // framebuffers (state 0 the first, state 1 the second); index 0.
    void reset_after_soft_reset();

private:
    std::array<ViState, 2> states_{};
    int current_ = 0;
};

// The retrace countdown of the VI Thread: a message every retrace_count VIs. A reload with 0
// makes the countdown pass 0, and no message follows any more.
class RetraceCountdown {
public:
    // One VI: true when the retrace message is due; then reloads from retrace_count.
    bool step(std::uint32_t retrace_count) {
        if (--remaining_ == 0) {
            remaining_ = retrace_count;
            return true;
        }
        return false;
    }

private:
    std::int64_t remaining_ = 1;
};

// The deadline of VI number vi_count since base, at 60 VIs a second. A deadline in the past, or
// two or more whole seconds ahead of now, becomes now.
std::chrono::steady_clock::time_point vi_deadline(std::chrono::steady_clock::time_point base, std::uint64_t vi_count,
                                                  std::chrono::steady_clock::time_point now);

// The VI count after a wait: VIs since the time base, plus one.
std::uint64_t vi_count_after(std::chrono::nanoseconds since_base);

}  // namespace n64os
