// The decompressor of the game's compressed ROM data: an adaptive Huffman code over bytes, with an
// end-of-stream and an escape symbol, decoded from RDRAM into RDRAM. The code tree adapts after
// every byte, so each weight, comparison and tie-break follows the game exactly.
//
// Runs on the game thread that loads the data; game threads run one at a time, so the bounds and
// the stop flag below need no lock. The routines of the per-byte path call each other directly:
// nothing outside this unit reaches them while a stream is decoded.
#include "core/decompressor.hpp"

#include <algorithm>
#include <cstdio>

#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

namespace {

using game::BitReader;
using game::HuffmanNode;
using game::HuffmanTree;

constexpr std::int32_t kNoNode = -1;
constexpr std::uint32_t kRebuildWeight = 0x8000;

struct DecodeLimits {
    game::DecompressorBounds bounds = game::kConsoleMemoryBounds;
    bool stopped = false;
};
DecodeLimits limits;

// Ends the stream being decoded; only the first reason of a stream is reported.
void stop_stream(const char* what, std::uint32_t address, std::uint32_t bound) {
    if (!limits.stopped) {
        std::fprintf(stderr, "Decompressor: %s at 0x%08X (bound 0x%08X); the stream stops there\n", what, address,
                     bound);
    }
    limits.stopped = true;
}

bool inside(std::uint32_t address, std::uint32_t end) { return address >= recomp::kKseg0Base && address < end; }

std::uint32_t fetch_byte(std::uint8_t* rdram, std::uint32_t read_word) {
    const std::uint32_t address = recomp::load_u32(rdram, read_word);
    if (limits.stopped) {
        return 0;
    }
    if (!inside(address, limits.bounds.read_end)) {
        stop_stream("the compressed stream reads past its end", address, limits.bounds.read_end);
        return 0;
    }
    recomp::store_u32(rdram, read_word, address + 1);
    return recomp::load_u8(rdram, address);
}

void store_byte(std::uint8_t* rdram, std::uint32_t value, std::uint32_t write_word) {
    const std::uint32_t address = recomp::load_u32(rdram, write_word);
    if (limits.stopped) {
        return;
    }
    if (!inside(address, limits.bounds.write_end)) {
        stop_stream("the output passes its destination", address, limits.bounds.write_end);
        return;
    }
    recomp::store_u8(rdram, address, recomp::low_byte(value));
    recomp::store_u32(rdram, write_word, address + 1);
}

// The bit of the current byte under the mask; fetches a new byte first when the mask says so,
// and steps the mask.
bool next_bit(std::uint8_t* rdram, const BitReader& reader) {
    std::uint8_t mask = reader.mask();
    if (mask == BitReader::kNewByte) {
        reader.set_byte(static_cast<std::int32_t>(fetch_byte(rdram, reader.source())));
    }
    const bool bit = (static_cast<std::uint32_t>(reader.byte()) & mask) != 0;
    mask = static_cast<std::uint8_t>(mask >> 1);
    reader.set_mask(mask == 0 ? BitReader::kNewByte : mask);
    return bit;
}

std::uint32_t read_bits(std::uint8_t* rdram, const BitReader& reader, std::uint32_t count) {
    std::uint32_t value = 0;
    for (std::uint32_t top = 1u << ((count + 31) & 31); top != 0; top >>= 1) {
        if (next_bit(rdram, reader)) {
            value |= top;
        }
    }
    return value;
}

void copy_bytes(std::uint8_t* rdram, std::uint32_t destination, std::uint32_t source, std::int32_t count) {
    for (std::int32_t k = 0; k < count; k++) {
        recomp::store_u8(rdram, destination + static_cast<std::uint32_t>(k),
                         recomp::load_u8(rdram, source + static_cast<std::uint32_t>(k)));
    }
}

void copy_node(const HuffmanNode& to, const HuffmanNode& from) {
    to.set_weight(from.weight());
    to.set_parent(from.parent());
    to.set_is_leaf(from.is_leaf());
    to.set_child(from.child());
}

void set_node(const HuffmanNode& node, std::uint32_t weight, std::int32_t parent, bool leaf, std::int32_t child) {
    node.set_weight(weight);
    node.set_parent(parent);
    node.set_is_leaf(leaf ? 1 : 0);
    node.set_child(child);
}

// A node index as the tree holds it (the algorithm only ever produces 0 .. kNodes - 1).
std::uint32_t at(std::int32_t index) { return static_cast<std::uint32_t>(index); }

void initial_tree(const HuffmanTree& tree) {
    for (std::uint32_t s = 0; s < 256; s++) {
        tree.set_leaf(s, kNoNode);
    }
    tree.set_leaf(HuffmanTree::kEndOfStream, 1);
    tree.set_leaf(HuffmanTree::kEscape, 2);
    tree.set_next_free(3);
    set_node(tree.nodes(0), 2, kNoNode, false, 1);
    set_node(tree.nodes(1), 1, 0, true, HuffmanTree::kEndOfStream);
    set_node(tree.nodes(2), 1, 0, true, HuffmanTree::kEscape);
}

// Gives both children of an internal node, or the symbol of a leaf, the node's new index.
void point_at(const HuffmanTree& tree, const HuffmanNode& node, std::int32_t index) {
    if (node.is_leaf() != 0) {
        tree.set_leaf(at(node.child()), index);
    } else {
        tree.nodes(at(node.child())).set_parent(index);
        tree.nodes(at(node.child() + 1)).set_parent(index);
    }
}

// Exchanges the contents of two nodes; each index keeps its own parent.
void swap_nodes(const HuffmanTree& tree, std::int32_t i, std::int32_t j) {
    const HuffmanNode a = tree.nodes(at(i));
    const HuffmanNode b = tree.nodes(at(j));
    point_at(tree, a, j);
    point_at(tree, b, i);
    const std::uint32_t weight = a.weight();
    const std::int32_t is_leaf = a.is_leaf();
    const std::int32_t child = a.child();
    a.set_weight(b.weight());
    a.set_is_leaf(b.is_leaf());
    a.set_child(b.child());
    b.set_weight(weight);
    b.set_is_leaf(is_leaf);
    b.set_child(child);
}

// Splits the lightest node into itself and a new leaf of weight 0 for the byte. A tree already
// holding every node of its work area (only a damaged stream escapes a byte twice) stops the
// stream instead of writing past the work area.
bool add_byte(const HuffmanTree& tree, std::int32_t byte) {
    const std::int32_t n = tree.next_free();
    if (n < 1 || n + 2 > static_cast<std::int32_t>(HuffmanTree::kNodesCount)) {
        stop_stream("the code tree is full: an escape of a byte already in it", tree.address(),
                    tree.address() + HuffmanTree::kSize);
        return false;
    }
    const std::int32_t lightest = n - 1;
    const std::int32_t added = n;
    const std::int32_t zero = n + 1;
    tree.set_next_free(n + 2);
    const HuffmanNode old = tree.nodes(at(lightest));
    const HuffmanNode copy = tree.nodes(at(added));
    copy_node(copy, old);
    copy.set_parent(lightest);
    tree.set_leaf(at(copy.child()), added);
    old.set_is_leaf(0);
    old.set_child(added);
    set_node(tree.nodes(at(zero)), 0, lightest, true, byte);
    tree.set_leaf(at(byte), zero);
    return true;
}

// Rebuilds the tree from its leaves with their weights halved (rounded up).
void rebuild(std::uint8_t* rdram, const HuffmanTree& tree) {
    const std::int32_t n = tree.next_free();
    std::int32_t j = n - 1;
    for (std::int32_t i = n - 1; i >= 0; i--) {
        const HuffmanNode node = tree.nodes(at(i));
        if (node.is_leaf() != 0) {
            const HuffmanNode to = tree.nodes(at(j));
            copy_node(to, node);
            to.set_weight((to.weight() + 1) >> 1);
            j--;
        }
    }
    for (std::int32_t i = n - 2; j >= 0; i -= 2, j--) {
        const std::uint32_t weight = tree.nodes(at(i)).weight() + tree.nodes(at(i + 1)).weight();
        const HuffmanNode slot = tree.nodes(at(j));
        slot.set_weight(weight);
        slot.set_is_leaf(0);
        std::int32_t k = j + 1;
        while (weight < tree.nodes(at(k)).weight()) {
            k++;
        }
        k--;
        copy_bytes(rdram, slot.address(), tree.nodes(at(j + 1)).address(),
                   static_cast<std::int32_t>(HuffmanNode::kSize) * (k - j));
        const HuffmanNode placed = tree.nodes(at(k));
        placed.set_weight(weight);
        placed.set_is_leaf(0);
        placed.set_child(i);
    }
    for (std::int32_t i = n - 1; i >= 0; i--) {
        point_at(tree, tree.nodes(at(i)), i);
    }
}

// Adds one to the weight of the byte's leaf and of each node above it, moving each node ahead of
// the nodes that had its old weight.
void update(std::uint8_t* rdram, const HuffmanTree& tree, std::int32_t byte) {
    if (tree.nodes(0).weight() == kRebuildWeight) {
        rebuild(rdram, tree);
    }
    std::int32_t current = tree.leaf(at(byte));
    while (current != kNoNode) {
        const HuffmanNode node = tree.nodes(at(current));
        const std::uint32_t weight = node.weight() + 1;
        node.set_weight(weight);
        std::int32_t front = current;
        while (front > 0 && tree.nodes(at(front - 1)).weight() < weight) {
            front--;
        }
        if (front != current) {
            swap_nodes(tree, current, front);
            current = front;
        }
        current = tree.nodes(at(current)).parent();
    }
}

std::int32_t decode_symbol(std::uint8_t* rdram, const HuffmanTree& tree, const BitReader& reader) {
    HuffmanNode node = tree.nodes(0);
    while (node.is_leaf() == 0) {
        node = tree.nodes(at(node.child() + (next_bit(rdram, reader) ? 1 : 0)));
    }
    std::int32_t symbol = node.child();
    if (symbol == HuffmanTree::kEscape) {
        symbol = static_cast<std::int32_t>(read_bits(rdram, reader, 8));
        if (limits.stopped || !add_byte(tree, symbol)) {
            return HuffmanTree::kEndOfStream;
        }
    }
    return limits.stopped ? HuffmanTree::kEndOfStream : symbol;
}

std::int32_t decode_stream(std::uint8_t* rdram, const HuffmanTree& tree, const BitReader& reader,
                           std::uint32_t write_word) {
    initial_tree(tree);
    for (std::int32_t symbol = decode_symbol(rdram, tree, reader); symbol != HuffmanTree::kEndOfStream;
         symbol = decode_symbol(rdram, tree, reader)) {
        store_byte(rdram, static_cast<std::uint32_t>(symbol), write_word);
        if (limits.stopped) {
            break;
        }
        update(rdram, tree, symbol);
    }
    return HuffmanTree::kEndOfStream;
}

}  // namespace

namespace game {

ScopedDecompressorBounds::ScopedDecompressorBounds(DecompressorBounds bounds) : previous_(limits.bounds) {
    const std::uint32_t window_end = recomp::kKseg0Base + recomp::kRdramWindow;
    limits.bounds = {std::min(bounds.read_end, window_end), std::min(bounds.write_end, window_end)};
}

ScopedDecompressorBounds::~ScopedDecompressorBounds() { limits.bounds = previous_; }

bool last_decode_stopped() { return limits.stopped; }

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
    const auto [read_word] = recomp::args<std::uint32_t>(rdram, ctx);
    limits.stopped = false;
    const BitReader reader(rdram, game::kBitReader);
    reader.set_source(read_word);
    reader.set_byte(0);
    reader.set_mask(BitReader::kNewByte);
    recomp::set_result(ctx, game::kBitReader);
}

// Reads one bit of the stream (0 or 1).
void func_8001166C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [reader] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    recomp::set_result(ctx, next_bit(rdram, BitReader(rdram, reader)) ? 1 : 0);
}

// Reads a1 bits of the stream, most significant first.
void func_800116FC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [reader, count] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x38);
    recomp::set_result(ctx, read_bits(rdram, BitReader(rdram, reader), count));
}

// Fetches the byte at the read address held in the word at a0 and advances the word.
void func_800117D4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [read_word] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::set_result(ctx, fetch_byte(rdram, read_word));
}

// Stores the byte a0 at the write address held in the word at a1 and advances the word; returns a0.
void func_800117E8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [value, write_word] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x08);
    store_byte(rdram, value, write_word);
    recomp::set_result(ctx, value);
}

// Copies a2 bytes forward from a1 to a0, one at a time.
void func_80011810(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [destination, source, count] = recomp::args<std::uint32_t, std::uint32_t, std::int32_t>(rdram, ctx);
    copy_bytes(rdram, destination, source, count);
}

// The decode loop: writes every decoded byte until the end-of-stream symbol; returns 256.
void func_80011890(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [tree, reader, write_word] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x38);
    recomp::set_result(ctx, decode_stream(rdram, HuffmanTree(rdram, tree), BitReader(rdram, reader), write_word));
}

// Puts the initial code tree (end of stream and escape, weight 1 each) in the work area at a0.
void func_8001194C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [tree] = recomp::args<std::uint32_t>(rdram, ctx);
    initial_tree(HuffmanTree(rdram, tree));
}

// Decodes one symbol with the bit reader a1 (an escaped byte is added to the tree a0).
void func_800119D4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [tree, reader] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    recomp::set_result(ctx, decode_symbol(rdram, HuffmanTree(rdram, tree), BitReader(rdram, reader)));
}

// Updates the tree a0 after the byte a1 (rebuilding it first when the root's weight is 0x8000).
void func_80011A7C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [tree, byte] = recomp::args<std::uint32_t, std::int32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    update(rdram, HuffmanTree(rdram, tree), byte);
}

// Rebuilds the tree a0 with every leaf's weight halved.
void func_80011B4C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [tree] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    rebuild(rdram, HuffmanTree(rdram, tree));
}

// Swaps the nodes a1 and a2 of the tree a0.
void func_80011D20(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [tree, i, j] = recomp::args<std::uint32_t, std::int32_t, std::int32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    swap_nodes(HuffmanTree(rdram, tree), i, j);
}

// Adds the byte a1 to the tree a0 as a new leaf of weight 0.
void func_80011E38(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [tree, byte] = recomp::args<std::uint32_t, std::int32_t>(rdram, ctx);
    add_byte(HuffmanTree(rdram, tree), byte);
}
