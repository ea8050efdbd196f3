// A multisampled render target's resolve on the recording back end: each resolve takes the shader
// library's hardware-resolve option as it stands then (the developer windows change it between
// frames), the device's resolve or the texture-copy draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "opal/render_target.hpp"
#include "opal/render_worker.hpp"
#include "opal/shader_library.hpp"
#include "support/recording_render_device.hpp"

namespace {

using namespace Opal;

TEST(RenderTargetResolve, EachResolveTakesTheLibrarysHardwareResolveOptionAsItStands) {
    test::RecordingRenderDevice device;
    RenderWorker worker{device, "resolve"};
    ShaderLibrary library{false, true};
    rhi::MultisamplingDescription fourSamples;
    fourSamples.sampleCount = 4;
    RenderTarget target{0x100000, 1, fourSamples, false};
    worker.commandList().begin();
    target.ensureSize(worker, 64, 32);
    ASSERT_NE(target.resolvedTexture, nullptr) << "a multisampled target resolves into a texture of its own";

    const auto resolveOnce = [&] {
        {
            std::lock_guard<std::mutex> lock(device.callsMutex);
            device.calls.clear();
        }
        target.markNeedsResolve();
        target.resolve(worker, library);
        std::lock_guard<std::mutex> lock(device.callsMutex);
        return std::make_pair(std::count(device.calls.begin(), device.calls.end(), "commandList.resolve_texture"),
                              std::count(device.calls.begin(), device.calls.end(), "commandList.draw_instanced 3 1"));
    };
    EXPECT_EQ(resolveOnce(), std::make_pair(std::ptrdiff_t{1}, std::ptrdiff_t{0}));
    library.hardwareResolve = false;
    EXPECT_EQ(resolveOnce(), std::make_pair(std::ptrdiff_t{0}, std::ptrdiff_t{1}));
    library.hardwareResolve = true;
    EXPECT_EQ(resolveOnce(), std::make_pair(std::ptrdiff_t{1}, std::ptrdiff_t{0}));
    worker.commandList().end();
}

}  // namespace
