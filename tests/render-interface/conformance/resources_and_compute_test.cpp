// Back-end-neutral: buffers, textures, compute dispatches, fences and semaphores, checked by
// read-backs.
#include <cstring>

#include "conformance_test_support.hpp"

using namespace rhi;

namespace conformance {
namespace {

// Push constants of the fill shader: word i of the output becomes i * multiplier + addend, so {7,
// 12345} gives 12345, 12352, 12359 and so on. The pipeline layout is made with sizeof(FillParams),
// so a change here must be matched by the shader.
struct FillParams {
    uint32_t multiplier;
    uint32_t addend;
};

}  // namespace

TEST_P(GpuTest, BuffersCopyThroughTheGpuAndReadBackExactly) {
    const uint64_t size = 4096;
    auto upload = device().create_buffer(BufferDescription::UploadBuffer(size));
    auto gpu = device().create_buffer(BufferDescription::DefaultBuffer(size));
    auto readback = device().create_buffer(BufferDescription::ReadbackBuffer(size));

    auto* words = static_cast<uint32_t*>(upload->map());
    ASSERT_NE(words, nullptr);
    // Each word carries its own index under a fixed tag, so a copy that lands some words too early
    // or too late shows up as a wrong value.
    for (uint32_t i = 0; i < size / 4; i++) words[i] = 0xA5000000u | i;
    upload->unmap();

    list().begin();
    // Stages are remembered from barriers only: the copy stage is declared before the first copy.
    BufferBarrier to_copy = {gpu.get(), BufferAccess::WRITE};
    list().barriers(BarrierStage::COPY, &to_copy, 1, nullptr, 0);
    // The data lands 256 bytes (64 words) into the buffer, and the length is cut by the same 256
    // so that the copy ends exactly at byte 4096.
    list().copy_buffer_region(BufferReference(gpu.get(), 256), BufferReference(upload.get(), 0), size - 256);
    BufferBarrier barrier = {gpu.get(), BufferAccess::READ};
    list().barriers(BarrierStage::COPY, &barrier, 1, nullptr, 0);
    list().copy_buffer(readback.get(), gpu.get());
    submit_and_wait();

    const auto* result = static_cast<const uint32_t*>(readback->map());
    ASSERT_NE(result, nullptr);
    // Words 0 to 63 were never uploaded and have no defined value, so the check starts at 64,
    // where upload word 0 landed: result[64] must be 0xA5000000 and result[65] 0xA5000001.
    for (uint32_t i = 64; i < size / 4; i++) ASSERT_EQ(result[i], 0xA5000000u | (i - 64)) << i;
    readback->unmap();
}

TEST_P(GpuTest, AComputeDispatchFillsAStorageBuffer) {
    const uint32_t count = 1024;
    auto shader = fill_shader();
    if (shader == nullptr) GTEST_SKIP() << "no fill shader in this back end's format";
    test::ComputeProgram program = test::make_compute_program(
        device(), *shader, {{DescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 1, 0, nullptr}}, sizeof(FillParams));
    auto& layout = program.layout;
    auto& pipeline = program.pipeline;
    auto& setDesc = program.set_desc;
    EXPECT_EQ(pipeline->get_program("main"), 0u);

    auto output = device().create_buffer(
        BufferDescription::DefaultBuffer(count * 4, BufferFlag::STORAGE | BufferFlag::UNORDERED_ACCESS));
    auto readback = device().create_buffer(BufferDescription::ReadbackBuffer(count * 4));
    auto set = device().create_descriptor_set(setDesc);
    set->set_buffer(0, output.get());

    const FillParams params = {7, 12345};
    list().begin();
    BufferBarrier toCompute = {output.get(), BufferAccess::WRITE};
    list().barriers(BarrierStage::COMPUTE, &toCompute, 1, nullptr, 0);
    list().set_pipeline(pipeline.get());
    list().set_compute_pipeline_layout(layout.get());
    list().set_compute_push_constants(0, &params);
    list().set_compute_descriptor_set(set.get(), 0);
    // 1024 / 64 gives 16 groups. The check below passes only if each group fills 64 words, and
    // count must stay a multiple of 64 or the division drops the tail.
    list().dispatch(count / 64, 1, 1);
    BufferBarrier toCopy = {output.get(), BufferAccess::READ};
    // The shader's writes have to be finished and visible before the copy reads the same buffer.
    list().barriers(BarrierStage::COPY, &toCopy, 1, nullptr, 0);
    list().copy_buffer(readback.get(), output.get());
    submit_and_wait();

    const auto* result = static_cast<const uint32_t*>(readback->map());
    for (uint32_t i = 0; i < count; i++) ASSERT_EQ(result[i], i * 7 + 12345) << i;
    readback->unmap();
}

TEST_P(GpuTest, FencesAreReusableAndSemaphoresOrderSubmissions) {
    auto semaphore = device().create_command_semaphore();
    auto fence = device().create_command_fence();
    auto second = queue().create_command_list();
    auto buffer = device().create_buffer(BufferDescription::DefaultBuffer(256));
    auto readback = device().create_buffer(BufferDescription::ReadbackBuffer(256));
    auto upload = device().create_buffer(BufferDescription::UploadBuffer(256));
    for (uint32_t round = 0; round < 3; round++) {
        auto* data = static_cast<uint32_t*>(upload->map());
        // Round 2 writes 2000 to 2063, round 1 wrote 1000 to 1063: the ranges never overlap, so
        // data left over from the round before cannot pass.
        for (uint32_t i = 0; i < 64; i++) data[i] = round * 1000 + i;
        upload->unmap();
        list().begin();
        list().copy_buffer(buffer.get(), upload.get());
        list().end();
        second->begin();
        BufferBarrier barrier = {buffer.get(), BufferAccess::READ};
        second->barriers(BarrierStage::COPY, &barrier, 1, nullptr, 0);
        second->copy_buffer(readback.get(), buffer.get());
        second->end();
        const RenderCommandList* first[] = {&list()};
        RenderCommandSemaphore* semaphores[] = {semaphore.get()};
        // The first submission signals the semaphore and has no fence; the second waits for the
        // semaphore and signals the fence, so one wait on the CPU covers both.
        queue().execute_command_lists(first, 1, nullptr, 0, semaphores, 1, nullptr);
        const RenderCommandList* then[] = {second.get()};
        queue().execute_command_lists(then, 1, semaphores, 1, nullptr, 0, fence.get());
        // The wait must end before the next round, which rewrites the upload buffer and records
        // both lists again.
        queue().wait_for_command_fence(fence.get());
        const auto* result = static_cast<const uint32_t*>(readback->map());
        for (uint32_t i = 0; i < 64; i++) ASSERT_EQ(result[i], round * 1000 + i);
        readback->unmap();
    }
}

TEST_P(GpuTest, TexturesRoundTripThroughUploadAndReadBack) {
    const uint32_t width = 16, height = 8;
    auto texture = device().create_texture(TextureDescription::Texture2D(width, height, 1, PixelFormat::R8G8B8A8_UNORM));
    auto upload = device().create_buffer(BufferDescription::UploadBuffer(width * height * 4));
    auto readback = device().create_buffer(BufferDescription::ReadbackBuffer(width * height * 4));
    auto* texels = static_cast<uint32_t*>(upload->map());
    // Texel 0 has the bytes 4, 3, 2, 1, so swapped channels are noticed. The largest factor, 128,
    // gives 0x81018200, which still fits 32 bits, so the values are all different.
    for (uint32_t i = 0; i < width * height; i++) texels[i] = 0x01020304u * (i + 1);
    upload->unmap();

    list().begin();
    test::record_rgba8_upload(list(), *texture, *upload, width, height);
    TextureBarrier toSource = {texture.get(), TextureLayout::COPY_SOURCE};
    list().barriers(BarrierStage::COPY, nullptr, 0, &toSource, 1);
    // The last footprint argument is the row length in texels; with width there, rows follow each
    // other without padding and texel i is word i of the read-back.
    list().copy_texture_region(TextureCopyLocation::PlacedFootprint(readback.get(), PixelFormat::R8G8B8A8_UNORM, width,
                                                                    height, 1, width),
                               TextureCopyLocation::Subresource(texture.get()));
    submit_and_wait();

    const auto* result = static_cast<const uint32_t*>(readback->map());
    for (uint32_t i = 0; i < width * height; i++) ASSERT_EQ(result[i], 0x01020304u * (i + 1)) << i;
    readback->unmap();
}

// The back end's name becomes the end of the test name, so gtest needs the names to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, GpuTest, ::testing::ValuesIn(test::gpu_backends()),
                         [](const ::testing::TestParamInfo<test::GpuBackend>& info) { return info.param.name; });

}  // namespace conformance
