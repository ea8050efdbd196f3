/*
 * Checks the record through which threads exchange settings: its starting flags, what each setter
 * raises, and a refresh rate read while another thread writes it. Setters raise flags, and the
 * test plays the consumer by lowering them by hand between calls. That makes visible which call
 * raised a flag and which left it alone.
 */
#include "opal/application_services/shared_resources.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

using Opal::SharedResources;

TEST(SharedResources, StartsAsTheApplicationExpects) {
    SharedResources shared;
    EXPECT_TRUE(shared.newUserConfig);
    EXPECT_TRUE(shared.resetTargets);
    EXPECT_FALSE(shared.userConfigApplied);
    EXPECT_EQ(shared.resolutionScale[0], 1.0f);
    EXPECT_EQ(shared.readDisplayRefreshRate(), 0u);
    const Opal::HostOptions options;
    EXPECT_EQ(options.presentationMode, Opal::HostOptions::SkipBuffering);
    EXPECT_FALSE(options.f3dexForceBranch);
    EXPECT_TRUE(Opal::DebugToggles().renderToRAM);
}

TEST(SharedResources, SettersPublishWholeRecordsAndMarkThePush) {
    SharedResources shared;
    // Put the flags opposite to what the setter should leave, so the checks below cannot pass on
    // starting values.
    shared.userConfigApplied = true;
    shared.newUserConfig = false;
    shared.resetTargets = false;  // the first frame-settings step took the start's reset
    Opal::UserConfiguration config;
    config.refreshRateTarget = 120;
    shared.setUserConfiguration(config, false);
    EXPECT_EQ(shared.userConfig, config);
    EXPECT_TRUE(shared.newUserConfig);
    EXPECT_FALSE(shared.resetTargets);
    EXPECT_FALSE(shared.userConfigApplied);

    // A reset asked for stays pending until the workload thread takes it, whatever follows.
    shared.setUserConfiguration(config, true);
    shared.setUserConfiguration(config, false);
    EXPECT_TRUE(shared.resetTargets);
    shared.resetTargets = false;  // the workload thread's frame-settings step
    shared.setUserConfiguration(config, false);
    EXPECT_FALSE(shared.resetTargets);

    shared.setSwapChainSize(0, 0);
    // Setting 0 by 0 on a fresh record is no change, so no resize is signalled.
    EXPECT_FALSE(shared.swapChainSizeChanged);
    shared.setSwapChainSize(1280, 0);
    // A change in one dimension is enough to raise the flag.
    EXPECT_TRUE(shared.swapChainSizeChanged);
    EXPECT_EQ(shared.swapChainWidth, 1280u);

    Opal::HostOptions options;
    options.presentationMode = Opal::HostOptions::Console;
    shared.setHostOptions(options);
    EXPECT_EQ(shared.hostOptions, options);
}

TEST(SharedResources, RefreshRateIsReadWithoutTheLockWhileItIsWritten) {
    SharedResources shared;
    std::thread present([&shared] {
        for (std::uint32_t rate = 1; rate <= 1000; ++rate) shared.setDisplayRefreshRate(rate);
    });
    std::uint32_t last = 0;
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t rate = shared.readDisplayRefreshRate();
        // Reads may repeat or skip values, and may all be 0 if the writer starts late; only a step
        // backwards is wrong.
        EXPECT_GE(rate, last);
        last = rate;
    }
    present.join();
    // The join orders the writer's last store before this read, so exactly 1000 is required.
    EXPECT_EQ(shared.readDisplayRefreshRate(), 1000u);
}

}  // namespace
