#pragma once

// The game's decompressor routines, as they read in the game: the decoder of the game's compressed
// ROM data, an adaptive Huffman code over bytes with an end-of-stream and an escape symbol, decoded
// from RDRAM into RDRAM. The code tree adapts after every byte, so each weight, comparison and
// tie-break follows the game exactly. One helper for each of the game's routines, written over a
// tree and a bit reader: core/decompressor.cpp runs them on the game's work area in RDRAM
// (RdramTree, RdramReader), one game function each; the host fast path of the decode loop
// (core/decompressor_fast_path.cpp) runs the same helpers on its host copies wherever its table
// does not decode, and declares its entry below.
//
// Runs on the game thread that loads the data; game threads run one at a time, so the bounds and
// the stop flag below need no lock. The helpers call each other directly, never through a game
// call: nothing outside the decompressor reaches them while a stream is decoded. Only the
// decompressor's sources include this header.
#include <cstdint>
#include <cstdio>

#include "core/decompressor.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"

namespace game::decompression {

inline constexpr std::int32_t kNoNode = -1;
inline constexpr std::uint32_t kRebuildWeight = 0x8000;
inline constexpr std::int32_t kNodeCapacity = static_cast<std::int32_t>(HuffmanTree::kNodesCount);

struct DecodeLimits {
    game::DecompressorBounds bounds = game::kConsoleMemoryBounds;
    bool stopped = false;
};
inline DecodeLimits limits;

// Ends the stream being decoded; only the first reason of a stream is reported.
inline void stop_stream(const char* what, std::uint32_t address, std::uint32_t bound) {
    if (!limits.stopped) {
        std::fprintf(stderr, "Decompressor: %s at 0x%08X (bound 0x%08X); the stream stops there\n", what, address,
                     bound);
    }
    limits.stopped = true;
}

inline bool inside(std::uint32_t address, std::uint32_t end) { return address >= recomp::kKseg0Base && address < end; }

// The byte at the read address, which then advances; 0 without advancing once the stream stopped.
inline std::uint32_t fetch_at(const std::uint8_t* rdram, std::uint32_t& address) {
    if (limits.stopped) {
        return 0;
    }
    if (!inside(address, limits.bounds.read_end)) {
        stop_stream("the compressed stream reads past its end", address, limits.bounds.read_end);
        return 0;
    }
    return recomp::load_u8(rdram, address++);
}

// Stores a byte at the write address, which then advances; nothing once the stream stopped.
inline void store_at(std::uint8_t* rdram, std::uint32_t& address, std::uint32_t value) {
    if (limits.stopped) {
        return;
    }
    if (!inside(address, limits.bounds.write_end)) {
        stop_stream("the output passes its destination", address, limits.bounds.write_end);
        return;
    }
    recomp::store_u8(rdram, address++, recomp::low_byte(value));
}

inline std::uint32_t fetch_byte(std::uint8_t* rdram, std::uint32_t read_word) {
    std::uint32_t address = recomp::load_u32(rdram, read_word);
    const std::uint32_t byte = fetch_at(rdram, address);
    recomp::store_u32(rdram, read_word, address);
    return byte;
}

inline void store_byte(std::uint8_t* rdram, std::uint32_t value, std::uint32_t write_word) {
    std::uint32_t address = recomp::load_u32(rdram, write_word);
    store_at(rdram, address, value);
    recomp::store_u32(rdram, write_word, address);
}

inline void copy_bytes(std::uint8_t* rdram, std::uint32_t destination, std::uint32_t source, std::int32_t count) {
    for (std::int32_t k = 0; k < count; k++) {
        recomp::store_u8(rdram, destination + static_cast<std::uint32_t>(k),
                         recomp::load_u8(rdram, source + static_cast<std::uint32_t>(k)));
    }
}

// A node index as the tree holds it (the algorithm only ever produces 0 .. capacity - 1).
constexpr std::uint32_t at(std::int32_t index) { return static_cast<std::uint32_t>(index); }

// The code tree and bit reader in the game's work area: what the single routines work on.
class RdramTree {
public:
    RdramTree(std::uint8_t* rdram, std::uint32_t tree) : rdram_(rdram), tree_(rdram, tree) {}
    std::uint32_t weight(std::int32_t i) const { return tree_.nodes(at(i)).weight(); }
    void set_weight(std::int32_t i, std::uint32_t v) const { tree_.nodes(at(i)).set_weight(v); }
    std::int32_t parent(std::int32_t i) const { return tree_.nodes(at(i)).parent(); }
    void set_parent(std::int32_t i, std::int32_t v) const { tree_.nodes(at(i)).set_parent(v); }
    bool is_leaf(std::int32_t i) const { return tree_.nodes(at(i)).is_leaf() != 0; }
    void set_is_leaf(std::int32_t i, bool v) const { tree_.nodes(at(i)).set_is_leaf(v ? 1 : 0); }
    std::int32_t child(std::int32_t i) const { return tree_.nodes(at(i)).child(); }
    void set_child(std::int32_t i, std::int32_t v) const { tree_.nodes(at(i)).set_child(v); }
    std::int32_t leaf(std::int32_t s) const { return tree_.leaf(at(s)); }
    void set_leaf(std::int32_t s, std::int32_t v) const { tree_.set_leaf(at(s), v); }
    std::int32_t next_free() const { return tree_.next_free(); }
    void set_next_free(std::int32_t v) const { tree_.set_next_free(v); }
    // Moves nodes j + 1 .. k down by one place, with the game's forward byte copy.
    void move_down(std::int32_t j, std::int32_t k) const {
        copy_bytes(rdram_, tree_.nodes(at(j)).address(), tree_.nodes(at(j + 1)).address(),
                   static_cast<std::int32_t>(HuffmanNode::kSize) * (k - j));
    }
    // The first of the nodes before i that are lighter than weight (node i itself when none is).
    std::int32_t front_of_run(std::int32_t i, std::uint32_t weight) const {
        while (i > 0 && this->weight(i - 1) < weight) {
            i--;
        }
        return i;
    }
    std::uint32_t address() const { return tree_.address(); }

private:
    std::uint8_t* rdram_;
    HuffmanTree tree_;
};

class RdramReader {
public:
    RdramReader(std::uint8_t* rdram, std::uint32_t reader) : rdram_(rdram), reader_(rdram, reader) {}
    std::uint8_t mask() const { return reader_.mask(); }
    void set_mask(std::uint8_t v) const { reader_.set_mask(v); }
    std::uint32_t byte() const { return static_cast<std::uint32_t>(reader_.byte()); }
    void fetch() const { reader_.set_byte(static_cast<std::int32_t>(fetch_byte(rdram_, reader_.source()))); }

private:
    std::uint8_t* rdram_;
    BitReader reader_;
};

// The bit of the current byte under the mask; fetches a new byte first when the mask says so,
// and steps the mask.
template <typename Reader>
bool next_bit(Reader& reader) {
    std::uint8_t mask = reader.mask();
    if (mask == BitReader::kNewByte) {
        reader.fetch();
    }
    const bool bit = (reader.byte() & mask) != 0;
    mask = static_cast<std::uint8_t>(mask >> 1);
    reader.set_mask(mask == 0 ? BitReader::kNewByte : mask);
    return bit;
}

template <typename Reader>
std::uint32_t read_bits(Reader& reader, std::uint32_t count) {
    std::uint32_t value = 0;
    for (std::uint32_t top = 1u << ((count + 31) & 31); top != 0; top >>= 1) {
        if (next_bit(reader)) {
            value |= top;
        }
    }
    return value;
}

template <typename Tree>
void set_node(Tree& tree, std::int32_t i, std::uint32_t weight, std::int32_t parent, bool leaf, std::int32_t child) {
    tree.set_weight(i, weight);
    tree.set_parent(i, parent);
    tree.set_is_leaf(i, leaf);
    tree.set_child(i, child);
}

template <typename Tree>
void copy_node(Tree& tree, std::int32_t to, std::int32_t from) {
    set_node(tree, to, tree.weight(from), tree.parent(from), tree.is_leaf(from), tree.child(from));
}

template <typename Tree>
void initial_tree(Tree& tree) {
    for (std::int32_t s = 0; s < 256; s++) {
        tree.set_leaf(s, kNoNode);
    }
    tree.set_leaf(HuffmanTree::kEndOfStream, 1);
    tree.set_leaf(HuffmanTree::kEscape, 2);
    tree.set_next_free(3);
    set_node(tree, 0, 2, kNoNode, false, 1);
    set_node(tree, 1, 1, 0, true, HuffmanTree::kEndOfStream);
    set_node(tree, 2, 1, 0, true, HuffmanTree::kEscape);
}

// Gives both children of an internal node, or the symbol of a leaf, the node's new index.
template <typename Tree>
[[gnu::always_inline]] inline void point_at(Tree& tree, std::int32_t node, std::int32_t index) {
    if (tree.is_leaf(node)) {
        tree.set_leaf(tree.child(node), index);
    } else {
        tree.set_parent(tree.child(node), index);
        tree.set_parent(tree.child(node) + 1, index);
    }
}

// Exchanges the contents of two nodes; each index keeps its own parent.
template <typename Tree>
[[gnu::always_inline]] inline void swap_nodes(Tree& tree, std::int32_t i, std::int32_t j) {
    point_at(tree, i, j);
    point_at(tree, j, i);
    const std::uint32_t weight = tree.weight(i);
    const bool is_leaf = tree.is_leaf(i);
    const std::int32_t child = tree.child(i);
    tree.set_weight(i, tree.weight(j));
    tree.set_is_leaf(i, tree.is_leaf(j));
    tree.set_child(i, tree.child(j));
    tree.set_weight(j, weight);
    tree.set_is_leaf(j, is_leaf);
    tree.set_child(j, child);
}

// Splits the lightest node into itself and a new leaf of weight 0 for the byte. A tree already
// holding every node of its work area (only a damaged stream escapes a byte twice) stops the
// stream instead of writing past the work area.
template <typename Tree>
bool add_byte(Tree& tree, std::int32_t byte, std::uint32_t tree_address) {
    const std::int32_t n = tree.next_free();
    if (n < 1 || n + 2 > kNodeCapacity) {
        stop_stream("the code tree is full: an escape of a byte already in it", tree_address,
                    tree_address + HuffmanTree::kSize);
        return false;
    }
    const std::int32_t lightest = n - 1;
    const std::int32_t added = n;
    const std::int32_t zero = n + 1;
    tree.set_next_free(n + 2);
    copy_node(tree, added, lightest);
    tree.set_parent(added, lightest);
    tree.set_leaf(tree.child(added), added);
    tree.set_is_leaf(lightest, false);
    tree.set_child(lightest, added);
    set_node(tree, zero, 0, lightest, true, byte);
    tree.set_leaf(byte, zero);
    return true;
}

// Rebuilds the tree from its leaves with their weights halved (rounded up).
template <typename Tree>
void rebuild(Tree& tree) {
    const std::int32_t n = tree.next_free();
    std::int32_t j = n - 1;
    for (std::int32_t i = n - 1; i >= 0; i--) {
        if (tree.is_leaf(i)) {
            copy_node(tree, j, i);
            tree.set_weight(j, (tree.weight(j) + 1) >> 1);
            j--;
        }
    }
    for (std::int32_t i = n - 2; j >= 0; i -= 2, j--) {
        const std::uint32_t weight = tree.weight(i) + tree.weight(i + 1);
        tree.set_weight(j, weight);
        tree.set_is_leaf(j, false);
        std::int32_t k = j + 1;
        while (weight < tree.weight(k)) {
            k++;
        }
        k--;
        tree.move_down(j, k);
        tree.set_weight(k, weight);
        tree.set_is_leaf(k, false);
        tree.set_child(k, i);
    }
    for (std::int32_t i = n - 1; i >= 0; i--) {
        point_at(tree, i, i);
    }
}

// Adds one to the weight of the byte's leaf and of each node above it, moving each node ahead of
// the nodes that had its old weight.
template <typename Tree>
void update(Tree& tree, std::int32_t byte) {
    if (tree.weight(0) == kRebuildWeight) {
        rebuild(tree);
    }
    std::int32_t current = tree.leaf(byte);
    while (current != kNoNode) {
        const std::uint32_t weight = tree.weight(current) + 1;
        tree.set_weight(current, weight);
        const std::int32_t front = tree.front_of_run(current, weight);
        if (front != current) {
            swap_nodes(tree, current, front);
            current = front;
        }
        current = tree.parent(current);
    }
}

template <typename Tree, typename Reader>
std::int32_t symbol_of_leaf(Tree& tree, Reader& reader, std::uint32_t tree_address, std::int32_t leaf) {
    std::int32_t symbol = tree.child(leaf);
    if (symbol == HuffmanTree::kEscape) {
        symbol = static_cast<std::int32_t>(read_bits(reader, 8));
        if (limits.stopped || !add_byte(tree, symbol, tree_address)) {
            return HuffmanTree::kEndOfStream;
        }
    }
    return limits.stopped ? HuffmanTree::kEndOfStream : symbol;
}

template <typename Tree, typename Reader>
std::int32_t decode_symbol(Tree& tree, Reader& reader, std::uint32_t tree_address) {
    std::int32_t node = 0;
    while (!tree.is_leaf(node)) {
        node = tree.child(node) + (next_bit(reader) ? 1 : 0);
    }
    return symbol_of_leaf(tree, reader, tree_address, node);
}

// The decode loop over one tree and reader; a decoded byte is handed to put, which returns false
// to end the loop before the byte's update.
template <typename Tree, typename Reader, typename Put>
void decode_loop(Tree& tree, Reader& reader, std::uint32_t tree_address, Put put) {
    for (std::int32_t symbol = decode_symbol(tree, reader, tree_address); symbol != HuffmanTree::kEndOfStream;
         symbol = decode_symbol(tree, reader, tree_address)) {
        if (!put(symbol) || limits.stopped) {
            return;
        }
        update(tree, symbol);
    }
}

// The decode loop of func_80011890 from the code tree at tree_address and the bit reader at
// reader_address, writing at the address held in write_word, on the host fast path; returns the
// end-of-stream symbol. Leaves in RDRAM what the game's loop leaves (decode_loop over the work
// area, each byte stored with store_byte).
std::int32_t decode_on_host(std::uint8_t* rdram, std::uint32_t tree_address, std::uint32_t reader_address,
                             std::uint32_t write_word);

}  // namespace game::decompression
