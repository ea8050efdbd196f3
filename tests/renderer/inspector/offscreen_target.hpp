/*
 * Renders a test image off screen and hands its pixels to the CPU. The constructor makes a colour
 * texture, a framebuffer over it and a readback buffer of the same size; render then records
 * clear, caller's drawing and copy into the device's shared command list, waits for the GPU and
 * fills image, from which at reads. Until render has run once, image is empty and at has nothing
 * to index.
 */
#pragma once

// An RGBA8 colour target on the shared lavapipe device, cleared, drawn into and read back, for the
// interface renderer's tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "support/gpu_device.hpp"

namespace test {

// Takes the first backend in the list, which must not be empty. OffscreenTarget dereferences the
// result at once, so a device must exist before a target is built.
inline GpuDevice* inspector_gpu() { return shared_gpu_device(gpu_backends().front()); }

// Four bytes in the texture's channel order, so the readback bytes can be copied over a Pixel
// array as they are.
struct Pixel {
    std::uint8_t r, g, b, a;
};

class OffscreenTarget {
public:
    OffscreenTarget(std::uint32_t width, std::uint32_t height) : width(width), height(height) {
        rhi::RenderDevice& device = *inspector_gpu()->device;
        texture = device.create_texture(rhi::TextureDescription::ColorTarget(width, height, rhi::PixelFormat::R8G8B8A8_UNORM));
        const rhi::RenderTexture* attachments[] = {texture.get()};
        rhi::FramebufferDescription desc;
        desc.colorAttachments = attachments;
        desc.colorAttachmentsCount = 1;
        framebuffer = device.create_framebuffer(desc);
        // Widening to 64 bits before multiplying keeps the byte count from wrapping; a 64 by 32
        // target takes 8192 bytes.
        readback = device.create_buffer(rhi::BufferDescription::ReadbackBuffer(std::uint64_t{width} * height * 4));
    }

    // Clears to clear, lets draw record into the bound framebuffer, and reads the image back.
    void render(rhi::Color clear, const std::function<void(rhi::RenderCommandList&, rhi::RenderFramebuffer&)>& draw) {
        GpuDevice& gpu = *inspector_gpu();
        rhi::RenderCommandList& list = *gpu.list;
        list.begin();
        // A previous render leaves the texture as a copy source, so each render moves it back
        // before clearing.
        const rhi::TextureBarrier toTarget = {texture.get(), rhi::TextureLayout::COLOR_WRITE};
        list.barriers(rhi::BarrierStage::GRAPHICS, nullptr, 0, &toTarget, 1);
        list.set_framebuffer(framebuffer.get());
        list.clear_color(0, clear);
        draw(list, *framebuffer);
        const rhi::TextureBarrier toCopy = {texture.get(), rhi::TextureLayout::COPY_SOURCE};
        list.barriers(rhi::BarrierStage::COPY, nullptr, 0, &toCopy, 1);
        // The last argument makes a buffer row exactly width texels long. With padded rows the
        // single memcpy below would shear the image.
        list.copy_texture_region(
            rhi::TextureCopyLocation::PlacedFootprint(readback.get(), rhi::PixelFormat::R8G8B8A8_UNORM, width, height, 1, width),
            rhi::TextureCopyLocation::Subresource(texture.get()));
        // The buffer holds the image once the GPU has finished, so mapping comes after the wait.
        gpu.submit_and_wait();
        image.resize(std::size_t{width} * height);
        std::memcpy(image.data(), readback->map(), image.size() * sizeof(Pixel));
        readback->unmap();
    }

    // Rows lie one after another from y = 0: (3, 2) in a 64-wide target is element 131.
    // Coordinates are not range-checked.
    Pixel at(int x, int y) const { return image[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)]; }

    const std::uint32_t width, height;
    std::vector<Pixel> image;

private:
    // Members are destroyed in reverse order, so the framebuffer goes before the texture it refers
    // to.
    std::unique_ptr<rhi::RenderTexture> texture;
    std::unique_ptr<rhi::RenderFramebuffer> framebuffer;
    std::unique_ptr<rhi::RenderBuffer> readback;
};

}  // namespace test
