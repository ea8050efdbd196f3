#pragma once

#include <array>
#include <cstdint>

// The game's controller calls answered from the front-end's ControllerCallbacks. Game threads
// only (the game's controller thread): the port count is a plain value.
namespace n64os {

inline constexpr int kControllerPorts = 4;

// The runtime's record of one port's pad state.
struct HostPad {
    std::uint16_t button = 0;
    std::int8_t stick_x = 0;
    std::int8_t stick_y = 0;
    std::uint8_t error = 0;  // 0 read, 8 no response
};

struct StickPosition {
    std::int8_t x;
    std::int8_t y;
};

// Maps a stick position from -1..1 on each axis onto the console stick's octagonal range: 82 on
// the axes, about 98 on the diagonals, truncated toward zero. Single precision throughout.
StickPosition map_stick_to_octagon(float x, float y);

// osContInit: serves 4 ports from now on and writes one OSContStatus per port at status_array
// from describe_port; a connected port sets its bit in *present_mask. Gives 0.
std::int32_t probe_controllers(std::uint8_t* rdram, std::uint8_t* present_mask, std::uint32_t status_array);

// osContStartReadData: poll_devices, then the SI event message. Gives 0.
std::int32_t begin_pad_read(std::uint8_t* rdram);

// For each served port: fetch_pad_state with outputs preset to 0. A read fills button and stick
// and sets error 0; a port without a reading only gets error 8. Before the first probe no port is
// served and nothing changes.
void read_pads(std::array<HostPad, kControllerPorts>& pads);

// The number of served ports: 0 until the first probe, then 4.
int served_controller_ports();

}  // namespace n64os
