// The game's decompressor functions, each over its routine of core/decompressor_routines.hpp on the
// work area in RDRAM, and the bounds a decode keeps to. The decode loop, func_80011890, runs the host
// fast path (core/decompressor_fast_path.cpp), which leaves in RDRAM what these routines leave when
// they are called one symbol at a time (the single routines a test calls in turn: decode a symbol,
// store its byte, update the tree).
//
// Game thread that loads the data only (one game thread runs at a time: no lock).
#include "core/decompressor.hpp"

#include <algorithm>
#include <cstdint>

#include "core/decompressor_routines.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

namespace game {

ScopedDecompressorBounds::ScopedDecompressorBounds(DecompressorBounds bounds)
    : previous_(decompression::limits.bounds) {
    const std::uint32_t window_end = recomp::kKseg0Base + recomp::kRdramWindow;
    decompression::limits.bounds = {std::min(bounds.read_end, window_end), std::min(bounds.write_end, window_end)};
}

ScopedDecompressorBounds::~ScopedDecompressorBounds() { decompression::limits.bounds = previous_; }

bool last_decode_stopped() { return decompression::limits.stopped; }

}  // namespace game

// Decompresses one stream: a0 the code tree's work area, a1 and a2 the addresses of the words
// holding the read and write addresses; returns 256.
void func_80011610(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [tree, read_word, write_word] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    recomp::store_u32(rdram, frame.home(0), tree);
    recomp::store_u32(rdram, frame.home(2), write_word);
    const auto reader = recomp::call<std::uint32_t>(rdram, ctx, func_80011650, read_word);
    recomp::set_result(ctx, recomp::call<std::int32_t>(rdram, ctx, func_80011890, tree, reader, write_word));
}

// Sets up the bit reader over the read-address word at a0 (a new stream begins); returns the reader.
void func_80011650(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace game::decompression;
    const auto [read_word] = recomp::args<std::uint32_t>(rdram, ctx);
    limits.stopped = false;
    const game::BitReader reader(rdram, game::kBitReader);
    reader.set_source(read_word);
    reader.set_byte(0);
    reader.set_mask(game::BitReader::kNewByte);
    recomp::set_result(ctx, game::kBitReader.address);
}

// Reads one bit of the stream (0 or 1).
void func_8001166C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace game::decompression;
    const auto [reader] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    const RdramReader bits(rdram, reader);
    recomp::set_result(ctx, next_bit(bits) ? 1 : 0);
}

// Reads a1 bits of the stream, most significant first.
void func_800116FC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace game::decompression;
    const auto [reader, count] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x38);
    const RdramReader bits(rdram, reader);
    recomp::set_result(ctx, read_bits(bits, count));
}

// Fetches the byte at the read address held in the word at a0 and advances the word.
void func_800117D4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace game::decompression;
    const auto [read_word] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::set_result(ctx, fetch_byte(rdram, read_word));
}

// Stores the byte a0 at the write address held in the word at a1 and advances the word; returns a0.
void func_800117E8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace game::decompression;
    const auto [value, write_word] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x08);
    store_byte(rdram, value, write_word);
    recomp::set_result(ctx, value);
}

// Copies a2 bytes forward from a1 to a0, one at a time.
void func_80011810(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace game::decompression;
    const auto [destination, source, count] = recomp::args<std::uint32_t, std::uint32_t, std::int32_t>(rdram, ctx);
    copy_bytes(rdram, destination, source, count);
}

// The decode loop: writes every decoded byte until the end-of-stream symbol; returns 256.
void func_80011890(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace game::decompression;
    const auto [tree, reader, write_word] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x38);
    recomp::set_result(ctx, decode_on_host(rdram, tree, reader, write_word));
}

// Puts the initial code tree (end of stream and escape, weight 1 each) in the work area at a0.
void func_8001194C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace game::decompression;
    const auto [tree] = recomp::args<std::uint32_t>(rdram, ctx);
    const RdramTree code(rdram, tree);
    initial_tree(code);
}

// Decodes one symbol with the bit reader a1 (an escaped byte is added to the tree a0).
void func_800119D4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace game::decompression;
    const auto [tree, reader] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const RdramTree code(rdram, tree);
    const RdramReader bits(rdram, reader);
    recomp::set_result(ctx, decode_symbol(code, bits, tree));
}

// Updates the tree a0 after the byte a1 (rebuilding it first when the root's weight is 0x8000).
void func_80011A7C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace game::decompression;
    const auto [tree, byte] = recomp::args<std::uint32_t, std::int32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const RdramTree code(rdram, tree);
    update(code, byte);
}

// Rebuilds the tree a0 with every leaf's weight halved.
void func_80011B4C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace game::decompression;
    const auto [tree] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    const RdramTree code(rdram, tree);
    rebuild(code);
}

// Swaps the nodes a1 and a2 of the tree a0.
void func_80011D20(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace game::decompression;
    const auto [tree, i, j] = recomp::args<std::uint32_t, std::int32_t, std::int32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    const RdramTree code(rdram, tree);
    swap_nodes(code, i, j);
}

// Adds the byte a1 to the tree a0 as a new leaf of weight 0.
void func_80011E38(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace game::decompression;
    const auto [tree, byte] = recomp::args<std::uint32_t, std::int32_t>(rdram, ctx);
    const RdramTree code(rdram, tree);
    add_byte(code, byte, tree);
}
