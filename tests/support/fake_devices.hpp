#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "n64os/callbacks.hpp"

// A fake audio output and scripted controllers, installed as the runtime's audio and controller
// callbacks. Both are driven from the test's own thread (the game thread's role).
namespace test {

struct FakeAudioOutput {
    struct Push {
        const std::int16_t* samples;
        std::size_t count;
    };
    std::vector<Push> pushes;
    std::vector<std::uint32_t> rates;  // every change_sample_rate
    std::uint32_t pending_frames = 0;
};

// Installs push_samples, change_sample_rate and, when with_pending_frames, pending_frames over a
// fresh record.
FakeAudioOutput& install_fake_audio_output(bool with_pending_frames = true);

struct ScriptedPort {
    n64os::PortDescription description{0, 0};
    bool reads = false;  // fetch_pad_state gives true
    std::uint16_t buttons = 0;
    float stick_x = 0.0f;
    float stick_y = 0.0f;
};

struct ScriptedControllers {
    std::array<ScriptedPort, 4> ports{};
    int polls = 0;
    std::vector<int> fetched_ports;
};

// Installs poll_devices, fetch_pad_state and describe_port over a fresh script (every port
// empty); drive_rumble stays unset.
ScriptedControllers& install_scripted_controllers();

}  // namespace test
