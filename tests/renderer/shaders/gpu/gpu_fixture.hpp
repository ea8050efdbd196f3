#pragma once

// One Vulkan device (lavapipe, validation layers on) for every GPU test of this executable, the
// shader library set up on it, and small helpers to fill and read back buffers and textures.
// Any validation message of error or warning severity fails the running test.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "opal/shader_library.hpp"
#include "rhi/render_interface.hpp"

namespace opal_test {

struct Gpu {
    std::unique_ptr<rhi::RenderInterface> renderInterface;
    std::unique_ptr<rhi::RenderDevice> device;
    std::unique_ptr<rhi::RenderCommandQueue> queue;
    std::unique_ptr<rhi::RenderCommandList> list;
    std::unique_ptr<rhi::RenderCommandFence> fence;
    std::unique_ptr<Opal::ShaderLibrary> library;  // set up with one sample
};

Gpu& gpu();

// Validation messages since the last call.
std::vector<std::string> takeValidationMessages();

class GpuTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    rhi::RenderDevice& device() { return *gpu().device; }
    rhi::RenderCommandList& list() { return *gpu().list; }
    Opal::ShaderLibrary& library() { return *gpu().library; }

    // A buffer in upload memory holding `bytes`, usable by shaders with `flags`.
    std::unique_ptr<rhi::RenderBuffer> inputBuffer(const void* data, size_t bytes, rhi::BufferFlags flags);
    std::unique_ptr<rhi::RenderBuffer> outputBuffer(size_t bytes, rhi::BufferFlags flags);
    std::unique_ptr<rhi::RenderTexture> texture2D(uint32_t width, uint32_t height, rhi::PixelFormat format,
                                                  rhi::TextureFlags flags = rhi::TextureFlag::NONE);
    std::unique_ptr<rhi::RenderTexture> texture1D(uint32_t width, rhi::PixelFormat format);

    // Recorded into the open list (begin() first): fills a texture from `data` (tightly packed
    // rows) and leaves it in the shader-read layout.
    void upload(rhi::RenderTexture* texture, const void* data, uint32_t width, uint32_t height,
                rhi::PixelFormat format, uint32_t bytesPerTexel);
    // Recorded: copies a texture (any layout it was last barriered to) or buffer into a readback
    // buffer, which the caller maps after submitAndWait.
    std::unique_ptr<rhi::RenderBuffer> readBack(rhi::RenderTexture* texture, uint32_t width, uint32_t height,
                                                rhi::PixelFormat format, uint32_t bytesPerTexel);
    std::unique_ptr<rhi::RenderBuffer> readBack(rhi::RenderBuffer* buffer, size_t bytes);

    void begin() { list().begin(); }
    void submitAndWait();

    std::vector<std::unique_ptr<rhi::RenderBuffer>> staging;  // upload buffers of this test
};

template <typename T>
std::vector<T> mapped(rhi::RenderBuffer& buffer, size_t count) {
    const auto* data = static_cast<const T*>(buffer.map());
    std::vector<T> values(data, data + count);
    buffer.unmap();
    return values;
}

}  // namespace opal_test
