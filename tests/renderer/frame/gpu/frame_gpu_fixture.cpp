/*
 * Runs GPU tests against one validated device and turns validation messages into test failures.
 * The global environment builds a render worker and a shader library over that device once, and
 * the fixture's accessors hand the same two objects to each test. A test opens the worker's
 * command list, records work and readback copies, then submits and waits before it maps a result.
 * The device's log is emptied before a test and read after it, so a message counts against the
 * test that caused it.
 */
#include "frame_gpu_fixture.hpp"

#include "support/gpu_device.hpp"

namespace frame_test {

namespace {

const test::GpuBackend& backend() { return test::gpu_backends().front(); }

struct Shared {
    std::unique_ptr<Opal::RenderWorker> worker;
    std::unique_ptr<Opal::ShaderLibrary> library;
};

// A function-local static, built on first use, so no other static object's initialisation order
// matters.
Shared& shared() {
    static Shared s;
    return s;
}

class FrameGpuEnvironment : public testing::Environment {
public:
    // A fatal assertion returns here and leaves the library null, which the fixture's own SetUp
    // checks before it touches the worker or the device.
    void SetUp() override {
        test::GpuDevice* gpu = test::shared_gpu_device(backend());
        ASSERT_NE(gpu, nullptr) << "no Vulkan device with validation layers";
        shared().worker = std::make_unique<Opal::RenderWorker>(*gpu->device, *gpu->queue, *gpu->list, *gpu->fence,
                                                               "Framebuffer Test");
        shared().library = std::make_unique<Opal::ShaderLibrary>(false, false);
        shared().library->setupCommon(*gpu->renderInterface, *gpu->device);
        shared().library->setupMultisampled(*gpu->renderInterface, *gpu->device, Opal::Multisampling());
    }

    void TearDown() override {
        // The library and the worker were made from the device, so they go before it is released.
        // The log is taken in between: it still catches messages from their destruction, and it is
        // reached through the device.
        shared().library.reset();
        shared().worker.reset();
        test::GpuDevice* gpu = test::shared_gpu_device(backend());
        std::vector<std::string> errors = gpu != nullptr ? gpu->log.take() : std::vector<std::string>{};
        test::release_shared_gpu_devices();
        for (const std::string& error : errors) ADD_FAILURE() << "Validation failure at teardown: " << error;
    }
};

}  // namespace

void FrameGpuTest::SetUp() {
    ASSERT_NE(shared().library, nullptr);
    // Drops messages left over from setup or an earlier test.
    test::shared_gpu_device(backend())->log.take();
}

void FrameGpuTest::TearDown() {
    for (const std::string& error : test::shared_gpu_device(backend())->log.take()) {
        ADD_FAILURE() << "Validation failure: " << error;
    }
}

rhi::RenderDevice& FrameGpuTest::device() { return worker().device(); }
Opal::RenderWorker& FrameGpuTest::worker() { return *shared().worker; }
Opal::ShaderLibrary& FrameGpuTest::library() { return *shared().library; }

void FrameGpuTest::submitAndWait() {
    list().end();
    worker().execute();
    worker().wait();
}

void FrameGpuTest::recordUploads(Opal::BufferUploader& uploader) {
    uploader.recordBarriersBefore(worker());
    uploader.recordCopies(worker());
    uploader.recordBarriersAfter(worker());
}

void FrameGpuTest::submitAfterUploads(Opal::BufferUploader& uploader) {
    list().end();
    // The recorded copies read what the uploader writes, so its copy has to finish before the list
    // executes.
    uploader.wait();
    worker().execute();
    worker().wait();
}

std::unique_ptr<rhi::RenderBuffer> FrameGpuTest::readBack(rhi::RenderTexture* texture, std::uint32_t width,
                                                          std::uint32_t height, rhi::PixelFormat format,
                                                          std::uint32_t bytesPerTexel) {
    // Rows are packed without padding: texel (x, y) lies at index y * width + x. A 32 x 32 texture
    // of 4-byte texels takes 4096 bytes. The cast makes the product 64-bit.
    auto buffer = device().create_buffer(rhi::BufferDescription::ReadbackBuffer(std::uint64_t(width) * height * bytesPerTexel));
    const rhi::TextureBarrier toCopy = {texture, rhi::TextureLayout::COPY_SOURCE};
    list().barriers(rhi::BarrierStage::COPY, nullptr, 0, &toCopy, 1);
    list().copy_texture_region(rhi::TextureCopyLocation::PlacedFootprint(buffer.get(), format, width, height, 1, width),
                               rhi::TextureCopyLocation::Subresource(texture));
    return buffer;
}

void FrameGpuTest::bindProcessing(ProcessingPass& pass, Opal::WorkloadDrawData& data, rhi::RenderBuffer* viewProj,
                                  rhi::RenderBuffer* world, float prevWeight, float curWeight) {
    // The list stays open on return, so the caller can add its dispatches and readbacks before
    // submitting.
    begin();
    data.upload(pass.uploader);
    recordUploads(pass.uploader);
    pass.sets.bind(worker(), data, viewProj, world, pass.outputs(), prevWeight, curWeight);
}

std::unique_ptr<rhi::RenderBuffer> FrameGpuTest::readBack(rhi::RenderBuffer* source, std::uint64_t bytes) {
    auto buffer = device().create_buffer(rhi::BufferDescription::ReadbackBuffer(bytes));
    const rhi::BufferBarrier toCopy = {source, rhi::BufferAccess::READ};
    list().barriers(rhi::BarrierStage::COPY, &toCopy, 1, nullptr, 0);
    list().copy_buffer_region(buffer.get(), source, bytes);
    return buffer;
}

}  // namespace frame_test

int main(int argc, char** argv) { return test::run_gpu_tests(argc, argv, new frame_test::FrameGpuEnvironment()); }
