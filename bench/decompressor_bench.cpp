// The game's decompressor on a stream of a few MiB, side by side with its baseline: zlib's inflate of
// the same bytes deflated Huffman-only (no string matches: one static-per-block Huffman code over
// bytes, the nearest standard kin of an adaptive byte code). Both report bytes_per_second of output;
// ratio_to_baseline is the game decoder's rate over the baseline's, measured in the decoder's run with
// one inflate after each decode, so that both see the same load of the machine. The
// stream is made by the tests' encoder from text-like data (words, digits and scattered bytes).
#include <cstdint>
#include <cstdlib>
#include <ctime>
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

// The processor time of the calling thread, in seconds.
double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

const Bytes& huffman_only_stream();

// One inflate of the baseline's stream into out; false when it fails or differs from the input.
bool inflate_once(Bytes& out) {
    const Bytes& packed = huffman_only_stream();
    uLongf out_size = kInputSize;
    return !packed.empty() && uncompress(out.data(), &out_size, packed.data(), packed.size()) == Z_OK &&
           out_size == kInputSize && out == input();
}

void game_decoder(benchmark::State& state) {
    if (huffman_only_stream().empty()) {
        state.SkipWithError("deflate failed");
        return;
    }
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
    // Each decode is followed by one run of the baseline, outside the timing: the ratio compares
    // the two under the same load of the machine.
    Bytes inflated(kInputSize);
    double decoder_seconds = 0.0;
    double baseline_seconds = 0.0;
    for (auto _ : state) {
        const double start = thread_seconds();
        recomp::store_u32(rdram, kReadWord, kSource);
        recomp::store_u32(rdram, kWriteWord, kDestination);
        recomp::call<void>(rdram, &ctx, func_80011610, kTree, kReadWord, kWriteWord);
        const double decoded = thread_seconds();
        decoder_seconds += decoded - start;
        state.PauseTiming();
        if (!inflate_once(inflated)) {
            state.SkipWithError("uncompress failed");
            break;
        }
        baseline_seconds += thread_seconds() - decoded;
        benchmark::DoNotOptimize(inflated.data());
        state.ResumeTiming();
    }
    bool same = recomp::load_u32(rdram, kWriteWord) - kDestination == kInputSize;
    for (std::size_t k = 0; same && k < kInputSize; k++) {
        same = recomp::load_u8(rdram, kDestination + static_cast<std::uint32_t>(k)) == input()[k];
    }
    if (!same) {
        state.SkipWithError("the decoder's output differs from the input");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInputSize));
    state.counters["compressed_bytes"] = static_cast<double>(stream.size());
    if (decoder_seconds > 0.0) state.counters["ratio_to_baseline"] = baseline_seconds / decoder_seconds;
    platform::release_memory(rdram, recomp::kRdramReservation);
}

// zlib's raw deflate of the input with the Huffman-only strategy.
const Bytes& huffman_only_stream() {
    static const Bytes packed = [] {
        Bytes out(compressBound(kInputSize) + 1024);
        z_stream z{};
        if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_HUFFMAN_ONLY) != Z_OK) return Bytes{};
        z.next_in = const_cast<Bytef*>(input().data());
        z.avail_in = static_cast<uInt>(input().size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        const int result = deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        return result == Z_STREAM_END ? out : Bytes{};
    }();
    return packed;
}

void huffman_only_inflate(benchmark::State& state) {
    const Bytes& packed = huffman_only_stream();
    if (packed.empty()) {
        state.SkipWithError("deflate failed");
        return;
    }
    Bytes out(kInputSize);
    for (auto _ : state) {
        if (!inflate_once(out)) {
            state.SkipWithError("uncompress failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInputSize));
    state.counters["compressed_bytes"] = static_cast<double>(packed.size());
}

}  // namespace

BENCHMARK(huffman_only_inflate)->Unit(benchmark::kMillisecond);
BENCHMARK(game_decoder)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
