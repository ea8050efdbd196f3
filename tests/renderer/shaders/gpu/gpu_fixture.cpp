/*
 * Creates one Vulkan device with its queue, command list, fence and shader library before the
 * tests run, and gives tests the steps to record GPU work and read it back. The environment handed
 * to the test runner in main fills a global Gpu, which gpu() and the fixture's accessors
 * dereference. The validation callback appends to a shared message list that is drained before a
 * test, after it and at teardown, and what is drained there becomes a failure. A test calls begin,
 * records uploads, dispatches and readbacks into the one shared list, and calls submitAndWait
 * before it maps results.
 */
#include "gpu_fixture.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "rhi/vulkan/vulkan_interface.hpp"
#include "support/gpu_device.hpp"

namespace opal_test {

namespace {

std::mutex g_messagesMutex;
std::vector<std::string> g_messages;
// Null before the environment's SetUp and again after its TearDown, so gpu() may be called only in
// between.
Gpu* g_gpu = nullptr;

void onMessage(rhi::VulkanMessageSeverity severity, const char* message, void*) {
    if (severity != rhi::VulkanMessageSeverity::ERROR && severity != rhi::VulkanMessageSeverity::WARNING) return;
    std::lock_guard<std::mutex> lock(g_messagesMutex);
    g_messages.emplace_back(message);
    // Printed at once as well as stored, so the text is visible even if the process dies before
    // the list is drained.
    fprintf(stderr, "validation: %s\n", message);
}

class GpuEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // Assigned before the steps that can fail: a failed assertion below returns early, and
        // TearDown then releases whatever was filled in.
        g_gpu = new Gpu();
        rhi::VulkanInterfaceOptions options;
        options.validation = true;
        options.messageCallback = onMessage;
        g_gpu->renderInterface = rhi::create_vulkan_interface(options);
        ASSERT_NE(g_gpu->renderInterface, nullptr) << "no Vulkan interface with validation layers";
        g_gpu->device = g_gpu->renderInterface->create_device("");
        ASSERT_NE(g_gpu->device, nullptr) << "no Vulkan device";
        g_gpu->queue = g_gpu->device->create_command_queue(rhi::CommandListType::DIRECT);
        g_gpu->list = g_gpu->queue->create_command_list();
        g_gpu->fence = g_gpu->device->create_command_fence();
        g_gpu->library = std::make_unique<Opal::ShaderLibrary>(false, false);
        g_gpu->library->setupCommon(*g_gpu->renderInterface, *g_gpu->device);
        g_gpu->library->setupMultisampled(*g_gpu->renderInterface, *g_gpu->device, Opal::Multisampling());
    }

    void TearDown() override {
        if (g_gpu != nullptr) {
            // Release runs in reverse order of creation, so objects made from the device go before
            // it and the device goes before its interface.
            g_gpu->library.reset();
            g_gpu->fence.reset();
            g_gpu->list.reset();
            g_gpu->queue.reset();
            g_gpu->device.reset();
            g_gpu->renderInterface.reset();
            delete g_gpu;
            g_gpu = nullptr;
        }
        // Drained after the release, so messages raised while destroying the objects count too.
        for (const std::string& message : takeValidationMessages()) ADD_FAILURE() << "At teardown: " << message;
    }
};

}  // namespace

Gpu& gpu() { return *g_gpu; }

std::vector<std::string> takeValidationMessages() {
    std::lock_guard<std::mutex> lock(g_messagesMutex);
    std::vector<std::string> out;
    // The swap empties the shared list under the lock, so a message is handed out once.
    out.swap(g_messages);
    return out;
}

void GpuTest::SetUp() {
    ASSERT_NE(g_gpu, nullptr);
    ASSERT_NE(g_gpu->device, nullptr);
    // Messages left from before this test get their own label, so they are not mistaken for its
    // work.
    for (const std::string& message : takeValidationMessages()) ADD_FAILURE() << "Before the test: " << message;
}

void GpuTest::TearDown() {
    for (const std::string& message : takeValidationMessages()) ADD_FAILURE() << "Validation: " << message;
    // Recorded copies read these buffers when the GPU runs them, so they live until the test has
    // submitted and waited.
    staging.clear();
}

std::unique_ptr<rhi::RenderBuffer> GpuTest::inputBuffer(const void* data, size_t bytes, rhi::BufferFlags flags) {
    auto buffer = device().create_buffer(rhi::BufferDescription::UploadBuffer(bytes, flags));
    memcpy(buffer->map(), data, bytes);
    buffer->unmap();
    return buffer;
}

std::unique_ptr<rhi::RenderBuffer> GpuTest::outputBuffer(size_t bytes, rhi::BufferFlags flags) {
    return device().create_buffer(rhi::BufferDescription::DefaultBuffer(bytes, flags | rhi::BufferFlag::UNORDERED_ACCESS));
}

std::unique_ptr<rhi::RenderTexture> GpuTest::texture2D(uint32_t width, uint32_t height, rhi::PixelFormat format,
                                                       rhi::TextureFlags flags) {
    return device().create_texture(rhi::TextureDescription::Texture2D(width, height, 1, format, flags));
}

std::unique_ptr<rhi::RenderTexture> GpuTest::texture1D(uint32_t width, rhi::PixelFormat format) {
    // A one-row 2D description supplies the other fields; just the dimension is changed.
    rhi::TextureDescription desc = rhi::TextureDescription::Texture2D(width, 1, 1, format);
    desc.dimension = rhi::TextureDimension::TEXTURE_1D;
    return device().create_texture(desc);
}

void GpuTest::upload(rhi::RenderTexture* texture, const void* data, uint32_t width, uint32_t height,
                     rhi::PixelFormat format, uint32_t bytesPerTexel) {
    // Widening width first makes the product size_t arithmetic; a 4 by 4 texture of 4-byte texels
    // takes 64 bytes.
    staging.push_back(inputBuffer(data, size_t(width) * height * bytesPerTexel, rhi::BufferFlag::NONE));
    rhi::TextureBarrier toCopy = {texture, rhi::TextureLayout::COPY_DEST};
    list().barriers(rhi::BarrierStage::COPY, nullptr, 0, &toCopy, 1);
    list().copy_texture_region(rhi::TextureCopyLocation::Subresource(texture),
                               rhi::TextureCopyLocation::PlacedFootprint(staging.back().get(), format, width, height, 1,
                                                                         width));
    rhi::TextureBarrier toRead = {texture, rhi::TextureLayout::SHADER_READ};
    list().barriers(rhi::BarrierStage::GRAPHICS_AND_COMPUTE, nullptr, 0, &toRead, 1);
}

std::unique_ptr<rhi::RenderBuffer> GpuTest::readBack(rhi::RenderTexture* texture, uint32_t width, uint32_t height,
                                                     rhi::PixelFormat format, uint32_t bytesPerTexel) {
    auto buffer = device().create_buffer(rhi::BufferDescription::ReadbackBuffer(size_t(width) * height * bytesPerTexel));
    // The texture stays in the copy-source layout afterwards, so a later shader read needs another
    // barrier.
    rhi::TextureBarrier toCopy = {texture, rhi::TextureLayout::COPY_SOURCE};
    list().barriers(rhi::BarrierStage::COPY, nullptr, 0, &toCopy, 1);
    list().copy_texture_region(
        rhi::TextureCopyLocation::PlacedFootprint(buffer.get(), format, width, height, 1, width),
        rhi::TextureCopyLocation::Subresource(texture));
    return buffer;
}

std::unique_ptr<rhi::RenderBuffer> GpuTest::readBack(rhi::RenderBuffer* source, size_t bytes) {
    auto buffer = device().create_buffer(rhi::BufferDescription::ReadbackBuffer(bytes));
    rhi::BufferBarrier toCopy = {source, rhi::BufferAccess::READ};
    // Orders the copy after earlier shader writes to the source; without it the copy could read
    // stale data.
    list().barriers(rhi::BarrierStage::COPY, &toCopy, 1, nullptr, 0);
    list().copy_buffer_region(buffer.get(), source, bytes);
    return buffer;
}

// Blocks until the GPU has finished, which makes the readback buffers ready to map and the shared
// list free for another begin.
void GpuTest::submitAndWait() {
    list().end();
    const rhi::RenderCommandList* lists[] = {&list()};
    gpu().queue->execute_command_lists(lists, 1, nullptr, 0, nullptr, 0, gpu().fence.get());
    gpu().queue->wait_for_command_fence(gpu().fence.get());
}

}  // namespace opal_test

int main(int argc, char** argv) { return test::run_gpu_tests(argc, argv, new opal_test::GpuEnvironment()); }
