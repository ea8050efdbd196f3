/*
 * Makes the shader library and the raster shader cache on first use, keeps them in globals for
 * later tests, and turns logged validation messages into test failures. The fixture empties the
 * log before a test and reads it after; the environment frees the globals once the tests are done
 * and reads the log a last time.
 */
#include "frame_gpu.hpp"

#include <string>
#include <vector>

namespace frame_test {

namespace {

const test::GpuBackend& backend() { return test::gpu_backends().front(); }

std::unique_ptr<Opal::ShaderLibrary> g_library;
std::unique_ptr<Opal::RasterShaderCache> g_cache;

void failOnValidation(const char* when) {
    test::GpuDevice* device = test::shared_gpu_device(backend());
    if (device == nullptr) return;
    for (const std::string& message : device->log.take()) ADD_FAILURE() << when << ": " << message;
}

class FrameEnvironment : public testing::Environment {
public:
    void TearDown() override {
        // The cache was set up with the library, so it goes first. The log is read after both are
        // gone, to catch messages of their destruction, and before the device that holds it is
        // released.
        g_cache.reset();
        g_library.reset();
        failOnValidation("At teardown");
        test::release_shared_gpu_devices();
    }
};

}  // namespace

test::GpuDevice& gpu() { return *test::shared_gpu_device(backend()); }

Opal::ShaderLibrary& library() {
    if (g_library == nullptr) {
        g_library = std::make_unique<Opal::ShaderLibrary>(false, false);
        g_library->linearSamplers.create(*gpu().device, rhi::Filter::LINEAR, false);
        g_library->nearestSamplers.create(*gpu().device, rhi::Filter::NEAREST, false);
    }
    return *g_library;
}

Opal::RasterShaderCache& cache() {
    if (g_cache == nullptr) {
        g_cache = std::make_unique<Opal::RasterShaderCache>(2, 3);
        EXPECT_TRUE(g_cache->setupUber(*gpu().device, backend().shaderFormat, library(), Opal::Multisampling()));
        g_cache->uber()->join();
    }
    return *g_cache;
}

void GpuTest::SetUp() {
    ASSERT_NE(test::shared_gpu_device(backend()), nullptr) << "no device with validation layers";
    gpu().log.take();
}

void GpuTest::TearDown() { failOnValidation("Validation"); }

}  // namespace frame_test

int main(int argc, char** argv) { return test::run_gpu_tests(argc, argv, new frame_test::FrameEnvironment()); }
