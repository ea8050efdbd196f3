// The decompressor of the game's compressed ROM data: an adaptive Huffman code over bytes, with an
// end-of-stream and an escape symbol, decoded from RDRAM into RDRAM. The code tree adapts after
// every byte, so each weight, comparison and tie-break follows the game exactly.
//
// Runs on the game thread that loads the data; game threads run one at a time, so the bounds and
// the stop flag below need no lock. The routines of the per-byte path call each other directly:
// nothing outside this unit reaches them while a stream is decoded.
#include "core/decompressor.hpp"

#include <algorithm>
#include <array>
#include <bit>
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
constexpr std::int32_t kNodeCapacity = static_cast<std::int32_t>(HuffmanTree::kNodesCount);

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

// The byte at the read address, which then advances; 0 without advancing once the stream stopped.
std::uint32_t fetch_at(const std::uint8_t* rdram, std::uint32_t& address) {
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
void store_at(std::uint8_t* rdram, std::uint32_t& address, std::uint32_t value) {
    if (limits.stopped) {
        return;
    }
    if (!inside(address, limits.bounds.write_end)) {
        stop_stream("the output passes its destination", address, limits.bounds.write_end);
        return;
    }
    recomp::store_u8(rdram, address++, recomp::low_byte(value));
}

std::uint32_t fetch_byte(std::uint8_t* rdram, std::uint32_t read_word) {
    std::uint32_t address = recomp::load_u32(rdram, read_word);
    const std::uint32_t byte = fetch_at(rdram, address);
    recomp::store_u32(rdram, read_word, address);
    return byte;
}

void store_byte(std::uint8_t* rdram, std::uint32_t value, std::uint32_t write_word) {
    std::uint32_t address = recomp::load_u32(rdram, write_word);
    store_at(rdram, address, value);
    recomp::store_u32(rdram, write_word, address);
}

void copy_bytes(std::uint8_t* rdram, std::uint32_t destination, std::uint32_t source, std::int32_t count) {
    for (std::int32_t k = 0; k < count; k++) {
        recomp::store_u8(rdram, destination + static_cast<std::uint32_t>(k),
                         recomp::load_u8(rdram, source + static_cast<std::uint32_t>(k)));
    }
}

// A node index as the tree holds it (the algorithm only ever produces 0 .. capacity - 1).
std::uint32_t at(std::int32_t index) { return static_cast<std::uint32_t>(index); }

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

// A host copy of the tree, the reader and the two address words for the decode loop: while the
// output stays clear of them nothing else can see the difference, and they go back to RDRAM when
// the loop ends or the output reaches one of them.
class HostTree {
public:
    struct Node {
        std::uint32_t weight;
        std::int32_t parent;
        std::int32_t leaf;
        std::int32_t child;
    };

    explicit HostTree(const RdramTree& from) {
        for (std::int32_t s = 0; s < static_cast<std::int32_t>(HuffmanTree::kLeafCount); s++) {
            leaf_[at(s)] = from.leaf(s);
        }
        next_ = from.next_free();
        for (std::int32_t i = 0; i < next_; i++) {
            nodes_[at(i)] = {from.weight(i), from.parent(i), from.is_leaf(i) ? 1 : 0, from.child(i)};
        }
    }
    void store(const RdramTree& to) const {
        for (std::int32_t s = 0; s < static_cast<std::int32_t>(HuffmanTree::kLeafCount); s++) {
            to.set_leaf(s, leaf_[at(s)]);
        }
        to.set_next_free(next_);
        for (std::int32_t i = 0; i < next_; i++) {
            const Node& n = nodes_[at(i)];
            to.set_weight(i, n.weight);
            to.set_parent(i, n.parent);
            to.set_is_leaf(i, n.leaf != 0);
            to.set_child(i, n.child);
        }
    }

    std::uint32_t weight(std::int32_t i) const { return nodes_[at(i)].weight; }
    void set_weight(std::int32_t i, std::uint32_t v) { nodes_[at(i)].weight = v; }
    std::int32_t parent(std::int32_t i) const { return nodes_[at(i)].parent; }
    void set_parent(std::int32_t i, std::int32_t v) { nodes_[at(i)].parent = v; }
    bool is_leaf(std::int32_t i) const { return nodes_[at(i)].leaf != 0; }
    void set_is_leaf(std::int32_t i, bool v) { nodes_[at(i)].leaf = v ? 1 : 0; }
    std::int32_t child(std::int32_t i) const { return nodes_[at(i)].child; }
    void set_child(std::int32_t i, std::int32_t v) { nodes_[at(i)].child = v; }
    std::int32_t leaf(std::int32_t s) const { return leaf_[at(s)]; }
    void set_leaf(std::int32_t s, std::int32_t v) { leaf_[at(s)] = v; }
    std::int32_t next_free() const { return next_; }
    void set_next_free(std::int32_t v) { next_ = v; }
    void move_down(std::int32_t j, std::int32_t k) {
        std::copy(nodes_.begin() + j + 1, nodes_.begin() + k + 1, nodes_.begin() + j);
    }
    // As the linear walk back of the game's update: weights never increase along the node array,
    // so the lighter nodes before i are one run that ends at i, found by steps that double (runs
    // are short) and then by halving.
    std::int32_t front_of_run(std::int32_t i, std::uint32_t weight) const {
        if (i == 0 || nodes_[at(i - 1)].weight >= weight) {
            return i;
        }
        std::int32_t heavy = -1;  // the last index known not lighter (or -1)
        std::int32_t light = i - 1;  // the first index known lighter
        for (std::int32_t step = 1; light - step > heavy; step *= 2) {
            if (nodes_[at(light - step)].weight >= weight) {
                heavy = light - step;
                break;
            }
            light -= step;
        }
        while (light - heavy > 1) {
            const std::int32_t middle = heavy + (light - heavy) / 2;
            if (nodes_[at(middle)].weight < weight) {
                light = middle;
            } else {
                heavy = middle;
            }
        }
        return light;
    }

private:
    std::array<std::int32_t, HuffmanTree::kLeafCount> leaf_{};
    std::array<Node, HuffmanTree::kNodesCount + 1> nodes_{};
    std::int32_t next_ = 0;
};

class HostReader {
public:
    HostReader(const std::uint8_t* rdram, const BitReader& from)
        : rdram_(rdram), odd_mask_(from.mask()), left_(bits_left(odd_mask_)),
          byte_(static_cast<std::uint32_t>(from.byte())), read_word_(from.source()),
          address_(recomp::load_u32(rdram, read_word_)), read_end_(limits.bounds.read_end) {}
    void store(std::uint8_t* rdram, const BitReader& to) const {
        to.set_mask(mask());
        to.set_byte(static_cast<std::int32_t>(byte_));
        recomp::store_u32(rdram, read_word_, address_);
    }
    std::uint8_t mask() const { return left_ < 0 ? odd_mask_ : kMaskOfBitsLeft[static_cast<std::uint32_t>(left_)]; }
    void set_mask(std::uint8_t v) {
        odd_mask_ = v;
        left_ = bits_left(v);
    }
    std::uint32_t byte() const { return byte_; }
    void fetch() { byte_ = fetch_at(rdram_, address_); }

    // The next eight bits, without taking them, when the mask is on one bit and the byte after the
    // current one lies inside the stream: the eight bits come from the rest of the current byte and
    // that byte, which the game fetches before it writes anything, so reading it early changes
    // nothing. False where the single-bit reads must go on (an odd mask, the stream's last byte).
    bool peek_eight(std::uint32_t& bits) const {
        if (left_ < 0 || !inside(address_, read_end_)) {
            return false;
        }
        const auto left = static_cast<std::uint32_t>(left_);
        const std::uint32_t window = (byte_ & ((1u << left) - 1)) << 8 | recomp::load_u8(rdram_, address_);
        bits = window >> left;
        return true;
    }
    // Takes count (0 to 8) of the bits peek_eight gave, as that many single-bit reads would.
    // Without branches: whether the way runs into the next byte depends on the stream.
    void take(std::uint32_t count) {
        const auto left = static_cast<std::uint32_t>(left_);
        const std::uint32_t next = count > left ? 1 : 0;
        const std::uint32_t following = recomp::load_u8(rdram_, address_);
        byte_ = next != 0 ? following : byte_;
        address_ += next;
        left_ = static_cast<std::int32_t>(left + 8 * next - count);
    }

private:
    // The mask of the next bit by the bits left in the current byte (none: a new byte).
    static constexpr std::array<std::uint8_t, 8> kMaskOfBitsLeft = {BitReader::kNewByte, 0x01, 0x02, 0x04,
                                                                    0x08, 0x10, 0x20, 0x40};

    // The bits of the current byte still to be read under a mask of one bit; -1 for other masks.
    static std::int32_t bits_left(std::uint8_t mask) {
        if (mask == BitReader::kNewByte) {
            return 0;
        }
        return std::has_single_bit(mask) ? std::bit_width(mask) : -1;
    }

    const std::uint8_t* rdram_;
    std::uint8_t odd_mask_;  // the mask while it is not a single bit (left_ is -1)
    std::int32_t left_;
    std::uint32_t byte_;
    std::uint32_t read_word_;
    std::uint32_t address_;
    std::uint32_t read_end_;  // the bound of this decode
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
void point_at(Tree& tree, std::int32_t node, std::int32_t index) {
    if (tree.is_leaf(node)) {
        tree.set_leaf(tree.child(node), index);
    } else {
        tree.set_parent(tree.child(node), index);
        tree.set_parent(tree.child(node) + 1, index);
    }
}

// Exchanges the contents of two nodes; each index keeps its own parent.
template <typename Tree>
void swap_nodes(Tree& tree, std::int32_t i, std::int32_t j) {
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

// The host loop's decoding and update: the tree's own rules, with a table over its top eight
// levels (for each eight bits, the node they lead to from the root and the bits that way takes;
// the walk goes on bit by bit from there while that node is internal). A table entry depends only
// on the internal nodes its way passes, so when the update swaps one of them only the entries
// below that node are filled again; a rebuild fills the whole table.
class HostCode {
public:
    HostCode(HostTree& tree, HostReader& reader, std::uint32_t tree_address)
        : tree_(tree), reader_(reader), tree_address_(tree_address) {
        fill_all();
    }

    // Decodes one symbol, keeping the way from the root to its leaf for the update.
    [[gnu::always_inline]] std::int32_t decode() {
        std::int32_t node = 0;
        std::uint32_t bits = 0;
        if (reader_.peek_eight(bits)) {
            const std::uint16_t entry = table_[bits];
            node = entry & kNodeMask;
            const std::uint32_t taken = entry >> kBitsShift;
            reader_.take(taken);
            head_ = ways_[bits].data();
            head_length_ = taken + 1;
        } else {
            head_ = kRootWay.data();
            head_length_ = 1;
        }
        length_ = 0;
        while (!tree_.is_leaf(node)) {
            node = tree_.child(node) + (next_bit(reader_) ? 1 : 0);
            if (length_ < way_.size()) {
                way_[length_] = static_cast<std::uint16_t>(node);
            }
            length_++;
        }
        const std::int32_t next_free = tree_.next_free();
        const std::int32_t symbol = symbol_of_leaf(tree_, reader_, tree_address_, node);
        if (tree_.next_free() != next_free) {  // an escaped byte: two new nodes, maybe within the table
            in_table_[at(next_free)] = 1;
            in_table_[at(next_free + 1)] = 1;
        }
        return symbol;
    }

    // The game's update (see update()), keeping the table. Until its first swap the update climbs
    // the way the byte was decoded along, whose nodes are all known at once; from a swap on it
    // follows the parents as the game does.
    void update(std::int32_t byte) {
        std::int32_t current = tree_.leaf(byte);
        if (tree_.weight(0) == kRebuildWeight) {
            rebuild(tree_);
            fill_all();
            current = tree_.leaf(byte);
        } else if (length_ <= way_.size() && leaf_of_way() == current) {
            current = climb_way();
        }
        for (; current != kNoNode; current = tree_.parent(current)) {
            if (increment(current)) {
                current = front_;
            }
        }
    }

private:
    static constexpr std::uint32_t kTableBits = 8;
    static constexpr std::uint16_t kNodeMask = 0x3FF;
    static constexpr std::uint32_t kBitsShift = 10;
    static constexpr std::uint32_t kWay = kTableBits + 1;
    static constexpr std::array<std::uint16_t, kWay> kRootWay{};  // the way of the root alone

    std::int32_t leaf_of_way() const { return length_ > 0 ? way_[length_ - 1] : head_[0]; }

    // The update along the decoded way, from its leaf up: kNoNode when it reaches the root without
    // a swap, else the node the game's climb goes on from (the swapped node's new parent).
    // The way's last node is the root, which nothing is before (the root is node 0 of every way
    // and of no other place in one).
    std::int32_t climb_way() {
        for (std::uint32_t k = length_; k-- > 0;) {
            if (increment_below_root(way_[k])) {
                return tree_.parent(front_);
            }
        }
        for (std::uint32_t k = 0; k + 1 < head_length_; k++) {
            if (increment_below_root(head_[k])) {
                return tree_.parent(front_);
            }
        }
        tree_.set_weight(0, tree_.weight(0) + 1);
        return kNoNode;
    }

    // Adds one to the node's weight; when nodes before it are now lighter, swaps it with the first
    // of them (front_) and returns true.
    bool increment(std::int32_t node) {
        if (node == 0) {
            tree_.set_weight(0, tree_.weight(0) + 1);
            return false;
        }
        return increment_below_root(node);
    }
    [[gnu::always_inline]] bool increment_below_root(std::int32_t node) {
        const std::uint32_t weight = tree_.weight(node) + 1;
        tree_.set_weight(node, weight);
        if (tree_.weight(node - 1) >= weight) {
            return false;
        }
        swap_ahead(node, weight);
        return true;
    }

    [[gnu::noinline]] void swap_ahead(std::int32_t node, std::uint32_t weight) {
        front_ = tree_.front_of_run(node, weight);
        swap_nodes(tree_, node, front_);
        refill(node);
        refill(front_);
    }

    void fill_all() {
        in_table_.fill(0);
        fill(0, 0, 0);
    }

    // Fills the entries whose first depth bits are prefix, from node (reached by them) down, with
    // the way to node (fill_way_ holds the nodes above it).
    void fill(std::int32_t node, std::uint32_t depth, std::uint32_t prefix) {
        fill_way_[depth] = static_cast<std::uint16_t>(node);
        in_table_[at(node)] = 1;
        if (depth == kTableBits || tree_.is_leaf(node)) {
            const std::uint32_t span = kTableBits - depth;
            std::array<std::uint16_t, kWay> way{};  // leaf first; the places past the root are not read
            for (std::uint32_t k = 0; k <= depth; k++) {
                way[k] = fill_way_[depth - k];
            }
            const auto entry = static_cast<std::uint16_t>(static_cast<std::uint32_t>(node) | depth << kBitsShift);
            for (std::uint32_t e = prefix << span; e < (prefix + 1) << span; e++) {
                table_[e] = entry;
                ways_[e] = way;
            }
            return;
        }
        fill(tree_.child(node), depth + 1, prefix << 1);
        fill(tree_.child(node) + 1, depth + 1, prefix << 1 | 1);
    }

    // Fills the entries below node again when it lies within the table's levels: its place is
    // found by walking its parents (a swap moves contents, never a node's place).
    void refill(std::int32_t node) {
        if (in_table_[at(node)] == 0) {
            return;
        }
        std::uint32_t depth = 0, prefix = 0;
        for (std::int32_t at_place = node; at_place != 0; depth++) {
            const std::int32_t parent = tree_.parent(at_place);
            if (depth == kTableBits || parent == kNoNode) {
                return;
            }
            prefix |= static_cast<std::uint32_t>(at_place != tree_.child(parent)) << depth;
            at_place = parent;
        }
        for (std::int32_t k = static_cast<std::int32_t>(depth), at_place = node; k >= 0; k--) {
            fill_way_[static_cast<std::uint32_t>(k)] = static_cast<std::uint16_t>(at_place);
            at_place = tree_.parent(at_place);
        }
        fill(node, depth, prefix);
    }

    HostTree& tree_;
    HostReader& reader_;
    std::uint32_t tree_address_;
    std::array<std::uint16_t, 1u << kTableBits> table_{};
    std::array<std::array<std::uint16_t, kWay>, 1u << kTableBits> ways_{};  // each entry's way, leaf first
    // Every node within the table's levels is marked (some marked nodes have moved below them):
    // fills mark the nodes they pass, an escaped byte marks its two new nodes, a full fill clears.
    std::array<std::uint8_t, HuffmanTree::kNodesCount + 1> in_table_{};
    std::array<std::uint16_t, kWay> fill_way_{};  // the way to the node being filled
    std::array<std::uint16_t, HuffmanTree::kNodesCount + kTableBits> way_{};
    const std::uint16_t* head_ = kRootWay.data();  // the way's first nodes, from the table (or the root)
    std::uint32_t head_length_ = 1;
    std::uint32_t length_ = 0;  // the nodes the way took below them, bit by bit
    std::int32_t front_ = 0;
};

struct StateRange {
    std::uint32_t begin;
    std::uint32_t size;
};

// The end of the run of addresses from address on that holds none of the decoder's state (address
// itself when it holds some).
template <std::size_t N>
std::uint32_t clear_run(const StateRange (&state)[N], std::uint32_t address) {
    std::uint32_t end = 0xFFFFFFFFu;
    for (const StateRange& range : state) {
        if (address - range.begin < range.size) {
            return address;
        }
        if (range.begin > address) {
            end = std::min(end, range.begin);
        }
    }
    return end;
}

std::int32_t decode_stream(std::uint8_t* rdram, std::uint32_t tree_address, std::uint32_t reader_address,
                           std::uint32_t write_word) {
    const RdramTree game_tree(rdram, tree_address);
    initial_tree(game_tree);
    const BitReader game_reader(rdram, reader_address);
    const std::uint32_t read_word = game_reader.source();

    // Host copies while the output stays clear of the tree, the reader and the two words.
    HostTree tree(game_tree);
    HostReader reader(rdram, game_reader);
    std::uint32_t write_address = recomp::load_u32(rdram, write_word);
    std::int32_t pending = kNoNode;
    const StateRange state[] = {{tree_address, HuffmanTree::kSize},
                                {reader_address, BitReader::kSize},
                                {read_word, 4},
                                {write_word, 4}};
    std::uint32_t checked_up_to = write_address;  // no state begins in [write_address, checked_up_to)
    std::uint32_t write_clear = write_address;    // below it, bytes are stored without further checks
    HostCode code(tree, reader, tree_address);
    for (;;) {
        const std::int32_t symbol = code.decode();
        if (symbol == HuffmanTree::kEndOfStream) {
            break;
        }
        if (write_address == checked_up_to) {
            checked_up_to = clear_run(state, write_address);
            write_clear = inside(write_address, limits.bounds.write_end)
                              ? std::min(checked_up_to, limits.bounds.write_end)
                              : write_address;
            if (checked_up_to == write_address) {
                pending = symbol;
                break;
            }
        }
        if (write_address < write_clear) {
            recomp::store_u8(rdram, write_address++, static_cast<std::uint8_t>(symbol));
        } else {
            store_at(rdram, write_address, static_cast<std::uint32_t>(symbol));
        }
        if (limits.stopped) {
            break;
        }
        code.update(symbol);
    }
    tree.store(game_tree);
    reader.store(rdram, game_reader);
    recomp::store_u32(rdram, write_word, write_address);
    if (pending == kNoNode) {
        return HuffmanTree::kEndOfStream;
    }

    // The output reaches the decoder's own state: from the byte the host loop stopped on, the rest
    // goes through RDRAM, as the single routines do it.
    const RdramReader slow_reader(rdram, reader_address);
    const auto put = [&](std::int32_t symbol) {
        store_byte(rdram, static_cast<std::uint32_t>(symbol), write_word);
        return true;
    };
    put(pending);
    if (!limits.stopped) {
        update(game_tree, pending);
        decode_loop(game_tree, slow_reader, tree_address, put);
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
    const RdramReader bits(rdram, reader);
    recomp::set_result(ctx, next_bit(bits) ? 1 : 0);
}

// Reads a1 bits of the stream, most significant first.
void func_800116FC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [reader, count] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x38);
    const RdramReader bits(rdram, reader);
    recomp::set_result(ctx, read_bits(bits, count));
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
    recomp::set_result(ctx, decode_stream(rdram, tree, reader, write_word));
}

// Puts the initial code tree (end of stream and escape, weight 1 each) in the work area at a0.
void func_8001194C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [tree] = recomp::args<std::uint32_t>(rdram, ctx);
    const RdramTree code(rdram, tree);
    initial_tree(code);
}

// Decodes one symbol with the bit reader a1 (an escaped byte is added to the tree a0).
void func_800119D4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [tree, reader] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const RdramTree code(rdram, tree);
    const RdramReader bits(rdram, reader);
    recomp::set_result(ctx, decode_symbol(code, bits, tree));
}

// Updates the tree a0 after the byte a1 (rebuilding it first when the root's weight is 0x8000).
void func_80011A7C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [tree, byte] = recomp::args<std::uint32_t, std::int32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const RdramTree code(rdram, tree);
    update(code, byte);
}

// Rebuilds the tree a0 with every leaf's weight halved.
void func_80011B4C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [tree] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    const RdramTree code(rdram, tree);
    rebuild(code);
}

// Swaps the nodes a1 and a2 of the tree a0.
void func_80011D20(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [tree, i, j] = recomp::args<std::uint32_t, std::int32_t, std::int32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    const RdramTree code(rdram, tree);
    swap_nodes(code, i, j);
}

// Adds the byte a1 to the tree a0 as a new leaf of weight 0.
void func_80011E38(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [tree, byte] = recomp::args<std::uint32_t, std::int32_t>(rdram, ctx);
    const RdramTree code(rdram, tree);
    add_byte(code, byte, tree);
}
