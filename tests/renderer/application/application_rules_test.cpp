// The Application's pure rules: the VI snapshot it reads through the host's registers and the
// multisampling record it builds for an antialiasing setting.
#include <gtest/gtest.h>

#include "opal/application/application.hpp"

namespace {

using Antialiasing = Opal::UserConfiguration::Antialiasing;

TEST(ApplicationRules, TheVideoInterfaceSnapshotMasksEachRegisterToItsWidth) {
    std::array<std::uint32_t, 14> registers;
    // With every bit set, each field read back is its own mask: 24 bits for origin, 12 for width,
    // 10 for intr, current and vSync, and all 32 for the rest checked here.
    registers.fill(0xFFFFFFFFu);
    std::array<std::uint32_t*, 14> pointers{};
    // The snapshot reads through pointers, in register order, so index 1 below is origin.
    for (std::size_t i = 0; i < registers.size(); ++i) pointers[i] = &registers[i];
    const Opal::VideoInterfaceRegisters vi = Opal::readVideoInterface(pointers);
    EXPECT_EQ(vi.status, 0xFFFFFFFFu);
    EXPECT_EQ(vi.origin, 0xFFFFFFu);
    EXPECT_EQ(vi.width, 0xFFFu);
    EXPECT_EQ(vi.intr, 0x3FFu);
    EXPECT_EQ(vi.current, 0x3FFu);
    EXPECT_EQ(vi.burst, 0xFFFFFFFFu);
    EXPECT_EQ(vi.vSync, 0x3FFu);
    EXPECT_EQ(vi.hSync, 0xFFFFFFFFu);
    EXPECT_EQ(vi.yScale, 0xFFFFFFFFu);

    pointers[1] = nullptr;  // a register the host does not give reads as 0
    EXPECT_EQ(Opal::readVideoInterface(pointers).origin, 0u);
}

TEST(ApplicationRules, AntialiasingKeepsItsSampleCountWithOrWithoutCustomSampleLocations) {
    struct Case {
        Antialiasing antialiasing;
        bool sampleLocations;
        std::uint32_t sampleCount;
        bool locationsEnabled;
    };
    // Without custom locations, 4x and 8x keep their sample counts and only the locations flag
    // stays off. With them, 2x turns the flag on, but a single sample does not: None gives false
    // either way.
    for (const Case& c : {Case{Antialiasing::None, false, 1, false}, Case{Antialiasing::MSAA4X, false, 4, false},
                          Case{Antialiasing::MSAA8X, false, 8, false}, Case{Antialiasing::None, true, 1, false},
                          Case{Antialiasing::MSAA2X, true, 2, true}}) {
        rhi::DeviceCapabilities caps;
        caps.sampleLocations = c.sampleLocations;
        const Opal::Multisampling m = Opal::multisamplingFor(c.antialiasing, caps);
        // The scoped enum has no stream output, hence the cast; the message identifies the failing
        // row.
        EXPECT_EQ(m.sampleCount, c.sampleCount) << static_cast<int>(c.antialiasing) << " " << c.sampleLocations;
        EXPECT_EQ(m.sampleLocationsEnabled, c.locationsEnabled);
        // Checked only without custom locations, where the positions must stay untouched.
        if (!c.sampleLocations) {
            EXPECT_EQ(m.sampleLocations[0].x, 0) << "the default positions";
        }
    }
}

}  // namespace
