#pragma once

// The shared validated device of the test support (lavapipe, synchronization validation on)
// with the shader library set up once, a render worker over the device's queue and list, and
// helpers to stage RDRAM and read textures back. A validation message fails the running test.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "opal/buffer_uploader.hpp"
#include "opal/framebuffer_manager.hpp"
#include "opal/render_worker.hpp"
#include "opal/rsp_processing.hpp"
#include "opal/shader_library.hpp"
#include "rhi/render_interface.hpp"
#include "opal/n64_memory.hpp"

namespace frame_test {

// The processing pass's uploader, sets and outputs for one draw-data list.
struct ProcessingPass {
    explicit ProcessingPass(rhi::RenderDevice& device) : uploader(device), sets(device) {}
    Opal::BufferUploader uploader;
    Opal::DrawBufferSets sets;
    Opal::TransformOutput positions, texcoords, colors;
    Opal::VertexOutputs outputs() { return {&positions, &texcoords, &colors}; }
};

class FrameGpuTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    rhi::RenderDevice& device();
    Opal::RenderWorker& worker();
    Opal::ShaderLibrary& library();
    rhi::RenderCommandList& list() { return worker().commandList(); }
    void begin() { list().begin(); }
    void submitAndWait();
    // The uploader's recording steps, in their calling order, on the open list.
    void recordUploads(Opal::BufferUploader& uploader);
    // Ends the list, waits for the uploader's copy, then executes the list and waits for it.
    void submitAfterUploads(Opal::BufferUploader& uploader);
    // Begins the list, uploads the draw data and binds the pass's sets (record them next).
    void bindProcessing(ProcessingPass& pass, Opal::WorkloadDrawData& data, rhi::RenderBuffer* viewProj,
                        rhi::RenderBuffer* world, float prevWeight, float curWeight);

    // Records a copy of a texture (any layout) into a new readback buffer; map after submitAndWait.
    std::unique_ptr<rhi::RenderBuffer> readBack(rhi::RenderTexture* texture, std::uint32_t width,
                                                std::uint32_t height, rhi::PixelFormat format,
                                                std::uint32_t bytesPerTexel);
    std::unique_ptr<rhi::RenderBuffer> readBack(rhi::RenderBuffer* buffer, std::uint64_t bytes);
};

// An emulated RDRAM of `size` bytes followed by guard bytes that a transfer must never touch.
struct TestRdram {
    explicit TestRdram(std::uint32_t size, std::uint32_t guard = 64) : bytes(size + guard, 0xEE), size(size) {}
    Opal::RdramWindow window() { return {bytes.data(), size}; }
    // The byte at console address a (words are stored in host order).
    std::uint8_t& at(std::uint32_t a) { return bytes[Opal::n64::byteOffset(a)]; }
    std::vector<std::uint8_t> bytes;
    std::uint32_t size;
};

template <typename T>
std::vector<T> mapped(rhi::RenderBuffer& buffer, std::size_t count) {
    const auto* data = static_cast<const T*>(buffer.map());
    std::vector<T> values(data, data + count);
    buffer.unmap();
    return values;
}

}  // namespace frame_test
