/*
 * Runs the game's adaptive Huffman decoder on emulated memory and checks its output, its code tree
 * and its stopping at bounds. A stream is placed in memory along with a read word and a write
 * word, which the decoder advances as it goes, so both the input used and the output made can be
 * worked out from them afterwards. Streams come from the test encoder, which serves as the
 * inverse. Further tests call single routines on small trees built by hand, or decode the same
 * stream through the fast entry and through the separate routines and compare the memory left
 * behind.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/decompressor.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "support/adaptive_huffman_encoder.hpp"
#include "support/symbol_by_symbol_decoder.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kTree = 0x80100000;
constexpr std::uint32_t kReadWord = 0x80110000;
// Directly behind the read word: run_loop copies both with one 8-byte read from kReadWord.
constexpr std::uint32_t kWriteWord = 0x80110004;
constexpr std::uint32_t kSource = 0x80120000;
// 0xE0000 bytes above the stream, so even the longest stream here does not run into the output.
constexpr std::uint32_t kDestination = 0x80200000;

class DecompressorTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    const game::HuffmanTree tree{rdram, kTree};

    // Also resets both address words, which the decoder moves, so it has to run before each
    // decode. Bytes behind the stream are not cleared.
    void place(const Bytes& stream) {
        for (std::size_t k = 0; k < stream.size(); k++) {
            recomp::store_u8(rdram, kSource + static_cast<std::uint32_t>(k), stream[k]);
        }
        recomp::store_u32(rdram, kReadWord, kSource);
        recomp::store_u32(rdram, kWriteWord, kDestination);
    }

    // 256 is the end symbol. The decoder returns it for a stopped stream as well, so a test that
    // cares must ask last_decode_stopped(). The stack pointer has to come back to where it
    // started, since one context serves all the calls of a test.
    Bytes decode(const Bytes& stream) {
        place(stream);
        EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80011610, kTree, kReadWord, kWriteWord), 256);
        EXPECT_EQ(static_cast<std::uint32_t>(ctx.r[reg::sp]), kTestStackTop);
        return written();
    }

    // The write word marks the end of the output, so it must still hold the address the decoder
    // left there.
    Bytes written() const {
        Bytes out;
        for (std::uint32_t a = kDestination; a < recomp::load_u32(rdram, kWriteWord); a++) {
            out.push_back(recomp::load_u8(rdram, a));
        }
        return out;
    }

    // Counts fetched bytes, so a byte of which only one bit was used counts in full.
    std::uint32_t bytes_read() const { return recomp::load_u32(rdram, kReadWord) - kSource; }

    // A plain copy of a tree node, for building and comparing. The root has parent -1. In a leaf
    // "child" is the symbol; otherwise it is the index of the first of two neighbouring children,
    // so child 3 means nodes 3 and 4.
    struct Node {
        std::uint32_t weight;
        std::int32_t parent, is_leaf, child;
        bool operator==(const Node&) const = default;
    };
    // Writes the node only. The table from symbol to leaf is separate, and a tree built by hand
    // must fill it through set_leaf too.
    void set(std::uint32_t i, Node n) const {
        const game::HuffmanNode node = tree.nodes(i);
        node.set_weight(n.weight);
        node.set_parent(n.parent);
        node.set_is_leaf(n.is_leaf);
        node.set_child(n.child);
    }
    void leave_the_same_memory(const Bytes& stream, std::uint32_t read_size);

    // Where a differential run puts the stream, the output and the bit reader's state.
    struct Layout {
        const char* what;
        std::uint32_t source;
        std::uint32_t destination;
        std::uint8_t mask = game::BitReader::kNewByte;  // the reader's state when the loop starts
        std::int32_t byte = 0;
    };
    // The memory the decode loop leaves (the span from the stream or the output, whichever is
    // lower, the tree, the reader and both words): through its entry, or one routine at a time.
    Bytes run_loop(const Bytes& stream, const Layout& layout, bool single_routines);

    Node node(std::uint32_t i) const {
        const game::HuffmanNode n = tree.nodes(i);
        return {n.weight(), n.parent(), n.is_leaf(), n.child()};
    }
};

// Repeated words give uneven byte counts, and now and then a random byte brings in new symbols.
// The generator starts from a fixed state and wraps at 32 bits, so the same size always gives the
// same bytes; the last word may be cut.
Bytes text_like(std::size_t size) {
    Bytes out;
    std::uint32_t state = 1;
    const std::string words[] = {"the ", "stage ", "area ", "light ", "pause ", "\n", "0123", "zento "};
    while (out.size() < size) {
        state = state * 1103515245u + 12345u;
        const std::string& w = words[(state >> 16) % 8];
        out.insert(out.end(), w.begin(), w.end());
        if ((state >> 8) % 5 == 0) out.push_back(static_cast<std::uint8_t>(state >> 24));
    }
    out.resize(size);
    return out;
}

TEST_F(DecompressorTest, DecodesTheFormatsExamples) {
    struct Case {
        Bytes stream;
        Bytes output;
    };
    // The first stream starts with the end code and gives nothing. In 0xA0 0xC0 the first bit, 1,
    // is the escape, the next eight, 01000001, are the new byte 0x41, and the end code follows. A
    // byte seen before needs no escape, so a second 0x41 fits into the same two bytes.
    const Case cases[] = {
        {{0x00}, {}},
        {{0xA0, 0xC0}, {0x41}},
        {{0xA0, 0xA8}, {0x41, 0x41}},
        {{0xA0, 0x88, 0x57, 0x80}, {0x41, 0x42, 0x41, 0x42}},
        {{0xB0, 0x8C, 0x43, 0x1A}, {0x61, 0x62, 0x63}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.stream), c.output) << "stream of " << c.stream.size() << " bytes";
        EXPECT_EQ(bytes_read(), c.stream.size());
        EXPECT_FALSE(game::last_decode_stopped());
        // Our encoder writes the same streams.
        EXPECT_EQ(test::encode_adaptive_huffman(c.output), c.stream);
    }
    // The bit reader record the entry sets up lives at its fixed address.
    EXPECT_EQ(game::BitReader(rdram, game::kBitReader).source(), kReadWord);
}

TEST_F(DecompressorTest, LongStreamsRebuildTheTreeAndStillDecode) {
    // Past 32768 bytes the root reaches 0x8000 and the tree is rebuilt with halved weights.
    for (const Bytes& input : {text_like(100000), Bytes(40000, 0x7E)}) {
        const Bytes stream = test::encode_adaptive_huffman(input);
        EXPECT_EQ(decode(stream), input);
        EXPECT_EQ(bytes_read(), stream.size());
        // Shows that the rebuild took place: the root's weight grows with each symbol, so 40000 of
        // them without halving would leave it above 0x8000.
        EXPECT_LT(node(0).weight, 0x8000u);
    }
}

TEST_F(DecompressorTest, RebuildHalvesLeafWeightsAndRelinks) {
    // Starts from a valid tree; the nodes below then replace its beginning. The root weighs 3 + 2
    // = 5, and the end and escape leaves hang under node 2.
    recomp::call<void>(rdram, &ctx, func_8001194C, kTree);
    set(0, {5, -1, 0, 1});
    set(1, {3, 0, 1, 0x41});
    set(2, {2, 0, 0, 3});
    set(3, {1, 2, 1, 256});
    set(4, {1, 2, 1, 257});
    tree.set_leaf(0x41, 1);
    tree.set_leaf(256, 3);
    tree.set_leaf(257, 4);
    // The rebuild covers the nodes below this index, so it must match the five set above.
    tree.set_next_free(5);
    recomp::call<void>(rdram, &ctx, func_80011B4C, kTree);
    // Weights are halved rounding up: 3 becomes 2, and 1 stays 1 so that a used symbol does not
    // drop to 0. Inner nodes are then summed anew, which makes the root 2 + 2 = 4 and not half of
    // 5. The pair's parent, also weighing 2, goes ahead of leaf 0x41, which therefore moves from
    // node 1 to node 2.
    const Node expected[] = {{4, -1, 0, 1}, {2, 0, 0, 3}, {2, 0, 1, 0x41}, {1, 1, 1, 256}, {1, 1, 1, 257}};
    for (std::uint32_t i = 0; i < 5; i++) {
        EXPECT_EQ(node(i), expected[i]) << "node " << i;
    }
    EXPECT_EQ(tree.leaf(0x41), 2);
    EXPECT_EQ(tree.leaf(256), 3);
    EXPECT_EQ(tree.leaf(257), 4);
}

TEST_F(DecompressorTest, AddingAByteSplitsTheLightestLeaf) {
    recomp::call<void>(rdram, &ctx, func_8001194C, kTree);
    recomp::call<void>(rdram, &ctx, func_80011E38, kTree, 0x41);
    // Node 2 was the escape leaf. It becomes the parent and keeps its weight, the escape moves to
    // node 3, and the new byte gets node 4 with weight 0, because counting the symbol is a
    // separate step.
    EXPECT_EQ(node(2), (Node{1, 0, 0, 3}));
    EXPECT_EQ(node(3), (Node{1, 2, 1, 257}));
    EXPECT_EQ(node(4), (Node{0, 2, 1, 0x41}));
    EXPECT_EQ(tree.leaf(257), 3);
    EXPECT_EQ(tree.leaf(0x41), 4);
    EXPECT_EQ(tree.next_free(), 5);

    // A tree whose work area is full takes no more nodes (only a damaged stream gets here).
    tree.set_next_free(game::HuffmanTree::kNodesCount - 1);
    set(game::HuffmanTree::kNodesCount - 2, {1, 0, 1, 0x42});
    testing::internal::CaptureStderr();
    recomp::call<void>(rdram, &ctx, func_80011E38, kTree, 0x43);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("code tree is full"), std::string::npos);
    EXPECT_EQ(tree.next_free(), game::HuffmanTree::kNodesCount - 1);
    // The word right behind the tree is still zero, so the refused split wrote nothing past the
    // end.
    EXPECT_EQ(recomp::load_u32(rdram, kTree + game::HuffmanTree::kSize), 0u);
}

TEST_F(DecompressorTest, BitReadsAndByteCopies) {
    // As bits this is 10100101 00111100 11111111 00000001 10000000, read from the top bit of each
    // byte. One bit and then twelve leave 27 of the 40, so the read of 32 needs five more from a
    // sixth byte, which is zero here.
    place({0xA5, 0x3C, 0xFF, 0x01, 0x80});
    const auto reader = recomp::call<std::uint32_t>(rdram, &ctx, func_80011650, kReadWord);
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_8001166C, reader), 1);
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_800116FC, reader, 12), 0x4A7u);  // 0100 1010 0111
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_800116FC, reader, 32), 0x9FE03000u);
    EXPECT_EQ(bytes_read(), 6u);  // the last bits come from the byte after the five

    // Forward byte copies: nothing for a count of 0 or below; an overlap repeats the first byte.
    place({1, 2, 3, 4});
    recomp::call<void>(rdram, &ctx, func_80011810, kSource + 1, kSource, -4);
    recomp::call<void>(rdram, &ctx, func_80011810, kSource + 1, kSource, 0);
    EXPECT_EQ(recomp::load_u32(rdram, kSource), 0x01020304u);
    recomp::call<void>(rdram, &ctx, func_80011810, kSource + 1, kSource, 3);
    // With the target one byte ahead, each copied byte is the source of the next, so the first
    // byte, 1, fills all three places. A copy that took several bytes at once would leave 1, 1, 2,
    // 3.
    EXPECT_EQ(recomp::load_u32(rdram, kSource), 0x01010101u);
}

TEST_F(DecompressorTest, StreamsStopAtTheirBoundsAndReportOnce) {
    const Bytes input = text_like(2000);
    const Bytes stream = test::encode_adaptive_huffman(input);
    struct Case {
        const char* what;
        std::uint32_t read_size;
        std::uint32_t write_size;
        const char* message;
    };
    const std::uint32_t whole = static_cast<std::uint32_t>(stream.size());
    const Case cases[] = {
        {"a stream that ends early", whole / 2, 0x10000, "reads past its end"},
        {"output past the destination", whole, 100, "passes its destination"},
        {"an empty stream", 0, 0x10000, "reads past its end"},
    };
    for (const Case& c : cases) {
        place(stream);
        // A marker that must survive: a write of even one byte too many would change it.
        recomp::store_u8(rdram, kDestination + c.write_size, 0xEE);  // the byte after the destination
        testing::internal::CaptureStderr();
        Bytes out;
        {
            // The bounds hold only inside this block, so the plain decode after the loop runs
            // without them.
            const game::ScopedDecompressorBounds bounds({kSource + c.read_size, kDestination + c.write_size});
            out = decode(stream);
        }
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(game::last_decode_stopped()) << c.what;
        EXPECT_NE(messages.find(c.message), std::string::npos) << c.what << ": " << messages;
        // The first line break is also the last character, so there was exactly one line however
        // often the bound was met.
        EXPECT_EQ(messages.find('\n'), messages.size() - 1) << c.what << ": one report";
        EXPECT_LE(bytes_read(), c.read_size) << c.what;
        EXPECT_LE(out.size(), c.write_size) << c.what;
        // What came out before the stop must be the beginning of the input, with no wrong bytes at
        // the end.
        EXPECT_EQ(Bytes(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(out.size())), out) << c.what;
        EXPECT_EQ(recomp::load_u8(rdram, kDestination + c.write_size), 0xEE) << c.what;
    }
    EXPECT_EQ(decode(stream), input);  // the bounds are the console's memory again
    EXPECT_FALSE(game::last_decode_stopped());
}

TEST_F(DecompressorTest, TheEntryLeavesWhatTheSingleRoutinesLeave) {
    // Streams whose trees swap nodes near the root often and get rebuilt: every byte value, in a
    // skewed mix that changes halfway.
    Bytes mixed;
    std::uint32_t state = 3;
    for (std::size_t k = 0; k < 70000; k++) {
        state = state * 1103515245u + 12345u;
        const std::uint32_t r = state >> 16;
        // In the first half one draw in seven gives a byte from the whole range and the rest give
        // 0 to 4. The second half uses only the 40 values from 0x40, so the old favourites lose
        // their lead. 70000 symbols are enough for more than one rebuild, as the root restarts at
        // about half of 0x8000.
        mixed.push_back(static_cast<std::uint8_t>(k < 35000 ? (r % 7 == 0 ? r >> 8 : r % 5) : 0x40 + r % 40));
    }
    const Bytes mixed_stream = test::encode_adaptive_huffman(mixed);
    // A byte the tree has not seen yet comes with the update that rebuilds the tree (its leaf
    // still weighs 0 then).
    Bytes late_byte;
    for (std::size_t k = 0; k < 40000; k++) {
        state = state * 1103515245u + 12345u;
        // The index is exact: 0xF0 occurs nowhere else in this input, and moved elsewhere it would
        // no longer meet the rebuild.
        late_byte.push_back(static_cast<std::uint8_t>(k == 32766 ? 0xF0 : 'a' + (state >> 16) % 16));
    }
    // Each pair is a stream and its read bound, where 0 stands for a bound far beyond the stream.
    // The bound of 20000 checks that both ways stop alike in mid-stream.
    for (const auto& [stream, read_size] :
         {std::pair{test::encode_adaptive_huffman(text_like(3000)), 0u}, std::pair{mixed_stream, 0u},
          std::pair{mixed_stream, 20000u}, std::pair{test::encode_adaptive_huffman(late_byte), 0u}}) {
        SCOPED_TRACE(testing::Message() << stream.size() << " bytes, bound " << read_size);
        leave_the_same_memory(stream, read_size);
    }
}

Bytes DecompressorTest::run_loop(const Bytes& stream, const Layout& layout, bool single_routines) {
    constexpr std::uint32_t kSpan = 0x30000;
    const std::uint32_t low = std::min(layout.source, layout.destination);
    for (std::uint32_t a = low; a < low + kSpan; a += 4) recomp::store_u32(rdram, a, 0);
    for (std::size_t k = 0; k < stream.size(); k++) {
        recomp::store_u8(rdram, layout.source + static_cast<std::uint32_t>(k), stream[k]);
    }
    recomp::store_u32(rdram, kReadWord, layout.source);
    recomp::store_u32(rdram, kWriteWord, layout.destination);
    const auto reader = recomp::call<std::uint32_t>(rdram, &ctx, func_80011650, kReadWord);
    const game::BitReader bits(rdram, reader);
    // Has to follow the set-up call above, which writes the reader's starting state and would undo
    // these values.
    bits.set_mask(layout.mask);
    bits.set_byte(layout.byte);
    if (single_routines) {
        test::decode_symbol_by_symbol(rdram, &ctx, kTree, reader, kWriteWord);
    } else {
        EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80011890, kTree, reader, kWriteWord), 256);
    }
    Bytes all;
    const auto add = [&](std::uint32_t begin, std::uint32_t size) {
        for (std::uint32_t a = begin; a < begin + size; a++) all.push_back(recomp::load_u8(rdram, a));
    };
    add(low, kSpan);
    // The bookkeeping is compared along with the bytes: a tree that differs in one weight could
    // still give the same text here and go wrong only later. The stop flag at the end makes both
    // ways agree on whether the decode was cut off.
    add(kTree, game::HuffmanTree::kSize);
    add(game::kBitReader, game::BitReader::kSize);
    add(kReadWord, 8);
    all.push_back(game::last_decode_stopped() ? 1 : 0);
    return all;
}

TEST_F(DecompressorTest, TheLoopLeavesWhatTheSingleRoutinesLeaveInEveryLayout) {
    // A text stream, and damaged ones: random bytes (escapes of bytes already in the tree, until
    // it is full) and a stream cut short.
    const Bytes text = test::encode_adaptive_huffman(text_like(20000));
    Bytes noise(6000);
    std::uint32_t state = 11;
    for (std::uint8_t& b : noise) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    // Without its end code the decoder runs on into whatever follows the stream.
    const Bytes cut(text.begin(), text.begin() + 3001);
    // Source and destination offsets vary the alignment, and overlaps make the output change bytes
    // that are still to be read, so the order of reads and writes shows. The last three start from
    // an unusual mask and byte, where the first bits need not come from the stream.
    const Layout layouts[] = {
        {"an aligned stream", kSource, kDestination},
        {"a stream one byte past a word", kSource + 1, kDestination},
        {"a stream three bytes past a word", kSource + 3, kDestination + 2},
        {"output below the stream, catching up with its reads", kSource + 0x600, kSource},
        {"output right behind the reads", kSource, kSource + 2},
        {"the loop entered within a byte", kSource + 2, kDestination, 0x10, 0xAB},
        {"the loop entered with a mask of several bits", kSource, kDestination, 0x81, 0x5A},
        {"the loop entered with an empty mask", kSource + 1, kDestination, 0x00, 0xFF},
    };
    // Keeps the damaged streams from running on without end. It covers the whole loop, so both
    // ways meet the same limits.
    const game::ScopedDecompressorBounds bounds({kSource + 0x10000, kDestination + 0x20000});
    // Damaged streams print reports, which are collected here and dropped at the end; the captured
    // text is not checked.
    testing::internal::CaptureStderr();
    const Bytes random = noise;
    for (const Bytes* stream : {&text, &random, &cut}) {
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(testing::Message() << layout.what << ", a stream of " << stream->size() << " bytes");
            const Bytes entry = run_loop(*stream, layout, false);
            // Compared as a plain truth value, because EXPECT_EQ would try to print the large
            // buffers on a failure.
            EXPECT_TRUE(entry == run_loop(*stream, layout, true));
        }
    }
    testing::internal::GetCapturedStderr();
}

void DecompressorTest::leave_the_same_memory(const Bytes& stream, std::uint32_t read_size) {
    // A read size of 0 puts the bound 0x100000 bytes past the start of the stream, well beyond its
    // end.
    const game::ScopedDecompressorBounds bounds(
        {read_size == 0 ? kSource + 0x100000 : kSource + read_size, kDestination + 0x20000});
    testing::internal::CaptureStderr();
    const auto snapshot = [&](std::uint32_t begin, std::uint32_t size) {
        Bytes out;
        for (std::uint32_t a = begin; a < begin + size; a++) out.push_back(recomp::load_u8(rdram, a));
        return out;
    };
    // The second layout keeps the write-address word inside the output, which overwrites it.
    for (const std::uint32_t write_word : {kWriteWord, kDestination + 8}) {
        std::vector<Bytes> results;
        for (const bool single_routines : {false, true}) {
            place(stream);
            for (std::uint32_t a = kDestination; a < kDestination + 0x20000; a += 4) recomp::store_u32(rdram, a, 0);
            // Must come after the clearing, which covers kDestination + 8 and would otherwise wipe
            // the start address in the second layout.
            recomp::store_u32(rdram, write_word, kDestination);
            if (single_routines) {
                // The entry sets up the bit reader by itself; the separate routines need this call
                // first.
                const auto reader = recomp::call<std::uint32_t>(rdram, &ctx, func_80011650, kReadWord);
                test::decode_symbol_by_symbol(rdram, &ctx, kTree, reader, write_word);
            } else {
                recomp::call<void>(rdram, &ctx, func_80011610, kTree, kReadWord, write_word);
            }
            Bytes all = snapshot(kDestination, 0x20000);
            for (const Bytes& part : {snapshot(kTree, game::HuffmanTree::kSize), snapshot(game::kBitReader, 12),
                                      snapshot(kReadWord, 4)}) {
                all.insert(all.end(), part.begin(), part.end());
            }
            results.push_back(all);
        }
        EXPECT_TRUE(results[0] == results[1]) << "write word at 0x" << std::hex << write_word;
    }
    testing::internal::GetCapturedStderr();
}

}  // namespace
