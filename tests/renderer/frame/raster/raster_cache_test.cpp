// The uber raster shader's pipelines and the raster shader cache on lavapipe.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "frame_gpu.hpp"
#include "opal/color_conversions.hpp"

namespace frame_test {
namespace {

using Opal::RenderParams;

TEST_F(GpuTest, UberShaderCreatesEightPipelinesAndThreeNoisePipelines) {
    Opal::UberRasterShader& uber = *cache().uber();
    ASSERT_NE(uber.layout(), nullptr);
    for (std::uint32_t i = 0; i < Opal::UberRasterShader::kPipelineCount; i++) EXPECT_NE(uber.pipeline(i), nullptr) << i;
    EXPECT_NE(uber.noiseAdditive(), nullptr);
    EXPECT_NE(uber.noiseReverseSubtractive(), nullptr);
    EXPECT_NE(uber.noiseNegative(), nullptr);
}

TEST_F(GpuTest, UberShaderWithOneCompileThreadAndWithFourSamples) {
    for (std::uint32_t samples : {1u, 4u}) {
        Opal::UberRasterShader uber(*gpu().device, rhi::ShaderFormat::SPIRV, Opal::Multisampling::build(samples, gpu().device->get_capabilities().sampleLocations),
                                    library(), 1);
        uber.join();
        uber.join();  // a second join does nothing
        for (std::uint32_t i = 0; i < Opal::UberRasterShader::kPipelineCount; i++) {
            EXPECT_NE(uber.pipeline(i), nullptr) << samples << " samples, pipeline " << i;
        }
    }
}

// A quit abandons the uber pipelines: on one compile thread, abandoned as it starts, the thread
// finishes the pipeline it has begun and skips the rest (pipeline 7, built last, stays null), so a
// join returns without them; a cache abandoned before its set-up abandons the uber shader it makes.
TEST_F(GpuTest, AnAbandonedUberShaderSkipsThePipelinesNotBegunAndTheCacheAbandonsTheNextOne) {
    const Opal::Multisampling single = Opal::Multisampling::build(1, gpu().device->get_capabilities().sampleLocations);
    Opal::UberRasterShader uber(*gpu().device, rhi::ShaderFormat::SPIRV, single, library(), 1);
    uber.abandon();
    uber.join();
    EXPECT_EQ(uber.pipeline(Opal::UberRasterShader::kPipelineCount - 1), nullptr);

    Opal::RasterShaderCache shaders(1, 1);
    shaders.abandonUber();
    shaders.setupUber(*gpu().device, rhi::ShaderFormat::SPIRV, library(), single);
    ASSERT_NE(shaders.uber(), nullptr);
    shaders.uber()->join();
    EXPECT_EQ(shaders.uber()->pipeline(Opal::UberRasterShader::kPipelineCount - 1), nullptr);
}

TEST_F(GpuTest, CacheDedupesRequestsBuildsOnWorkersAndForgetsOnClear) {
    Opal::RasterShaderCache& shaders = cache();
    shaders.clear();
    const RenderParams a{0xFC121824u, 0xFF33FFFFu, 0x00550078u, 0x00000CF0u, Opal::RenderFlags::kSmoothShading};
    RenderParams b = a;
    b.flags |= Opal::RenderFlags::kCulling;
    shaders.request(a);
    shaders.request(a);
    shaders.request(b);
    shaders.waitForQueue();
    EXPECT_EQ(shaders.shaderCount(), 2u);
    ASSERT_NE(shaders.find(a), nullptr);
    EXPECT_EQ(shaders.find(a)->params(), a);
    EXPECT_NE(shaders.find(a)->pipeline(), nullptr);
    EXPECT_NE(shaders.find(b), shaders.find(a));

    shaders.clear();
    EXPECT_EQ(shaders.shaderCount(), 0u);
    EXPECT_EQ(shaders.find(a), nullptr);
    shaders.request(a);  // known no more: built again
    shaders.waitForQueue();
    EXPECT_NE(shaders.find(a), nullptr);
    shaders.clear();
}

// A cache whose builds are scripted: a build of flags 1 throws, flags 2 yields nothing, and
// builds block while `held` is set.
class ScriptedCache : public Opal::RasterShaderCache {
public:
    ScriptedCache() : RasterShaderCache(2, 1) {}
    ~ScriptedCache() override { stopWorkers(); }

    std::atomic<int> builds{0};
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;

protected:
    std::unique_ptr<Opal::RasterShader> buildShader(const RenderParams& params) override {
        builds++;
        {
            std::unique_lock<std::mutex> lock(mutex);
            released.wait(lock, [this] { return !held; });
        }
        if (params.flags == 1) throw std::runtime_error("Shader compilation error: scripted");
        if (params.flags == 2) return nullptr;
        return std::make_unique<Opal::RasterShader>();
    }
};

TEST(RasterShaderCacheWorkers, AFailedBuildStoresNothingAndStaysKnown) {
    ScriptedCache shaders;
    shaders.request({0, 0, 0, 0, 1});
    shaders.request({0, 0, 0, 0, 2});
    shaders.request({0, 0, 0, 0, 3});
    shaders.waitForQueue();
    EXPECT_EQ(shaders.builds, 3);
    EXPECT_EQ(shaders.find({0, 0, 0, 0, 1}), nullptr);
    EXPECT_EQ(shaders.find({0, 0, 0, 0, 2}), nullptr);
    EXPECT_NE(shaders.find({0, 0, 0, 0, 3}), nullptr);
    EXPECT_EQ(shaders.shaderCount(), 1u);
    // Known keys are not built again, failed or not, until clear.
    shaders.request({0, 0, 0, 0, 1});
    shaders.request({0, 0, 0, 0, 3});
    shaders.waitForQueue();
    EXPECT_EQ(shaders.builds, 3);
    shaders.clear();
    shaders.request({0, 0, 0, 0, 1});
    shaders.waitForQueue();
    EXPECT_EQ(shaders.builds, 4);
}

TEST(RasterShaderCacheWorkers, DiscardQueueDropsWaitingRequestsAndReturnsWhenWorkersIdle) {
    ScriptedCache shaders;
    {
        std::lock_guard<std::mutex> lock(shaders.mutex);
        shaders.held = true;
    }
    for (std::uint32_t i = 10; i < 30; i++) shaders.request({0, 0, 0, 0, i});
    while (shaders.builds < 2) std::this_thread::yield();
    EXPECT_EQ(shaders.queuedCount(), 18u);
    std::atomic<bool> returned{false};
    std::thread discarder([&] {
        shaders.discardQueue();
        returned = true;
    });
    // The queue is emptied at once, but the call waits for the two held builds.
    while (shaders.queuedCount() != 0) std::this_thread::yield();
    EXPECT_FALSE(returned);
    {
        std::lock_guard<std::mutex> lock(shaders.mutex);
        shaders.held = false;
    }
    shaders.released.notify_all();
    discarder.join();
    EXPECT_TRUE(returned);
    // Two workers took one request each; the other eighteen were dropped.
    EXPECT_EQ(shaders.builds, 2);
    EXPECT_EQ(shaders.shaderCount(), 2u);
}

}  // namespace
}  // namespace frame_test

namespace frame_test {
namespace {

// Shaders of a format the device has no bytecode for: no pipeline is created, and the compile
// threads after the first must still finish (they wait for pipeline 0 to be attempted).
TEST_F(GpuTest, UberShaderWithoutShadersJoinsWithEmptyPipelines) {
    Opal::UberRasterShader uber(*gpu().device, rhi::ShaderFormat::DXIL, Opal::Multisampling(), library(), 4);
    uber.join();
    for (std::uint32_t i = 0; i < Opal::UberRasterShader::kPipelineCount; i++) EXPECT_EQ(uber.pipeline(i), nullptr) << i;
    EXPECT_EQ(uber.noiseAdditive(), nullptr);
}

}  // namespace
}  // namespace frame_test
