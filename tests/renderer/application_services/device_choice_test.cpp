/*
 * Checks which graphics API and device the renderer ends up with, and the settings derived from
 * that device. Host describes a machine through the outcome of its Vulkan and D3D12 factories;
 * choose runs chooseDevice against it and collects the result together with the text printed to
 * both output streams. Fake interfaces hand out recording devices, so no graphics driver is
 * involved. The remaining tests call the decision functions directly with descriptions,
 * capabilities and limits, mostly as tables placed around the values where the answer changes.
 */
#include "opal/application_services/device_choice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_render_device.hpp"

namespace {

using Opal::ChosenDevice;
using Opal::GraphicsAPI;
using Opal::SetupResult;
using Opal::UserConfiguration;
using Opal::driverVersion;
using Config = UserConfiguration;

// An interface that creates a recording device with the given description, or none.
class FakeInterface final : public rhi::RenderInterface {
public:
    FakeInterface(bool makesDevice, rhi::DeviceDescription description, bool preferHDR)
        : makesDevice_(makesDevice), description_(std::move(description)), preferHDR_(preferHDR) {}
    // Returning null stands for an interface that found no usable device. Otherwise each call
    // makes a new device carrying the configured description and HDR preference, which are the
    // inputs the workaround check works from.
    std::unique_ptr<rhi::RenderDevice> create_device(const std::string&) override {
        if (!makesDevice_) return nullptr;
        auto device = std::make_unique<test::RecordingRenderDevice>();
        device->description = description_;
        device->capabilities.preferHDR = preferHDR_;
        return device;
    }
    const std::vector<std::string>& get_device_names() const override { return names_; }
    const rhi::InterfaceCapabilities& get_capabilities() const override { return capabilities_; }

private:
    bool makesDevice_;
    rhi::DeviceDescription description_;
    bool preferHDR_;
    std::vector<std::string> names_;
    rhi::InterfaceCapabilities capabilities_;
};

// What each API's factory does: no interface, an interface without a device, or a device.
enum class Outcome { NoInterface, NoDevice, Device };

// The factories made here point back into this object for preferHDR and the counters, so a Host
// must stay alive and in place while they are used.
struct Host {
    Outcome vulkan = Outcome::Device;
    Outcome d3d12 = Outcome::Device;
    // No workaround applies to this vendor and driver, so tests that reach D3D12 with the default
    // adapter also stay there.
    rhi::DeviceDescription d3d12Device{"D3D12 adapter", rhi::DeviceType::UNDEFINED, 0x1234, 1, 1ull << 30};
    bool preferHDR = false;
    int vulkanCreated = 0;
    int d3d12Created = 0;

    Opal::GraphicsInterfaceFactories factories() {
        // Outcome and description are copied when factories() runs, while preferHDR is read later,
        // when an interface is made. A test that changes vulkan or d3d12 on an existing Host
        // therefore needs new factories, which choose fetches on each run.
        auto make = [this](Outcome outcome, rhi::DeviceDescription description, int& created) {
            return [this, outcome, description, &created]() -> std::unique_ptr<rhi::RenderInterface> {
                // Counted before the outcome is looked at, so a failed attempt counts too and zero
                // means that the API was not tried at all.
                ++created;
                if (outcome == Outcome::NoInterface) return nullptr;
                return std::make_unique<FakeInterface>(outcome == Outcome::Device, description, preferHDR);
            };
        };
        rhi::DeviceDescription lavapipe{"llvmpipe", rhi::DeviceType::UNDEFINED, 0x10005, 1, 0};
        // The order matters: Vulkan first, then D3D12.
        return {make(vulkan, lavapipe, vulkanCreated), make(d3d12, d3d12Device, d3d12Created)};
    }
};

struct Choice {
    ChosenDevice chosen;
    bool hardwareResolve = false;
    std::string out;
    std::string err;
};

// Captures both streams separately because the device description and the workaround notice go to
// standard output, while failures go to standard error. GoogleTest allows one capture per stream
// at a time, so both are ended here before the next run can start its own.
Choice choose(Host& host, const Config& config) {
    Choice run;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.chosen = Opal::chooseDevice(config, host.factories(), run.hardwareResolve);
    run.err = testing::internal::GetCapturedStderr();
    run.out = testing::internal::GetCapturedStdout();
    return run;
}

Config withAPI(GraphicsAPI api) {
    Config c;
    c.graphicsAPI = api;
    return c;
}

TEST(DeviceChoice, AutomaticTriesVulkanThenFallsBackToD3D12) {
    Host host;
    Choice run = choose(host, withAPI(GraphicsAPI::Automatic));
    EXPECT_EQ(run.chosen.result, SetupResult::Success);
    EXPECT_EQ(run.chosen.api, GraphicsAPI::Vulkan);
    // Once Vulkan has succeeded, the D3D12 factory is not called.
    EXPECT_EQ(host.d3d12Created, 0);
    // Vendor and driver are printed in hexadecimal, so driver version 1 appears as 0x1.
    EXPECT_NE(run.out.find("Device Name: llvmpipe\nDevice Vendor: 0x10005\nDriver Version: 0x1\n"), std::string::npos);

    // A missing interface and a missing device lead to the same fallback and the same message.
    for (Outcome failure : {Outcome::NoInterface, Outcome::NoDevice}) {
        Host broken;
        broken.vulkan = failure;
        run = choose(broken, withAPI(GraphicsAPI::Automatic));
        EXPECT_EQ(run.chosen.result, SetupResult::Success);
        EXPECT_EQ(run.chosen.api, GraphicsAPI::D3D12);
        EXPECT_EQ(run.err, "Unable to initialize a Vulkan device. Falling back to D3D12.\n");
        EXPECT_EQ(run.chosen.description.name, "D3D12 adapter");
    }
}

TEST(DeviceChoice, AnExplicitAPIGetsOneAttemptAndEachFailureItsResult) {
    struct Case {
        GraphicsAPI api;
        Outcome vulkan, d3d12;
        SetupResult result;
        const char* message;
    };
    // Each message is the complete text expected on standard error, so an extra or missing line
    // fails the row. In the Automatic rows the result comes from the second attempt: no Vulkan
    // interface followed by no D3D12 device ends as NoCompatibleDevice.
    const Case cases[] = {
        {GraphicsAPI::D3D12, Outcome::Device, Outcome::NoDevice, SetupResult::NoCompatibleDevice,
         "Unable to find compatible graphics device.\n"},
        {GraphicsAPI::D3D12, Outcome::Device, Outcome::NoInterface, SetupResult::GraphicsAPIFailed,
         "Unable to initialize graphics API.\n"},
        {GraphicsAPI::Vulkan, Outcome::NoDevice, Outcome::Device, SetupResult::NoCompatibleDevice,
         "Unable to find compatible graphics device.\n"},
        {GraphicsAPI::Metal, Outcome::Device, Outcome::Device, SetupResult::GraphicsAPINotAvailable,
         "Metal is not supported on this platform. Please select a different Graphics API.\n"},
        {static_cast<GraphicsAPI>(9), Outcome::Device, Outcome::Device, SetupResult::GraphicsAPINotAvailable,
         "Unknown Graphics API specified in configuration.\n"},
        {GraphicsAPI::Automatic, Outcome::NoInterface, Outcome::NoInterface, SetupResult::GraphicsAPIFailed,
         "Unable to initialize a Vulkan device. Falling back to D3D12.\nUnable to initialize graphics API.\n"},
        {GraphicsAPI::Automatic, Outcome::NoInterface, Outcome::NoDevice, SetupResult::NoCompatibleDevice,
         "Unable to initialize a Vulkan device. Falling back to D3D12.\nUnable to find compatible graphics device.\n"},
    };
    for (const Case& c : cases) {
        Host host;
        host.vulkan = c.vulkan;
        host.d3d12 = c.d3d12;
        const Choice run = choose(host, withAPI(c.api));
        EXPECT_EQ(run.chosen.result, c.result) << static_cast<int>(c.api);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.chosen.device, nullptr);
        // Vulkan would have worked in the D3D12 rows. An explicit choice that fails must report
        // its failure and not switch to the other API.
        if (c.api == GraphicsAPI::D3D12) {
            EXPECT_EQ(host.vulkanCreated, 0);
        }
    }
}

TEST(DeviceChoice, WorkaroundTableMovesOldDriversToVulkan) {
    struct Case {
        std::uint32_t vendor;
        std::uint64_t driver;
        const char* name;
        GraphicsAPI configured;
        Config::InternalColorFormat color;
        bool preferHDR;
        bool fallsBack;
    };
    const auto automatic = Config::InternalColorFormat::Automatic;
    const auto high = Config::InternalColorFormat::High;
    // Neighbouring rows mostly change one input to show which condition counts. Intel falls back
    // at build 2115 but not at 2116, even with D3D12 configured. Nvidia's 7514 falls back under
    // Automatic but not under explicit D3D12. The AMD driver ending in 4 falls back even with
    // D3D12 and High colour. With the one ending in 5, the RX 7900 and 7600 rows need Automatic
    // for both API and colour as well as preferHDR; changing one of these, or using an RX 6800,
    // keeps D3D12.
    const Case cases[] = {
        {Opal::kVendorIntel, driverVersion(31, 0, 101, 2115), "Intel", GraphicsAPI::D3D12, automatic, false, true},
        {Opal::kVendorIntel, driverVersion(31, 0, 101, 2116), "Intel", GraphicsAPI::D3D12, automatic, false, false},
        {Opal::kVendorNvidia, driverVersion(30, 0, 14, 7514), "GeForce", GraphicsAPI::D3D12, automatic, false, false},
        {Opal::kVendorNvidia, driverVersion(30, 0, 14, 7514), "GeForce", GraphicsAPI::Automatic, automatic, false, true},
        {Opal::kVendorNvidia, driverVersion(30, 0, 14, 7515), "GeForce", GraphicsAPI::Automatic, automatic, false, false},
        {Opal::kVendorAmd, driverVersion(24, 20, 11016, 4), "AMD Radeon", GraphicsAPI::D3D12, high, false, true},
        {Opal::kVendorAmd, driverVersion(24, 20, 11016, 5), "AMD Radeon(TM) RX 7900", GraphicsAPI::Automatic, automatic, true, true},
        {Opal::kVendorAmd, driverVersion(24, 20, 11016, 5), "AMD Radeon RX 7600", GraphicsAPI::Automatic, automatic, true, true},
        {Opal::kVendorAmd, driverVersion(24, 20, 11016, 5), "AMD Radeon(TM) RX 7900", GraphicsAPI::Automatic, high, true, false},
        {Opal::kVendorAmd, driverVersion(24, 20, 11016, 5), "AMD Radeon(TM) RX 7900", GraphicsAPI::Automatic, automatic, false, false},
        {Opal::kVendorAmd, driverVersion(24, 20, 11016, 5), "AMD Radeon(TM) RX 7900", GraphicsAPI::D3D12, automatic, true, false},
        {Opal::kVendorAmd, driverVersion(24, 20, 11016, 5), "AMD Radeon RX 6800", GraphicsAPI::Automatic, automatic, true, false},
    };
    for (const Case& c : cases) {
        rhi::DeviceDescription d{c.name, rhi::DeviceType::UNDEFINED, c.vendor, c.driver, 1ull << 30};
        rhi::DeviceCapabilities caps;
        caps.preferHDR = c.preferHDR;
        // The decision depends on these four values alone, so the table needs no host or device.
        EXPECT_EQ(Opal::needsVulkanWorkaround(d, caps, c.configured, c.color), c.fallsBack)
            << c.name << " " << std::hex << c.driver;
    }

    // Applied during the choice: the Vulkan device replaces the D3D12 one, described once.
    Host explicitHost;
    // Build 2000 lies below the Intel limit of 2116 tested above, so the workaround overrides the
    // explicit D3D12 setting.
    explicitHost.d3d12Device = {"Intel", rhi::DeviceType::UNDEFINED, Opal::kVendorIntel,
                                driverVersion(31, 0, 101, 2000), 0};
    Choice run = choose(explicitHost, withAPI(GraphicsAPI::D3D12));
    EXPECT_EQ(run.chosen.result, SetupResult::Success);
    EXPECT_EQ(run.chosen.api, GraphicsAPI::Vulkan);
    EXPECT_EQ(run.chosen.description.name, "llvmpipe");
    EXPECT_NE(run.out.find("Falling back to Vulkan due to device workaround.\n"), std::string::npos);
    // The replacement is reported by the notice above; its own description is not printed.
    EXPECT_EQ(run.out.find("Device Name: llvmpipe"), std::string::npos);

    // The Vulkan interface now exists but makes no device. The working D3D12 device is not taken
    // back: the choice fails as a whole.
    explicitHost.vulkan = Outcome::NoDevice;
    run = choose(explicitHost, withAPI(GraphicsAPI::D3D12));
    EXPECT_EQ(run.chosen.result, SetupResult::NoCompatibleDevice);
    EXPECT_EQ(run.err, "Unable to find compatible graphics device.\n");
}

TEST(DeviceChoice, HardwareResolveAndColourPrecision) {
    const rhi::DeviceDescription newNvidia{"GeForce", rhi::DeviceType::UNDEFINED, Opal::kVendorNvidia,
                                           driverVersion(32, 0, 15, 6590), 0};
    // Numerically this is higher than the driver above, yet an all-ones version must not count as
    // a new driver: Automatic keeps hardware resolve on for it under D3D12.
    const rhi::DeviceDescription allOnes{"GeForce", rhi::DeviceType::UNDEFINED, Opal::kVendorNvidia, ~0ull, 0};
    using HR = Config::HardwareResolve;
    // Automatic turns hardware resolve off for this driver under D3D12 but not under Vulkan.
    // Enabled and Disabled override that decision in both directions.
    EXPECT_FALSE(Opal::hardwareResolveEnabled(HR::Automatic, GraphicsAPI::D3D12, newNvidia));
    EXPECT_TRUE(Opal::hardwareResolveEnabled(HR::Enabled, GraphicsAPI::D3D12, newNvidia));
    EXPECT_TRUE(Opal::hardwareResolveEnabled(HR::Automatic, GraphicsAPI::Vulkan, newNvidia));
    EXPECT_TRUE(Opal::hardwareResolveEnabled(HR::Automatic, GraphicsAPI::D3D12, allOnes));
    EXPECT_FALSE(Opal::hardwareResolveEnabled(HR::Disabled, GraphicsAPI::Vulkan, allOnes));

    rhi::DeviceCapabilities hdr;
    hdr.preferHDR = true;
    using CF = Config::InternalColorFormat;
    // Automatic follows the device's preferHDR, while Standard and High decide by themselves,
    // whatever the device prefers.
    EXPECT_TRUE(Opal::highPrecisionColor(CF::Automatic, hdr));
    EXPECT_FALSE(Opal::highPrecisionColor(CF::Automatic, {}));
    EXPECT_FALSE(Opal::highPrecisionColor(CF::Standard, hdr));
    EXPECT_TRUE(Opal::highPrecisionColor(CF::High, {}));
}

TEST(DeviceChoice, PoolSizesBudgetsAndSwapChainFollowTheirTables) {
    struct Threads {
        std::uint32_t available, compile, uber, stream;
    };
    // The row for 16 fits a half, two fewer and a quarter: 8, 14 and 4. For small counts those
    // formulas reach zero or below, as 2 - 2 or 3 / 4 do, so each pool is held at a minimum of one
    // thread. That includes an available count of 0.
    for (const Threads t : {Threads{0, 1, 1, 1}, Threads{1, 1, 1, 1}, Threads{2, 1, 1, 1}, Threads{3, 1, 1, 1},
                            Threads{16, 8, 14, 4}}) {
        const Opal::WorkerCounts counts = Opal::workerCounts(t.available);
        EXPECT_EQ(counts.compileWorkers, t.compile) << t.available;
        EXPECT_EQ(counts.uberShaderThreads, t.uber) << t.available;
        EXPECT_EQ(counts.streamThreads, t.stream) << t.available;
    }
    constexpr std::uint64_t MiB = 1ull << 20;
    // The budget is two thirds of the given memory, but at least 512 MiB: 600 MiB would give 400
    // and is raised to 512, while 3072 MiB gives 2048.
    EXPECT_EQ(Opal::replacementMemoryBudget(0), 512 * MiB);
    EXPECT_EQ(Opal::replacementMemoryBudget(600 * MiB), 512 * MiB);
    EXPECT_EQ(Opal::replacementMemoryBudget(3072 * MiB), 2048 * MiB);
    // Dividing before multiplying keeps the largest 64-bit value from overflowing; multiplying by
    // 2 first would wrap.
    EXPECT_EQ(Opal::replacementMemoryBudget(~0ull), ~0ull / 3 * 2);

    Config triple;
    triple.displayBuffering = 1;
    // displayBuffering 1 asks for three buffers; a default configuration gets two.
    EXPECT_EQ(Opal::swapChainBufferCount(triple), 3u);
    EXPECT_EQ(Opal::swapChainBufferCount(Config()), 2u);
    // With the first argument true, Vulkan gets a latency of 2 and D3D12 a latency of 1. With
    // false the result is 0.
    EXPECT_EQ(Opal::maxFrameLatency(true, GraphicsAPI::Vulkan), 2u);
    EXPECT_EQ(Opal::maxFrameLatency(true, GraphicsAPI::D3D12), 1u);
    EXPECT_EQ(Opal::maxFrameLatency(false, GraphicsAPI::Vulkan), 0u);

    // MSAA8X where the depth format takes at most 4 samples: None.
    using AA = Config::Antialiasing;
    // Each bit of the masks has the value of its sample count, and both masks must contain it.
    // 0x0F & 0x07 = 0x07 leaves 1, 2 and 4 samples, so 8 fails and 4 passes. An unsupported count
    // drops straight to None, not to the next lower count that would fit.
    EXPECT_EQ(Opal::supportedAntialiasing(AA::MSAA8X, 0x0F, 0x07), AA::None);
    EXPECT_EQ(Opal::supportedAntialiasing(AA::MSAA4X, 0x0F, 0x07), AA::MSAA4X);
    EXPECT_EQ(Opal::supportedAntialiasing(AA::None, 0x01, 0x01), AA::None);
}

// Without Direct3D 12 shaders every setting that would draw with D3D12 goes to Vulkan and says so.
TEST(DeviceChoice, WithoutDirect3D12ShadersTheSettingThatWouldUseItBecomesVulkan) {
    const std::string unavailable =
        "Direct3D 12 is not available: this build of the renderer has no Direct3D 12 shaders. Using Vulkan.\n";
    struct Case {
        GraphicsAPI configured;
        bool shaders;
        GraphicsAPI tried;
        bool said;
    };
    // Turning Automatic into Vulkan matters even though Vulkan comes first anyway: chooseDevice
    // gives an explicit API one attempt, so the later fallback to D3D12 goes away. With shaders
    // present, each setting listed here passes through unchanged.
    const Case cases[] = {
        {GraphicsAPI::D3D12, false, GraphicsAPI::Vulkan, true},
        {GraphicsAPI::Automatic, false, GraphicsAPI::Vulkan, false},  // tries Vulkan first: nothing to say
        {GraphicsAPI::Vulkan, false, GraphicsAPI::Vulkan, false},
        {GraphicsAPI::D3D12, true, GraphicsAPI::D3D12, false},
        {GraphicsAPI::Automatic, true, GraphicsAPI::Automatic, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.configured));
        testing::internal::CaptureStderr();
        EXPECT_EQ(Opal::apiSettingToTry(c.configured, c.shaders), c.tried);
        // Comparing with an empty string also checks that the silent rows print nothing.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said ? unavailable : std::string());
    }
}

}  // namespace
