#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_callbacks.hpp"
#include "audio/audio.hpp"

namespace {

namespace audio = zentorik::audio;

struct RemainingCase {
    std::uint64_t pending_output;
    std::uint32_t input_hz, output_hz, largest;
    std::uint32_t expected;
};

TEST(AudioOutput, FramesRemainingConvertsToTheGameRateLessOneSixtieth) {
    const RemainingCase cases[] = {
        {4800, 32000, 48000, 0, 2667},    // 3200 input frames less 533
        {4800, 32000, 48000, 1000, 1000}, // capped by the largest buffer seen
        {700, 32000, 48000, 0, 0},        // less than a sixtieth of a second pending
        {800, 48000, 48000, 0, 0},        // exactly a sixtieth
        {4800, 32000, 0, 0, 0},           // no output rate
    };
    for (const RemainingCase& c : cases) {
        EXPECT_EQ(audio::frames_remaining_at_input(c.pending_output, c.input_hz, c.output_hz, c.largest), c.expected)
            << c.pending_output << " frames at " << c.input_hz << "/" << c.output_hz;
    }
}

TEST(AudioOutput, ConversionUndoesTheWordOrderAndAppliesHalfTheVolume) {
    const std::vector<std::int16_t> samples = {32767, -32768, 0, 16384};  // pairs stored right, left
    std::vector<float> out(samples.size());
    audio::convert_samples(samples, 1.0f, out);
    EXPECT_FLOAT_EQ(out[0], -0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.49998474f);
    EXPECT_FLOAT_EQ(out[2], 0.25f);
    EXPECT_FLOAT_EQ(out[3], 0.0f);
    audio::convert_samples(samples, 0.0f, out);
    EXPECT_EQ(out[1], 0.0f);
}

TEST(AudioOutput, MasterVolumeIsClamped) {
    audio::set_master_volume(3.0f);
    EXPECT_EQ(audio::master_volume(), 1.0f);
    audio::set_master_volume(-1.0f);
    EXPECT_EQ(audio::master_volume(), 0.0f);
    audio::set_master_volume(0.25f);
    EXPECT_EQ(audio::master_volume(), 0.25f);
    audio::set_master_volume(1.0f);
}

// The whole path on SDL's dummy driver, which plays in real time and writes nothing.
TEST(AudioOutput, DummyDeviceTakesBuffersWithinTheLimits) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(audio::init());
    EXPECT_TRUE(audio::init());  // already open: not reopened
    std::string opened = testing::internal::GetCapturedStdout();
    EXPECT_NE(opened.find("Audio initialized: driver=dummy, output=48000 Hz, stereo float32, device buffer="),
              std::string::npos)
        << opened;
    EXPECT_EQ(opened.find("Audio initialized", 1), std::string::npos) << "printed twice: " << opened;

    testing::internal::CaptureStdout();
    audio::set_input_frequency(48000);  // the current rate with a converter: nothing happens
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    audio::set_input_frequency(32000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Audio input frequency: 32000 Hz\n");
    EXPECT_EQ(audio::get_frames_remaining(), 0u);

    std::vector<std::int16_t> big(audio::kMaxSamplesPerBuffer + 2, 1000);
    testing::internal::CaptureStderr();
    audio::queue_samples(big.data(), audio::kMaxSamplesPerBuffer + 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Rejected invalid N64 audio buffer: 131074 samples (maximum 131072)\n");
    EXPECT_EQ(audio::get_frames_remaining(), 0u);

    // 131,073 samples count as 131,072: accepted, and what waits never exceeds the largest buffer.
    testing::internal::CaptureStderr();
    audio::queue_samples(big.data(), audio::kMaxSamplesPerBuffer + 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::uint32_t remaining = audio::get_frames_remaining();
    EXPECT_GT(remaining, 0u);
    EXPECT_LE(remaining, audio::kMaxSamplesPerBuffer / 2);

    audio::queue_samples(nullptr, 100);   // ignored
    audio::queue_samples(big.data(), 1);  // ignored
    audio::set_input_frequency(0);        // ignored

    audio::shutdown();
    EXPECT_EQ(audio::get_frames_remaining(), 0u);
    audio::queue_samples(big.data(), 64);  // no device: nothing happens
}

// A playback device that goes away (headphones unplugged) is replaced by the default device, as
// the event pump meets SDL's event; other devices' events change nothing.
TEST(AudioOutput, ARemovedOutputDeviceIsReplacedByTheDefaultDevice) {
    const auto device_event = [](std::uint32_t type, std::uint32_t which, std::uint8_t capture) {
        SDL_Event event{};
        event.adevice.type = type;
        event.adevice.which = which;
        event.adevice.iscapture = capture;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    };
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(audio::init());
    const std::uint32_t first = audio::open_device_id();
    ASSERT_NE(first, 0u);
    device_event(SDL_AUDIODEVICEREMOVED, first + 7, 0);  // another device
    device_event(SDL_AUDIODEVICEREMOVED, first, 1);      // a capture device of the same number
    device_event(SDL_AUDIODEVICEADDED, 0, 0);            // a device added while one is open
    zentorik::app::pump_events(0);
    EXPECT_EQ(audio::open_device_id(), first);
    testing::internal::GetCapturedStdout();

    testing::internal::CaptureStdout();
    device_event(SDL_AUDIODEVICEREMOVED, first, 0);  // SDL may give the new device the same number
    zentorik::app::pump_events(0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(audio::open_device_id(), 0u);
    EXPECT_EQ(out.find("The audio output device was removed; opening the default device again.\n"
                       "Audio initialized: driver=dummy"),
              0u)
        << out;
    // The game's sound goes on, on the new device.
    std::vector<std::int16_t> samples(3200, 1000);
    audio::queue_samples(samples.data(), samples.size());
    EXPECT_GT(audio::get_frames_remaining(), 0u);

    audio::shutdown();
    SDL_AudioDeviceEvent added{};
    added.type = SDL_AUDIODEVICEADDED;
    audio::handle_device_event(added);
    EXPECT_EQ(audio::open_device_id(), 0u) << "after the shutdown nothing is opened";
}

}  // namespace
