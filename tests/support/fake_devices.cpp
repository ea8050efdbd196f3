/*
 * Holds one audio record and one controller script in function-local statics, which the installed
 * callbacks reach because they capture nothing. Each install call resets its object in place, so
 * references from earlier calls stay valid but show the new state. Tests set fields through the
 * returned reference, and the callbacks read them on their next call.
 */
#include "support/fake_devices.hpp"

namespace test {
namespace {

FakeAudioOutput& audio() {
    static FakeAudioOutput a;
    return a;
}

ScriptedControllers& controllers() {
    static ScriptedControllers c;
    return c;
}

}  // namespace

FakeAudioOutput& install_fake_audio_output(bool with_pending_frames) {
    audio() = FakeAudioOutput{};
    n64os::AudioOutputCallbacks callbacks;
    callbacks.push_samples = [](const std::int16_t* samples, std::size_t count) {
        // Keeps the pointer, not the samples, so their contents must be checked while the buffer
        // still holds them.
        audio().pushes.push_back({samples, count});
    };
    if (with_pending_frames) {
        callbacks.pending_frames = [] { return audio().pending_frames; };
    }
    callbacks.change_sample_rate = [](std::uint32_t hz) { audio().rates.push_back(hz); };
    n64os::install_audio_callbacks(callbacks);
    return audio();
}

ScriptedControllers& install_scripted_controllers() {
    controllers() = ScriptedControllers{};
    n64os::ControllerCallbacks callbacks;
    callbacks.poll_devices = [] { controllers().polls++; };
    callbacks.fetch_pad_state = [](int port, std::uint16_t* buttons, float* x, float* y) {
        // Noted before the reads check, so failed fetches count too.
        controllers().fetched_ports.push_back(port);
        const ScriptedPort& p = controllers().ports.at(static_cast<std::size_t>(port));
        if (!p.reads) {
            return false;
        }
        *buttons = p.buttons;
        *x = p.stick_x;
        *y = p.stick_y;
        return true;
    };
    callbacks.describe_port = [](int port) { return controllers().ports.at(static_cast<std::size_t>(port)).description; };
    n64os::install_input_callbacks(callbacks);
    return controllers();
}

}  // namespace test
