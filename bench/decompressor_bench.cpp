// The game's decompressor on a stream of a few MiB, side by side with zlib's inflate of the same
// bytes. Both report bytes_per_second of output. The stream is made by the tests' encoder from
// text-like data (words, digits and scattered bytes).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "core/decompressor.hpp"
#include "platform/virtual_memory.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "support/adaptive_huffman_encoder.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kInputSize = 4u << 20;
constexpr std::uint32_t kTree = 0x80100000;
constexpr std::uint32_t kReadWord = 0x80110000;
constexpr std::uint32_t kWriteWord = 0x80110004;
constexpr std::uint32_t kStackTop = 0x80180000;
constexpr std::uint32_t kSource = 0x80200000;
constexpr std::uint32_t kDestination = 0x80800000;

const Bytes& input() {
    static const Bytes bytes = [] {
        Bytes out;
        std::uint32_t state = 7;
        const std::string words[] = {"the ", "stage ", "area ", "light ", "pause ", "\n", "0123", "option ",
                                     "select ", "object ", "camera ", "music "};
        while (out.size() < kInputSize) {
            state = state * 1103515245u + 12345u;
            const std::string& w = words[(state >> 16) % 12];
            out.insert(out.end(), w.begin(), w.end());
            if ((state >> 8) % 7 == 0) out.push_back(static_cast<std::uint8_t>(state >> 24));
        }
        out.resize(kInputSize);
        return out;
    }();
    return bytes;
}

void game_decoder(benchmark::State& state) {
    const Bytes stream = test::encode_adaptive_huffman(input());
    auto* rdram = static_cast<std::uint8_t*>(platform::reserve_memory(recomp::kRdramReservation));
    if (rdram == nullptr || !platform::commit_memory(rdram, recomp::kRdramWindow)) {
        state.SkipWithError("could not reserve RDRAM");
        return;
    }
    for (std::size_t k = 0; k < stream.size(); k++) {
        recomp::store_u8(rdram, kSource + static_cast<std::uint32_t>(k), stream[k]);
    }
    const game::ScopedDecompressorBounds bounds(
        {kSource + static_cast<std::uint32_t>(stream.size()), kDestination + static_cast<std::uint32_t>(kInputSize)});
    RegisterContext ctx{};
    ctx.r[reg::sp] = recomp::sign_extend(kStackTop);
    for (auto _ : state) {
        recomp::store_u32(rdram, kReadWord, kSource);
        recomp::store_u32(rdram, kWriteWord, kDestination);
        recomp::call<void>(rdram, &ctx, func_80011610, kTree, kReadWord, kWriteWord);
    }
    if (recomp::load_u32(rdram, kWriteWord) - kDestination != kInputSize ||
        recomp::load_u8(rdram, kDestination + 12345) != input()[12345]) {
        state.SkipWithError("the decoder's output differs from the input");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInputSize));
    state.counters["compressed_bytes"] = static_cast<double>(stream.size());
    platform::release_memory(rdram, recomp::kRdramReservation);
}

void zlib_inflate(benchmark::State& state) {
    uLongf packed_size = compressBound(kInputSize);
    Bytes packed(packed_size);
    if (compress(packed.data(), &packed_size, input().data(), kInputSize) != Z_OK) {
        state.SkipWithError("compress failed");
        return;
    }
    Bytes out(kInputSize);
    for (auto _ : state) {
        uLongf out_size = kInputSize;
        if (uncompress(out.data(), &out_size, packed.data(), packed_size) != Z_OK || out_size != kInputSize) {
            state.SkipWithError("uncompress failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInputSize));
    state.counters["compressed_bytes"] = static_cast<double>(packed_size);
}

}  // namespace

BENCHMARK(game_decoder)->Unit(benchmark::kMillisecond);
BENCHMARK(zlib_inflate)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
