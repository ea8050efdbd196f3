/*
 * Turns host input into the console's controller records. A probe writes the status of each port
 * and sets the number of served ports, which is 0 until then, so a pad read before the first probe
 * changes no entry. Stick positions pass through an octagonal mapping on the way.
 */
#include "n64os/controller_interface.hpp"

#include <cmath>

#include "n64os/callbacks.hpp"
#include "n64os/sdk_records.hpp"
#include "recomp/game_code.hpp"

namespace n64os {
namespace {

int g_served_ports = 0;

constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kQuarterPi = 0.7853982f;
constexpr float kPi = 3.1415927f;
constexpr float kOctagonAngle = 1.3941457f;
constexpr float kAxisRange = 82.0f;

std::int8_t stick_byte(float v) { return static_cast<std::int8_t>(recomp::low_byte(static_cast<std::uint32_t>(recomp::trunc_to_s32(v)))); }

}  // namespace

StickPosition map_stick_to_octagon(float x, float y) {
    // Limits the length to 1, so a corner input such as (1, 1) counts as full tilt.
    const float r = std::fmin(1.0f, std::sqrt(x * x + y * y));
    const float theta = std::atan2(y, x);
    // Adding a full turn makes the angle positive; fmod and the mirroring below fold it into 0 to
    // 45 degrees, since the eight sectors share one edge shape.
    float phi = std::fmod(theta + kTwoPi, kHalfPi);
    if (phi > kQuarterPi) {
        phi = kHalfPi - phi;
    }
    // Law of sines: the distance from the centre to the octagon's edge at phi, scaled by r. Full
    // tilt gives about 82 along an axis and 98.4 on a diagonal, or 69.6 per axis.
    const float range = kAxisRange * std::sin(kOctagonAngle) / std::sin(kPi - phi - kOctagonAngle) * r;
    return {stick_byte(std::cos(theta) * range), stick_byte(std::sin(theta) * range)};
}

std::int32_t probe_controllers(std::uint8_t* rdram, std::uint8_t* present_mask, std::uint32_t status_array) {
    g_served_ports = kControllerPorts;
    *present_mask = 0;
    const auto describe = controller_callbacks().describe_port;
    for (int port = 0; port < kControllerPorts; port++) {
        const OSContStatus status = OSContStatus::port(rdram, status_array, port);
        const PortDescription d = describe != nullptr ? describe(port) : PortDescription{0, 0};
        if (d.device != 0) {
            // A device code other than 1 still counts as present, but with type 0.
            status.set_type(d.device == 1 ? kStandardController : 0);
            status.set_status(d.accessory != 0 ? kAccessoryInserted : 0);
            status.set_error(0);
            *present_mask |= static_cast<std::uint8_t>(1u << port);
        } else {
            status.set_type(0);
            status.set_status(0);
            status.set_error(kControllerAbsent);
        }
    }
    return 0;
}

void read_pads(std::array<HostPad, kControllerPorts>& pads) {
    const auto fetch = controller_callbacks().fetch_pad_state;
    for (int port = 0; port < g_served_ports; port++) {
        HostPad& pad = pads[static_cast<std::size_t>(port)];
        std::uint16_t buttons = 0;
        float x = 0.0f, y = 0.0f;
        if (fetch != nullptr && fetch(port, &buttons, &x, &y)) {
            const StickPosition stick = map_stick_to_octagon(x, y);
            pad.button = buttons;
            pad.stick_x = stick.x;
            pad.stick_y = stick.y;
            pad.error = 0;
        } else {
            // Buttons and stick keep what the caller's array already held.
            pad.error = kControllerAbsent;
        }
    }
}

int served_controller_ports() { return g_served_ports; }

}  // namespace n64os
