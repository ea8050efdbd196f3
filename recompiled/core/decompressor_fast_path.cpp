// The host fast path of the game's decode loop (func_80011890, core/decompressor.cpp): the stream
// decoded on host copies of the code tree, the bit reader and the two address words, while the
// output stays clear of them: first a word of the stream at a time, with a table over the tree's
// top levels, while the reads and the writes also stay inside their bounds; then a bit and a byte
// at a time with every check; and from the byte whose output reaches the decoder's own state on,
// through RDRAM with the game's routines.
//
// How it agrees with the game's routines (core/decompressor_routines.hpp): the byte-at-a-time part
// runs those very routines on the host copies, and the word loop runs them for its escapes
// (add_byte), its swaps (swap_nodes) and the rebuilds it cannot make in one pass (rebuild). What it
// does its own way computes what they compute: the word reader gives the bits the game's reader
// gives, a table entry holds the walk from the root the game's decode takes, its climbs add one to
// each node the game's update climbs through and swap where that update swaps (the front of a run
// found by a search instead of the walk back), and a rebuild in one pass gives the tree the game's
// rebuild gives. The copies go back to RDRAM before the output could reach them, so nothing sees
// them meanwhile. tests/recompiled/core/decompressor_test.cpp compares the memory this loop leaves
// with what the single routines leave, byte for byte, in every layout, on damaged streams and at
// the bounds, and the fuzz target decompressor_fuzz on raw streams; bench/decompressor_bench
// measures it.
//
// Game thread that loads the data only.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "core/decompressor_routines.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"

namespace {
namespace decompressor_fast_path {

using namespace game::decompression;
using game::BitReader;
using game::HuffmanTree;

// A host copy of the tree, the reader and the two address words for the decode loop: while the
// output stays clear of them nothing else can see the difference, and they go back to RDRAM when
// the loop ends or the output reaches one of them.
class HostTree {
public:
    // Places outside the work area that the host loop's climb may name: each spare node's place
    // before it holds the heaviest weight, so a climb through spares never finds a lighter node
    // before one (the place before the root does the same for the root). One for each level of
    // each entry of the decode table (see HostCode::Entry).
    static constexpr std::int32_t kSpareCount = 64 * 6;
    static constexpr std::int32_t spare(std::int32_t k) { return kNodeCapacity + 2 + 2 * k; }
    // Heavier than any weight the game's tree can reach, and than any spare's count in one stream.
    static constexpr std::uint32_t kHeaviest = 0x7FFFFFFFu;

    explicit HostTree(const RdramTree& from) {
        set_weight(-1, kHeaviest);
        for (std::int32_t k = 0; k < kSpareCount; k++) {
            set_weight(spare(k) - 1, kHeaviest);
        }
        for (std::int32_t s = 0; s < static_cast<std::int32_t>(HuffmanTree::kLeafCount); s++) {
            leaf_[at(s)] = from.leaf(s);
        }
        next_ = from.next_free();
        for (std::int32_t i = 0; i < next_; i++) {
            set_weight(i, from.weight(i));
            set_parent(i, from.parent(i));
            set_is_leaf(i, from.is_leaf(i));
            set_child(i, from.child(i));
        }
    }
    void store(const RdramTree& to) const {
        for (std::int32_t s = 0; s < static_cast<std::int32_t>(HuffmanTree::kLeafCount); s++) {
            to.set_leaf(s, leaf_[at(s)]);
        }
        to.set_next_free(next_);
        for (std::int32_t i = 0; i < next_; i++) {
            to.set_weight(i, weight(i));
            to.set_parent(i, parent(i));
            to.set_is_leaf(i, is_leaf(i));
            to.set_child(i, child(i));
        }
    }

    std::uint32_t weight(std::int32_t i) const { return weight_.data()[place(i)]; }
    // The weights by node, from the place before the root (index -1) to the last spare.
    std::uint32_t* weights() { return weight_.data() + place(0); }
    void set_weight(std::int32_t i, std::uint32_t v) { weight_.data()[place(i)] = v; }
    std::int32_t parent(std::int32_t i) const { return parent_.data()[place(i)]; }
    void set_parent(std::int32_t i, std::int32_t v) { parent_.data()[place(i)] = v; }
    bool is_leaf(std::int32_t i) const { return is_leaf_.data()[place(i)] != 0; }
    void set_is_leaf(std::int32_t i, bool v) { is_leaf_.data()[place(i)] = v ? 1 : 0; }
    std::int32_t child(std::int32_t i) const { return child_.data()[place(i)]; }
    void set_child(std::int32_t i, std::int32_t v) { child_.data()[place(i)] = v; }
    std::int32_t leaf(std::int32_t s) const { return leaf_[at(s)]; }
    void set_leaf(std::int32_t s, std::int32_t v) { leaf_[at(s)] = v; }
    std::int32_t next_free() const { return next_; }
    void set_next_free(std::int32_t v) { next_ = v; }
    void move_down(std::int32_t j, std::int32_t k) {
        const auto move = [&](auto& field) {
            std::copy(field.data() + place(j + 1), field.data() + place(k + 1), field.data() + place(j));
        };
        move(weight_);
        move(parent_);
        move(is_leaf_);
        move(child_);
    }
    // The game's rebuild (see rebuild()) in one pass. Its result is the nodes in order of weight,
    // heaviest first; of equal weights the internal nodes come first, the later made first, then
    // the leaves in their old order; each internal node's children are the two nodes at 2t + 1 and
    // 2t + 2 places from the end, t being the order in which it is made. So the places fill from
    // the end, each with the lighter of the lightest leaf left and the first-made internal node
    // left (a leaf on a tie), an internal node being made once both its children's places are
    // filled. False, with nothing changed, for a tree that is not a full binary tree with its
    // leaves' weights in order, which rebuild() then handles.
    bool rebuild_in_one_pass() {
        const std::int32_t n = next_;
        std::int32_t leaves = 0;
        std::uint32_t lighter_than = kHeaviest;
        for (std::int32_t i = 0; i < n; i++) {
            if (!is_leaf(i)) {
                continue;
            }
            const std::uint32_t halved = (weight(i) + 1) >> 1;
            if (halved > lighter_than) {
                return false;
            }
            lighter_than = halved;
            scratch_leaf_[at(leaves)] = i;
            leaves++;
        }
        if (n != 2 * leaves - 1) {
            return false;
        }
        std::array<std::uint32_t, kPlaces>& new_weight = scratch_weight_;
        std::array<std::int32_t, kPlaces>& new_child = scratch_child_;
        std::array<std::uint8_t, kPlaces>& new_leaf = scratch_is_leaf_;
        std::int32_t leaf_left = leaves - 1;  // the lightest leaf not placed yet
        std::int32_t made = 0;                // internal nodes made, and the first not placed yet
        std::int32_t placed_internal = 0;
        for (std::int32_t p = n - 1; p >= 0; p--) {
            for (; made < leaves - 1 && n - 2 - 2 * made > p; made++) {
                const std::int32_t first = n - 2 - 2 * made;
                internal_weight_[at(made)] = new_weight[at(first)] + new_weight[at(first + 1)];
            }
            const bool internal_left = placed_internal < made;
            if (leaf_left >= 0 &&
                (!internal_left || (weight(scratch_leaf_[at(leaf_left)]) + 1) >> 1 <= internal_weight_[at(placed_internal)])) {
                const std::int32_t leaf = scratch_leaf_[at(leaf_left--)];
                new_weight[at(p)] = (weight(leaf) + 1) >> 1;
                new_child[at(p)] = child(leaf);
                new_leaf[at(p)] = 1;
            } else if (internal_left) {
                new_weight[at(p)] = internal_weight_[at(placed_internal)];
                new_child[at(p)] = n - 2 - 2 * placed_internal;
                new_leaf[at(p)] = 0;
                placed_internal++;
            } else {
                return false;
            }
        }
        for (std::int32_t i = 0; i < n; i++) {
            set_weight(i, new_weight[at(i)]);
            set_child(i, new_child[at(i)]);
            set_is_leaf(i, new_leaf[at(i)] != 0);
        }
        for (std::int32_t i = n - 1; i >= 0; i--) {
            if (is_leaf(i)) {
                set_leaf(child(i), i);
            } else {
                set_parent(child(i), i);
                set_parent(child(i) + 1, i);
            }
        }
        return true;
    }

    // As the linear walk back of the game's update: weights never increase along the node array,
    // so the lighter nodes before i are one run that ends at i. Light runs (new bytes) are long:
    // their front is kept from the last swap (the run then starts one node later) and tried first;
    // otherwise it is found by steps that double (runs are short) and then by halving.
    std::int32_t front_of_run(std::int32_t i, std::uint32_t weight) {
        if (i == 0 || this->weight(i - 1) >= weight) {
            return i;
        }
        if (weight > kKeptFronts) {
            return search_front(i, weight);
        }
        std::int32_t& kept = kept_front_[weight - 1];
        std::int32_t front = kept;
        if (!(front < i && this->weight(front) < weight && this->weight(front - 1) >= weight)) {
            front = search_front(i, weight);
        }
        kept = front + 1;
        return front;
    }

private:
    static constexpr std::uint32_t kKeptFronts = 64;

    std::int32_t search_front(std::int32_t i, std::uint32_t weight) const {
        std::int32_t heavy = -1;  // the last index known not lighter (or -1)
        std::int32_t light = i - 1;  // the first index known lighter
        for (std::int32_t step = 1; light - step > heavy; step *= 2) {
            if (this->weight(light - step) >= weight) {
                heavy = light - step;
                break;
            }
            light -= step;
        }
        while (light - heavy > 1) {
            const std::int32_t middle = heavy + (light - heavy) / 2;
            if (this->weight(middle) < weight) {
                light = middle;
            } else {
                heavy = middle;
            }
        }
        return light;
    }

    // Node i at place i + 1: the place before the root, the work area's nodes, one place after them
    // (as zero as the work area's unused nodes) and the spares with their places before them.
    static constexpr std::size_t kPlaces = at(kNodeCapacity + 2 * kSpareCount) + 3;
    static constexpr std::ptrdiff_t place(std::int32_t i) { return std::ptrdiff_t{i} + 1; }

    std::array<std::int32_t, HuffmanTree::kLeafCount> leaf_{};
    std::array<std::uint32_t, kPlaces> weight_{};
    std::array<std::int32_t, kPlaces> parent_{};
    std::array<std::uint8_t, kPlaces> is_leaf_{};
    std::array<std::int32_t, kPlaces> child_{};
    std::int32_t next_ = 0;
    std::array<std::int32_t, kKeptFronts> kept_front_{};  // by the run's weight: its front at the last swap
    // rebuild_in_one_pass()'s working space.
    std::array<std::int32_t, HuffmanTree::kNodesCount> scratch_leaf_{};
    std::array<std::uint32_t, HuffmanTree::kNodesCount> internal_weight_{};
    std::array<std::uint32_t, kPlaces> scratch_weight_{};
    std::array<std::int32_t, kPlaces> scratch_child_{};
    std::array<std::uint8_t, kPlaces> scratch_is_leaf_{};
};

class HostReader {
public:
    HostReader(const std::uint8_t* rdram, const BitReader& from)
        : rdram_(rdram), odd_mask_(from.mask()), left_(bits_left(odd_mask_)),
          byte_(static_cast<std::uint32_t>(from.byte())), read_word_(from.source()),
          address_(recomp::load_u32(rdram, read_word_)) {}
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

    // The address of the next byte to fetch, and the bits of the current byte still to be read
    // under a mask of one bit (0 under the new-byte mask; -1 under other masks).
    std::uint32_t address() const { return address_; }
    std::int32_t bits_left() const { return left_; }
    // Goes on from a state the word reader reached: left bits of byte still to be read, address next.
    void resume(std::uint32_t left, std::uint32_t byte, std::uint32_t address) {
        left_ = static_cast<std::int32_t>(left);
        byte_ = byte;
        address_ = address;
    }

private:
    // The mask of the next bit by the bits left in the current byte (none: a new byte).
    static constexpr std::array<std::uint8_t, 8> kMaskOfBitsLeft = {BitReader::kNewByte, 0x01, 0x02, 0x04,
                                                                    0x08, 0x10, 0x20, 0x40};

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
};

// The stream a word at a time for the host loop: a 64-bit buffer with the next bit on top, filled
// from the aligned RDRAM words, which hold the stream's bytes in order. It loads only whole words
// below its limit and says when it cannot go on; the loop then hands the stream back to the byte
// reader at a symbol's start. The buffer runs ahead of the game's fetches by at most eight bytes:
// a write there would change a byte the game has not fetched yet (or the one it reads), so the
// loop hands over before such a write (see holds()).
class WordReader {
public:
    // Whether a word reader can go on from the byte reader (its mask is the new-byte mask or a
    // single bit, and the word holding its next byte lies below limit).
    static bool can_start(const HostReader& from, std::uint32_t limit) {
        const std::uint32_t first_word = from.address() & ~3u;
        return from.bits_left() >= 0 && from.address() >= recomp::kKseg0Base && first_word < limit &&
               limit - first_word >= 4;
    }

    WordReader(const std::uint8_t* rdram, const HostReader& from, std::uint32_t limit)
        : rdram_(rdram), start_(from.address()), start_byte_(from.byte()), limit_(limit) {
        const auto left = static_cast<std::uint32_t>(from.bits_left());
        bits_ = left == 0 ? 0 : static_cast<std::uint64_t>(from.byte() & ((1u << left) - 1)) << (64 - left);
        count_ = left;
        const std::uint32_t skipped = start_ & 3;  // bytes of the first word before the stream's next byte
        next_word_ = start_ - skipped;
        bits_ |= static_cast<std::uint64_t>(recomp::load_u32(rdram_, next_word_) << (8 * skipped)) << (32 - count_);
        count_ += 32 - 8 * skipped;
        next_word_ += 4;
    }

    // Whether the buffer holds fewer than 32 bits, and whether a word can be loaded below the limit.
    bool low() const { return count_ < 32; }
    bool can_load() const { return limit_ - next_word_ >= 4; }
    void load_word() {
        bits_ |= static_cast<std::uint64_t>(recomp::load_u32(rdram_, next_word_)) << (32 - count_);
        count_ += 32;
        next_word_ += 4;
    }
    // As load_word() when the buffer is low, without a branch (a word must be loadable).
    void top_up() {
        const std::uint64_t word = recomp::load_u32(rdram_, next_word_);
        const bool load = low();
        bits_ |= load ? (word << 32) >> count_ : 0;
        count_ += load ? 32 : 0;
        next_word_ += load ? 4 : 0;
    }
    std::uint64_t buffer() const { return bits_; }  // the next bit on top
    std::uint32_t count() const { return count_; }
    void take(std::uint32_t count) {
        bits_ <<= count;
        count_ -= count;
    }
    // Whether the byte at address lies in the eight bytes below the next word.
    bool holds(std::uint32_t address) const { return address - (next_word_ - 8) < 8; }
    // For an address it does not hold: where writes from there on must be checked again, unless a
    // word is loaded first (below the eight bytes, writes stay clear of them for good).
    std::uint32_t clear_until(std::uint32_t address, std::uint32_t write_end) const {
        return address < next_word_ - 8 ? std::min(write_end, next_word_ - 8) : write_end;
    }

    // The game's reader at this point of the stream.
    void store(HostReader& to) const {
        const std::uint32_t loaded = next_word_ - start_;  // stream bytes loaded after the byte reader's
        if (count_ > 8 * loaded) {  // still within the byte the byte reader was reading
            to.resume(count_ - 8 * loaded, start_byte_, start_);
            return;
        }
        const std::uint32_t address = next_word_ - count_ / 8;
        const std::uint32_t byte = address == start_ ? start_byte_ : recomp::load_u8(rdram_, address - 1);
        to.resume(count_ % 8, byte, address);
    }

private:
    const std::uint8_t* rdram_;
    std::uint64_t bits_;
    std::uint32_t count_;      // the bits in the buffer, from its top
    std::uint32_t next_word_;  // the N64 address of the next word to load
    std::uint32_t start_;      // where the byte reader was when this reader took over
    std::uint32_t start_byte_;
    std::uint32_t limit_;
};

// The host loop's decoding and update: the tree's own rules, with a table over its top six
// levels (for each six bits, the way they lead along from the root, how many bits it takes and
// the byte when it ends on a byte's leaf; the walk goes on bit by bit from its last node while
// that node is internal). A table entry depends only on the nodes its way passes, so when the
// update swaps one of them, or an escape splits its leaf, only the entries below that node change;
// a rebuild fills the whole table. (Six levels hold the short codes of text-like data; a deeper
// table costs more to keep up at the swaps than its look-ups save.)
class HostCode {
public:
    HostCode(const RdramTree& from, std::uint32_t tree_address) : tree_(from), tree_address_(tree_address) {
        fill_all();
    }

    HostTree& tree() { return tree_; }

    // The decode loop on the word reader, writing below write_end: returns at the end-of-stream
    // symbol; with a decoded byte not yet written nor counted when the write must go through the
    // checked loop; and with kNoNode, at a symbol's start, when the stream must go on through the
    // byte reader (its end is near, or an escape finds the tree full).
    [[gnu::noinline]] std::int32_t run(std::uint8_t* rdram, WordReader& reader, std::uint32_t& write_address,
                                       std::uint32_t write_end) {
        // Locals, which the byte stores cannot alias.
        WordReader bits = reader;
        std::uint32_t address = write_address;
        std::uint32_t* const weights = tree_.weights();
        // Each byte adds one to the root: the byte whose update rebuilds the tree is written at
        // rebuild_at, which the check of the write address catches too, and the root's weight
        // follows from the write address (root_at()). The short climb leaves the root's weight in
        // memory behind: node 1 compared with it finds a move at least whenever the game does,
        // and the climb of a move compares that node again with the root's weight set.
        std::uint32_t rebuild_at = rebuild_address(address, weights[0]);
        const auto root_at = [&](std::uint32_t next) { return kRebuildWeight - (rebuild_at - next); };
        // The update of a byte whose way the entry holds: the game's climb from its leaf when no
        // node moves (each node takes one more and is compared with the node before it; the
        // spares after the way count along without effect); at the first node that must move the
        // climb goes on node by node from there.
        const auto count = [&](const Entry& entry) __attribute__((always_inline)) {
#pragma GCC unroll 8
            for (std::uint32_t k = kShortWay; k-- > 0;) {
                std::uint32_t* const node = weights + entry.way[k];
                const std::uint32_t weight = *node + 1;
                *node = weight;
                if (node[-1] < weight) [[unlikely]] {
                    weights[0] = root_at(address - 1);
                    climb_moved(entry, k);
                    return;
                }
            }
        };
        // Whether the next kRoundBytes bytes all stay clear of the bounds, the reader's bytes (it
        // loads no word meanwhile) and the rebuild, so that none of them needs a check.
        const auto round_is_clear = [&]() __attribute__((always_inline)) {
            const std::uint32_t clear = address < write_end && !bits.holds(address)
                                            ? std::min(bits.clear_until(address, write_end), rebuild_at)
                                            : address;
            return clear - address >= kRoundBytes && address <= clear;
        };
        // Rounds of kRoundBytes bytes whose entries hold them, each after at most one word's load
        // (without a branch: the buffer then holds the round's bits). Returns true at an entry
        // that holds no byte, false when the next round would need a check.
        const auto rounds = [&]() __attribute__((always_inline)) {
            for (;;) {
#pragma GCC unroll 8
                for (std::uint32_t k = 0; k < kRoundBytes; k++) {
                    const Entry& entry = entry_of(bits);
                    if (entry.short_symbol >= HuffmanTree::kEndOfStream) [[unlikely]] {
                        return true;
                    }
                    bits.take(entry.taken);
                    recomp::store_u8(rdram, address++, static_cast<std::uint8_t>(entry.short_symbol));
                    count(entry);
                }
                if (!bits.can_load()) {
                    return false;
                }
                bits.top_up();
                if (!round_is_clear()) {
                    return false;
                }
            }
        };
        std::int32_t symbol = kNoNode;
        for (;;) {
            if (bits.low()) {
                if (!bits.can_load()) {
                    symbol = kNoNode;
                    break;
                }
                bits.load_word();
            }
            const Entry* entry = &entry_of(bits);
            if (round_is_clear()) [[likely]] {
                if (!rounds()) {
                    continue;
                }
                // The walk on below the entry reads whole codes from a buffer of at least 32 bits.
                if (bits.low()) {
                    continue;
                }
                entry = &entry_of(bits);
            } else if (entry->short_symbol < HuffmanTree::kEndOfStream) {
                symbol = entry->short_symbol;
                bits.take(entry->taken);
                if (address >= write_end || bits.holds(address)) {
                    break;
                }
                recomp::store_u8(rdram, address++, static_cast<std::uint8_t>(symbol));
                if (address - 1 == rebuild_at) [[unlikely]] {
                    weights[0] = kRebuildWeight;
                    update(Decoded{symbol, entry, 0, entry->taken});
                    rebuild_at = rebuild_address(address, weights[0]);
                } else {
                    count(*entry);
                }
                continue;
            }
            weights[0] = root_at(address);
            const Decoded decoded = decode_further(bits.buffer(), bits.count(), *entry);
            bits.take(decoded.taken);
            symbol = decoded.symbol;
            if (symbol < 0 || symbol == HuffmanTree::kEndOfStream) {
                break;
            }
            if (address >= write_end || bits.holds(address)) {
                break;
            }
            recomp::store_u8(rdram, address++, static_cast<std::uint8_t>(symbol));
            update(decoded);
            rebuild_at = rebuild_address(address, weights[0]);
        }
        weights[0] = root_at(address);
        reader = bits;
        write_address = address;
        return symbol;
    }

private:
    // Where the byte is written whose update finds the root at the rebuild weight, when the byte
    // at address is the next (modulo 2^32: after the root's weight passes it, no update rebuilds
    // and every write is checked).
    static std::uint32_t rebuild_address(std::uint32_t address, std::uint32_t root) {
        return address + (kRebuildWeight - root);
    }

    static constexpr std::uint32_t kTableBits = 6;
    // The bytes of a round: from a buffer of at least 32 bits, each round's byte takes at most
    // kTableBits, and each look-up reads kTableBits bits the buffer holds.
    static constexpr std::uint32_t kRoundBytes = 5;
    static_assert(kRoundBytes * kTableBits <= 32);
    // The climb without branches covers ways of up to this many nodes below the root.
    static constexpr std::uint32_t kShortWay = 6;
    static_assert(kShortWay <= kTableBits &&
                  (std::uint32_t{1} << kTableBits) * kTableBits <= static_cast<std::uint32_t>(HostTree::kSpareCount));
    static constexpr std::uint16_t kNotShort = 0xFFFF;  // no byte

    struct alignas(16) Entry {
        // The way's nodes below the root by level (the root's children first); the places after
        // them name spares, which the short climb counts along without effect. Each entry has
        // spares of its own: a count there never waits on the store of the byte before.
        std::array<std::uint16_t, kTableBits> way;
        // The byte, when the way ends on its leaf within kShortWay nodes; else kNotShort (the way
        // ends on another leaf or on an internal node of the last level).
        std::uint16_t short_symbol;
        std::uint8_t taken;  // the bits the way takes (its nodes below the root)
    };

    // The entry of the buffer's next kTableBits bits, by its byte offset in the table: the shortest
    // way from one look-up to the next, which waits on the bits the entry before took.
    const Entry& entry_of(const WordReader& bits) const {
        static_assert(std::has_single_bit(sizeof(Entry)));
        constexpr std::uint32_t kShift = 64 - kTableBits - std::countr_zero(sizeof(Entry));
        const std::uint64_t offset = (bits.buffer() >> kShift) & ((std::uint64_t{1} << kTableBits) - 1) * sizeof(Entry);
        return *reinterpret_cast<const Entry*>(reinterpret_cast<const std::uint8_t*>(table_.data()) + offset);
    }

    // A node's place in the table's levels: its depth and the bits that lead there.
    struct Location {
        std::uint8_t depth;
        std::uint8_t prefix;
    };

    // A decoded symbol and the way it was decoded along: the entry's way, then length nodes past it
    // (in way_, leaf last); taken is the bits it takes.
    struct Decoded {
        std::int32_t symbol;
        const Entry* entry;
        std::uint32_t length;
        std::uint32_t taken;
    };

    // Decodes a symbol whose entry holds no byte, from the buffer's count bits (the next on top):
    // the walk on from an internal node, an escaped byte or the end of the stream. The reader stays
    // in the loop's registers; the bits the symbol takes come back in taken. kNoNode, taking none,
    // when the symbol needs more bits than the buffer holds (no tree of the game's weights has codes
    // that long), or an escape finds the tree full or names a byte it holds.
    [[gnu::noinline]] Decoded decode_further(std::uint64_t buffer, std::uint32_t count, const Entry& entry) {
        std::uint32_t taken = entry.taken;
        std::uint32_t length = 0;
        std::int32_t node = entry.way[taken - 1];
        while (!tree_.is_leaf(node)) {
            if (taken >= count) {
                return {kNoNode, &entry, length, 0};
            }
            node = tree_.child(node) + static_cast<std::int32_t>((buffer << taken) >> 63);
            taken++;
            if (length < way_.size()) {
                way_[length] = static_cast<std::uint16_t>(node);
            }
            length++;
        }
        const std::int32_t symbol = tree_.child(node);
        if (symbol != HuffmanTree::kEscape) {
            return {symbol, &entry, length, taken};
        }
        const std::int32_t next_free = tree_.next_free();
        if (next_free < 1 || next_free + 2 > kNodeCapacity || count - taken < 8) {
            return {kNoNode, &entry, length, 0};
        }
        const auto byte = static_cast<std::int32_t>((buffer << taken) >> 56);
        if (tree_.leaf(byte) != kNoNode) {
            // Only a damaged stream gets here: the byte's old leaf would stay in the tree without
            // the leaf table naming it, which this loop's updates do not follow.
            return {kNoNode, &entry, length, 0};
        }
        add_byte(tree_, byte, tree_address_);
        refill(next_free - 1);  // the lightest leaf, now internal, may lie within the table's levels
        return {byte, &entry, length, taken + 8};
    }

    // The game's update (see update()), keeping the table. Until its first swap the update climbs
    // the way the byte was decoded along, whose nodes are all known at once; from a swap on it
    // follows the parents as the game does.
    void update(const Decoded& decoded) {
        std::int32_t current = tree_.leaf(decoded.symbol);
        const Entry& entry = *decoded.entry;
        if (tree_.weight(0) == kRebuildWeight) {
            if (!tree_.rebuild_in_one_pass()) {
                rebuild(tree_);
            }
            fill_all();
            current = tree_.leaf(decoded.symbol);
        } else if (decoded.length <= way_.size() &&
                   (decoded.length > 0 ? way_[decoded.length - 1] : entry.way[entry.taken - 1]) == current) {
            current = climb_way(entry, decoded.length);
        }
        climb_on(current);
    }
    // The short climb found the node at the level of the entry's way lighter than the node before
    // it, with the levels below it and the node itself counted: the game's climb goes on from
    // there, comparing the node again now that the root's weight is set (the root's weight the
    // short climb compares node 1 with can be behind), and on by the parents from the node that moves.
    [[gnu::noinline]] void climb_moved(const Entry& entry, std::uint32_t level) {
        std::uint32_t* const weights = tree_.weights();
        for (std::uint32_t k = level + 1; k-- > 0;) {
            const std::int32_t current = entry.way[k];
            std::uint32_t* const node = weights + current;
            const std::uint32_t weight = k == level ? *node : *node + 1;
            *node = weight;
            if (node[-1] < weight) {
                climb_on(after_swap(swap_ahead(current, weight)));
                return;
            }
        }
        climb_on(0);
    }
    void climb_on(std::int32_t current) {
        std::uint32_t* const weights = tree_.weights();
        while (current > 0) {
            const Location place = location_[at(current)];
            if (holds(current, place)) {
                current = climb_known_way(table_[first_of(place)], place.depth);
                continue;
            }
            std::uint32_t* const node = weights + current;
            const std::uint32_t weight = *node + 1;
            *node = weight;
            if (node[-1] < weight) [[unlikely]] {
                current = after_swap(swap_ahead(current, weight));
                continue;
            }
            current = tree_.parent(current);
        }
        // The root, then on from its parent as the game's climb goes (it has none).
        for (; current != kNoNode; current = tree_.parent(current)) {
            if (increment(current)) {
                current = front_;
            }
        }
    }

    // The climb from a node within the table's levels, whose way from the root the entry holds
    // (the node at level depth): as the short climb, every level at once when no node moves; else
    // node by node up to the one that moves. Returns the node the climb goes on from (0 at the root).
    std::int32_t climb_known_way(const Entry& entry, std::uint32_t depth) {
        std::uint32_t* const weights = tree_.weights();
        std::uint32_t moves = 0;
#pragma GCC unroll 8
        for (std::uint32_t k = kTableBits; k-- > 0;) {
            const std::uint32_t step = k < depth ? 1u : 0u;
            std::uint32_t* const node = weights + entry.way[k];
            const std::uint32_t weight = *node + step;
            *node = weight;
            moves += step & (node[-1] < weight ? 1u : 0u);
        }
        if (moves == 0) [[likely]] {
            return 0;
        }
#pragma GCC unroll 8
        for (std::uint32_t k = 0; k < kTableBits; k++) {
            weights[entry.way[k]] -= k < depth ? 1u : 0u;
        }
        for (std::uint32_t k = depth; k-- > 0;) {
            const std::int32_t current = entry.way[k];
            std::uint32_t* const node = weights + current;
            const std::uint32_t weight = *node + 1;
            *node = weight;
            if (node[-1] < weight) {
                return after_swap(swap_ahead(current, weight));
            }
        }
        return 0;
    }

    // The update along the decoded way, from its leaf up to the root's children: the node the
    // game's climb goes on from (the swapped node's new parent, or the root).
    std::int32_t climb_way(const Entry& entry, std::uint32_t length) {
        for (std::uint32_t k = length; k-- > 0;) {
            if (increment_below_root(way_[k])) {
                return tree_.parent(front_);
            }
        }
        return climb_known_way(entry, entry.taken);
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

    // Returns the front's place when the two nodes lie at places of one level (the table's entries
    // there then lead through the front), else a place of depth 0.
    [[gnu::noinline]] Location swap_ahead(std::int32_t node, std::uint32_t weight) {
        front_ = tree_.front_of_run(node, weight);
        swap_nodes(tree_, node, front_);
        const Location at_node = location_[at(node)];
        const Location at_front = location_[at(front_)];
        if (at_node.depth == at_front.depth && holds(node, at_node) && holds(front_, at_front)) {
            exchange(node, at_node, front_, at_front);
            return at_front;
        }
        refill(node);
        refill(front_);
        return {0, 0};
    }
    // Where the climb goes on after a swap (see swap_ahead()): from the front's parent, along the
    // way the table holds to it when the front lies within the table's levels (the node the climb
    // goes on from then, 0 at the root).
    std::int32_t after_swap(Location at_front) {
        if (at_front.depth == 0) {
            return tree_.parent(front_);
        }
        return climb_known_way(table_[first_of(at_front)], at_front.depth - 1u);
    }

    // Whether the table's entries at the place still lead through node (see refill()).
    bool holds(std::int32_t node, Location place) const {
        if (place.depth == 0) {
            return false;
        }
        const Entry& entry = table_[first_of(place)];
        return entry.taken >= place.depth && entry.way[place.depth - 1u] == node;
    }
    static std::uint32_t first_of(Location place) {
        return static_cast<std::uint32_t>(place.prefix) << (kTableBits - place.depth);
    }

    // After a swap of two nodes at places of one level: what lies below each place is what lay
    // below the other (the contents moved, the nodes below them kept their indices), so the two
    // runs of entries exchange their ways below that level and where they end, and the nodes
    // below are recorded at their new places.
    void exchange(std::int32_t a, Location at_a, std::int32_t b, Location at_b) {
        Entry* const below_a = &table_[first_of(at_a)];
        Entry* const below_b = &table_[first_of(at_b)];
        // An entry as two words: the way below the level, the byte and the bits taken are its
        // bytes from the level's way place on (the last, unused, goes along), whose masks by level
        // are made from bytes, as the words hold them on this machine.
        static_assert(sizeof(Entry) == 16 && offsetof(Entry, short_symbol) == 12 && offsetof(Entry, taken) == 14);
        static constexpr auto kMasks = [] {
            std::array<std::array<std::uint64_t, 2>, kTableBits + 1> masks{};
            for (std::uint32_t depth = 0; depth <= kTableBits; depth++) {
                std::array<std::uint8_t, sizeof(Entry)> bytes{};
                for (std::uint32_t j = 2 * depth; j < sizeof(Entry); j++) {
                    bytes[j] = 0xFF;
                }
                masks[depth] = std::bit_cast<std::array<std::uint64_t, 2>>(bytes);
            }
            return masks;
        }();
        const std::uint64_t low_mask = kMasks[at_a.depth][0];
        const std::uint64_t high_mask = kMasks[at_a.depth][1];
        for (std::uint32_t e = 0; e < 1u << (kTableBits - at_a.depth); e++) {
            std::uint64_t a_words[2];
            std::uint64_t b_words[2];
            std::memcpy(a_words, &below_a[e], sizeof(a_words));
            std::memcpy(b_words, &below_b[e], sizeof(b_words));
            const std::uint64_t low = (a_words[0] ^ b_words[0]) & low_mask;
            const std::uint64_t high = (a_words[1] ^ b_words[1]) & high_mask;
            a_words[0] ^= low;
            b_words[0] ^= low;
            a_words[1] ^= high;
            b_words[1] ^= high;
            std::memcpy(&below_a[e], a_words, sizeof(a_words));
            std::memcpy(&below_b[e], b_words, sizeof(b_words));
        }
        place_below(a, at_a);
        place_below(b, at_b);
    }
    void place_below(std::int32_t node, Location place) {
        if (place.depth == kTableBits || tree_.is_leaf(node)) {
            return;
        }
        const std::int32_t first = tree_.child(node);
        const auto depth = static_cast<std::uint8_t>(place.depth + 1);
        const Location left{depth, static_cast<std::uint8_t>(place.prefix << 1)};
        const Location right{depth, static_cast<std::uint8_t>(place.prefix << 1 | 1)};
        location_[at(first)] = left;
        location_[at(first + 1)] = right;
        place_below(first, left);
        place_below(first + 1, right);
    }

    void fill_all() {
        for (std::uint32_t k = 0; k < kTableBits; k++) {
            fill_way_[k] = spare(k);
        }
        fill(0, 0, 0);
    }

    // Fills the entries whose first depth bits are prefix, from node (reached by them) down; the
    // way to node's parent is in fill_way_; the entries get their own spares from depth on.
    void fill(std::int32_t node, std::uint32_t depth, std::uint32_t prefix) {
        location_[at(node)] = {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(prefix)};
        if (depth > 0) {
            fill_way_[depth - 1] = static_cast<std::uint16_t>(node);
        }
        const bool leaf = tree_.is_leaf(node);
        if (depth == kTableBits || leaf) {
            Entry entry{};
            entry.way = fill_way_;
            const bool short_byte = leaf && depth <= kShortWay && tree_.child(node) < HuffmanTree::kEndOfStream;
            entry.short_symbol = short_byte ? static_cast<std::uint16_t>(tree_.child(node)) : kNotShort;
            entry.taken = static_cast<std::uint8_t>(depth);
            const std::uint32_t span = kTableBits - depth;
            for (std::uint32_t e = prefix << span; e < (prefix + 1) << span; e++) {
                table_[e] = entry;
                for (std::uint32_t k = depth; k < kTableBits; k++) {
                    table_[e].way[k] = spare_of(e, k);
                }
            }
        } else {
            fill(tree_.child(node), depth + 1, prefix << 1);
            fill(tree_.child(node) + 1, depth + 1, prefix << 1 | 1);
        }
        if (depth > 0) {
            fill_way_[depth - 1] = spare(depth - 1);
        }
    }

    // Fills the entries below node again when it lies within the table's levels, which its last
    // place in a fill tells when the table's way there still names it (a swap moves contents,
    // never a node's place; places below a moved node are filled again or leave the levels).
    [[gnu::always_inline]] void refill(std::int32_t node) {
        const Location location = location_[at(node)];
        if (location.depth == 0) {  // the root's place, or a node no fill has passed yet
            if (node == 0) {
                fill_all();
            }
            return;
        }
        refill_at(node, location);
    }
    [[gnu::noinline]] void refill_at(std::int32_t node, Location location) {
        const std::uint32_t depth = location.depth;
        const std::uint32_t first = static_cast<std::uint32_t>(location.prefix) << (kTableBits - depth);
        const Entry& entry = table_[first];
        if (entry.taken < depth || entry.way[depth - 1] != node) {
            return;
        }
        if (entry.taken == depth && (depth == kTableBits || tree_.is_leaf(node))) {
            // The entries still end at node, as a leaf or on the last level: only its byte may
            // have changed.
            const bool leaf = tree_.is_leaf(node);
            const std::int32_t symbol = tree_.child(node);
            const bool short_byte = leaf && depth <= kShortWay && symbol < HuffmanTree::kEndOfStream;
            const std::uint16_t short_symbol = short_byte ? static_cast<std::uint16_t>(symbol) : kNotShort;
            for (std::uint32_t e = first; e < first + (1u << (kTableBits - depth)); e++) {
                table_[e].short_symbol = short_symbol;
            }
            return;
        }
        fill_way_ = entry.way;
        for (std::uint32_t k = depth - 1; k < kTableBits; k++) {
            fill_way_[k] = spare(k);
        }
        fill(node, depth, location.prefix);
    }

    static std::uint16_t spare(std::uint32_t k) { return static_cast<std::uint16_t>(HostTree::spare(static_cast<std::int32_t>(k))); }
    // The spare of entry e at level k. Exchanges move spares between entries and refills give them
    // out again, so a spare may come to serve a few entries: that costs a wait, never a count.
    static std::uint16_t spare_of(std::uint32_t e, std::uint32_t k) { return spare(e * kTableBits + k); }

    HostTree tree_;  // a member, which the byte stores cannot move
    std::uint32_t tree_address_;
    std::array<Entry, 1u << kTableBits> table_{};
    // Each node's place in the fill that last passed it (the table's levels change with swaps).
    std::array<Location, HuffmanTree::kNodesCount + 1> location_{};
    std::array<std::uint16_t, kTableBits> fill_way_{};  // the way to the node being filled, by level
    std::array<std::uint16_t, HuffmanTree::kNodesCount + kTableBits> way_{};  // the last walk past its entry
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
    HostCode code(game_tree, tree_address);
    HostTree& tree = code.tree();
    HostReader reader(rdram, game_reader);
    std::uint32_t write_address = recomp::load_u32(rdram, write_word);
    std::int32_t pending = kNoNode;
    const StateRange state[] = {{tree_address, HuffmanTree::kSize},
                                {reader_address, BitReader::kSize},
                                {read_word, 4},
                                {write_word, 4}};
    std::uint32_t checked_up_to = write_address;  // no state begins in [write_address, checked_up_to)
    std::uint32_t write_clear = write_address;    // below it, bytes are stored without further checks
    const auto clear_below = [&](std::uint32_t address, std::uint32_t bound) {
        return inside(address, bound) ? std::min(clear_run(state, address), bound) : address;
    };

    // Most of the stream: words at a time, while both its reads and its writes stay clear of the
    // decoder's state and inside their bounds.
    std::int32_t symbol = kNoNode;  // decoded, but neither written nor counted
    const std::uint32_t read_clear = clear_below(reader.address(), limits.bounds.read_end);
    if (WordReader::can_start(reader, read_clear)) {
        WordReader bits(rdram, reader, read_clear);
        symbol = code.run(rdram, bits, write_address, clear_below(write_address, limits.bounds.write_end));
        bits.store(reader);
    }

    // The rest a bit and a byte at a time, with every check.
    for (;; symbol = kNoNode) {
        if (symbol == kNoNode) {
            symbol = decode_symbol(tree, reader, tree_address);
        }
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
        update(tree, symbol);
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

}  // namespace decompressor_fast_path
}  // namespace

namespace game::decompression {

std::int32_t decode_on_host(std::uint8_t* rdram, std::uint32_t tree_address, std::uint32_t reader_address,
                             std::uint32_t write_word) {
    return decompressor_fast_path::decode_stream(rdram, tree_address, reader_address, write_word);
}

}  // namespace game::decompression
