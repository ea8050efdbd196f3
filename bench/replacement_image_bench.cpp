// Decoding of replacement images into their upload layouts: decoded megabytes per second of a
// 512 x 512 PNG (through stb_image) and of a 1024 x 1024 BC1 DDS with its full mip chain.
#include <benchmark/benchmark.h>
#include <stb_image_write.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "opal/textures/replacement_image.hpp"

namespace {

// Builds an RGBA test image in memory and encodes it as PNG. Mixing the byte index with its own
// higher bits keeps rows from repeating exactly. The encoder hands its output to the callback,
// which appends to the vector, so the code is right for one piece or several.
std::vector<std::uint8_t> makePng(int size) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    for (std::size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<std::uint8_t>((i * 37) ^ (i >> 9));
    std::vector<std::uint8_t> file;
    stbi_write_png_to_func(
        [](void* context, void* data, int length) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(context);
            out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + length);
        },
        &file, size, size, 4, pixels.data(), size * 4);
    return file;
}

// Writes the four-byte DDS magic and 124-byte header by offset, then the mip levels from largest
// to smallest.
std::vector<std::uint8_t> makeBc1Dds(std::uint32_t size, std::uint32_t mips) {
    std::vector<std::uint8_t> file(128, 0);
    auto put = [&](std::size_t offset, std::uint32_t value) { std::memcpy(file.data() + offset, &value, 4); };
    put(0, 0x20534444);
    put(4, 124);
    put(12, size);
    put(16, size);
    put(28, mips);
    put(76, 32);
    put(80, 0x4);
    std::memcpy(file.data() + 84, "DXT1", 4);
    for (std::uint32_t i = 0; i < mips; i++) {
        // A BC1 block covers 4 x 4 pixels in 8 bytes. Level 0 of 1024 has 256 x 256 blocks; level
        // 9 is 2 pixels wide, where 2 / 4 gives 0, so the minimum of one block applies.
        std::size_t blocks = std::max<std::size_t>((size >> i) / 4, 1);
        file.resize(file.size() + blocks * blocks * 8, static_cast<std::uint8_t>(i));
    }
    return file;
}

void decode(benchmark::State& state, const std::vector<std::uint8_t>& file) {
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        auto image = Opal::decodeReplacementImage(file, "bench");
        // A failed decode adds no bytes, so it shows up as lost throughput.
        bytes += image ? image->memorySize : 0;
        benchmark::DoNotOptimize(image);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_DecodePng(benchmark::State& state) { decode(state, makePng(512)); }
void BM_DecodeBc1Dds(benchmark::State& state) { decode(state, makeBc1Dds(1024, 11)); }

}  // namespace

BENCHMARK(BM_DecodePng);
BENCHMARK(BM_DecodeBc1Dds);
BENCHMARK_MAIN();
