// The game's decompressor over compressed ROM data: any bytes decode without a crash, reading only
// the stream and writing only the destination (the bounds its caller gives), with the code tree
// inside its work area; and any bytes the encoder packs come back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/decompressor.hpp"
#include "fuzz_rdram.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "support/adaptive_huffman_encoder.hpp"
#include "support/process_rdram.hpp"
#include "support/symbol_by_symbol_decoder.hpp"

namespace {

constexpr std::uint32_t kTree = 0x80100000;
constexpr std::uint32_t kReadWord = 0x80110000;
constexpr std::uint32_t kWriteWord = 0x80110004;
constexpr std::uint32_t kStackTop = 0x80180000;
constexpr std::uint32_t kSource = 0x80200000;
constexpr std::uint32_t kDestination = 0x80400000;
constexpr std::uint32_t kDestinationSize = 0x10000;
constexpr std::uint8_t kCanary = 0xEE;

std::uint8_t* rdram() { return test::process_rdram(); }

using fuzz::check;

// Raw streams up to this size are decoded twice: the single routines are slow.
constexpr std::size_t kMaxCompared = 1024;

// The harness's own copies go through the toolkit's block copies: byte by byte, with the fuzzer's
// comparison tracing on every loop test, they took most of each input's time.
std::vector<std::uint8_t> decoder_state(const std::uint8_t* memory) {
    std::vector<std::uint8_t> state;
    const auto add = [&](std::uint32_t begin, std::uint32_t size) {
        state.resize(state.size() + size);
        recomp::copy_from_rdram(memory, begin, state.data() + state.size() - size, size);
    };
    add(kDestination, kDestinationSize);
    add(kTree, game::HuffmanTree::kSize);
    add(game::kBitReader, game::BitReader::kSize);
    add(kReadWord, 8);
    return state;
}

// Decodes the stream again from its start, one routine at a time.
void decode_with_single_routines(std::uint8_t* memory, std::uint32_t source, std::uint32_t read_end,
                                 std::uint32_t write_end) {
    recomp::fill_rdram(memory, kDestination, 0, kDestinationSize);
    recomp::store_u32(memory, kReadWord, source);
    recomp::store_u32(memory, kWriteWord, kDestination);
    RegisterContext ctx{};
    ctx.r[reg::sp] = recomp::sign_extend(kStackTop);
    const game::ScopedDecompressorBounds bounds({read_end, write_end});
    const auto reader = recomp::call<std::uint32_t>(memory, &ctx, func_80011650, kReadWord);
    test::decode_symbol_by_symbol(memory, &ctx, kTree, reader, kWriteWord);
}

}  // namespace

// Input: one byte whose bit 0 picks raw decoding (0) or an encoder round trip (1) and whose bits 1
// and 2 place the stream that many bytes past a word, then the bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::uint8_t* memory = rdram();
    const bool round_trip = (data[0] & 1) != 0;
    const std::vector<std::uint8_t> payload(data + 1, data + size);
    const std::vector<std::uint8_t> stream = round_trip ? test::encode_adaptive_huffman(payload) : payload;
    const std::uint32_t source = kSource + ((data[0] >> 1) & 3u);

    recomp::copy_to_rdram(memory, source, stream.data(), stream.size());
    recomp::store_u8(memory, source + static_cast<std::uint32_t>(stream.size()), kCanary);
    recomp::fill_rdram(memory, kDestination, 0, kDestinationSize);
    recomp::store_u8(memory, kDestination + kDestinationSize, kCanary);
    recomp::store_u32(memory, kTree + game::HuffmanTree::kSize, 0);
    recomp::store_u32(memory, kReadWord, source);
    recomp::store_u32(memory, kWriteWord, kDestination);

    const std::uint32_t read_end = source + static_cast<std::uint32_t>(stream.size());
    const std::uint32_t write_end = kDestination + kDestinationSize;
    RegisterContext ctx{};
    ctx.r[reg::sp] = recomp::sign_extend(kStackTop);
    {
        const game::ScopedDecompressorBounds bounds({read_end, write_end});
        recomp::call<void>(memory, &ctx, func_80011610, kTree, kReadWord, kWriteWord);
    }
    const std::uint32_t read = recomp::load_u32(memory, kReadWord);
    const std::uint32_t written = recomp::load_u32(memory, kWriteWord);
    check(read >= source && read <= read_end);
    check(written >= kDestination && written <= write_end);
    check(recomp::load_u8(memory, kDestination + kDestinationSize) == kCanary);
    check(recomp::load_u32(memory, kTree + game::HuffmanTree::kSize) == 0);
    const game::HuffmanTree tree(memory, kTree);
    check(tree.next_free() >= 3 && tree.next_free() <= static_cast<std::int32_t>(game::HuffmanTree::kNodesCount));
    // The single routines over RDRAM leave the same memory as the entry's host loop.
    if (!round_trip && stream.size() <= kMaxCompared) {
        const std::vector<std::uint8_t> fast = decoder_state(memory);
        const bool stopped = game::last_decode_stopped();
        decode_with_single_routines(memory, source, read_end, write_end);
        check(decoder_state(memory) == fast);
        check(game::last_decode_stopped() == stopped);
    }
    if (round_trip && payload.size() <= kDestinationSize) {
        check(!game::last_decode_stopped());
        check(read == read_end && written - kDestination == payload.size());
        std::vector<std::uint8_t> out(payload.size());
        recomp::copy_from_rdram(memory, kDestination, out.data(), out.size());
        check(out == payload);
    }
    return 0;
}
