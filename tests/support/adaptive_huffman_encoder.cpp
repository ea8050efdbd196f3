/*
 * Turns bytes into an adaptive Huffman bit stream. For each byte the encoder writes its current
 * code, or the escape code and the eight raw bits if the byte is new, and only then changes the
 * tree. A decoder can therefore make the same change after reading the same symbol. The tree sits
 * in one array ordered by falling weight, with the root at index 0 and siblings side by side, and
 * leaf_ finds the node of each symbol.
 */
#include "support/adaptive_huffman_encoder.hpp"

#include <algorithm>
#include <array>

namespace test {
namespace {

constexpr int kEnd = 256;
constexpr int kEscape = 257;
constexpr int kNone = -1;

struct Node {
    std::uint32_t weight;
    int parent;
    bool leaf;
    int child;  // symbol of a leaf, first child of an internal node
};

class Tree {
public:
    Tree() {
        leaf_.fill(kNone);
        leaf_[kEnd] = 1;
        leaf_[kEscape] = 2;
        nodes_[0] = {2, kNone, false, 1};
        nodes_[1] = {1, 0, true, kEnd};
        nodes_[2] = {1, 0, true, kEscape};
        next_ = 3;
    }

    bool has(int symbol) const { return leaf_[static_cast<std::size_t>(symbol)] != kNone; }

    // The code of a symbol in the tree, root first.
    std::vector<bool> code(int symbol) const {
        std::vector<bool> bits;
        for (int node = leaf_[static_cast<std::size_t>(symbol)]; nodes_[at(node)].parent != kNone;
             node = nodes_[at(node)].parent) {
            // A second child gives a 1 and a first child a 0. In the starting tree the end symbol
            // is 0 and the escape is 1.
            bits.push_back(node != nodes_[at(nodes_[at(node)].parent)].child);
        }
        std::reverse(bits.begin(), bits.end());
        return bits;
    }

    void add(int byte) {
        // Splits the last node: its old leaf moves down as first child and the new byte becomes
        // the second. The byte starts at weight 0, so the parent's weight is still the sum of its
        // children until update() counts the byte.
        const int lightest = next_ - 1;
        nodes_[at(next_)] = nodes_[at(lightest)];
        nodes_[at(next_)].parent = lightest;
        leaf_[at(nodes_[at(next_)].child)] = next_;
        nodes_[at(lightest)].leaf = false;
        nodes_[at(lightest)].child = next_;
        nodes_[at(next_ + 1)] = {0, lightest, true, byte};
        leaf_[at(byte)] = next_ + 1;
        next_ += 2;
    }

    void update(int byte) {
        // Must come before the leaf lookup below, because a rebuild moves leaves to other indexes.
        if (nodes_[0].weight == 0x8000) rebuild();
        for (int current = leaf_[at(byte)]; current != kNone; current = nodes_[at(current)].parent) {
            const std::uint32_t weight = ++nodes_[at(current)].weight;
            // Moves the node in front of all lighter ones to keep the weights in falling order.
            // The walk then goes on from the parent of the new position.
            int front = current;
            while (front > 0 && nodes_[at(front - 1)].weight < weight) front--;
            if (front != current) {
                swap(current, front);
                current = front;
            }
        }
    }

private:
    static std::size_t at(int i) { return static_cast<std::size_t>(i); }

    void point_at(const Node& node, int index) {
        if (node.leaf) {
            leaf_[at(node.child)] = index;
        } else {
            nodes_[at(node.child)].parent = index;
            nodes_[at(node.child + 1)].parent = index;
        }
    }

    void swap(int i, int j) {
        // Both calls need the old contents, so they come before the swaps. The parent field is not
        // swapped, since it belongs to the position in the array.
        point_at(nodes_[at(i)], j);
        point_at(nodes_[at(j)], i);
        std::swap(nodes_[at(i)].weight, nodes_[at(j)].weight);
        std::swap(nodes_[at(i)].leaf, nodes_[at(j)].leaf);
        std::swap(nodes_[at(i)].child, nodes_[at(j)].child);
    }

    void rebuild() {
        // Packs the leaves at the end in their old order and halves their weights, rounding up, so
        // 3 becomes 2 and 1 stays 1.
        int j = next_ - 1;
        for (int i = next_ - 1; i >= 0; i--) {
            if (nodes_[at(i)].leaf) {
                nodes_[at(j)] = nodes_[at(i)];
                nodes_[at(j)].weight = (nodes_[at(j)].weight + 1) >> 1;
                j--;
            }
        }
        // Joins pairs from the light end and inserts each parent in front of nodes of equal
        // weight. A parent weighs at least as much as its first child, so the search stops at i or
        // earlier and the children stay where they are.
        for (int i = next_ - 2; j >= 0; i -= 2, j--) {
            const std::uint32_t weight = nodes_[at(i)].weight + nodes_[at(i + 1)].weight;
            int k = j + 1;
            while (weight < nodes_[at(k)].weight) k++;
            k--;
            std::copy(nodes_.begin() + j + 1, nodes_.begin() + k + 1, nodes_.begin() + j);
            nodes_[at(k)].weight = weight;
            nodes_[at(k)].leaf = false;
            nodes_[at(k)].child = i;
        }
        // The moves above left parent and leaf indexes stale; this sets them all again.
        for (int i = next_ - 1; i >= 0; i--) point_at(nodes_[at(i)], i);
    }

    std::array<int, 258> leaf_;
    // 258 symbols need at most 515 nodes, so 516 are enough.
    std::array<Node, 516> nodes_{};
    int next_;
};

class BitWriter {
public:
    void put(bool bit) {
        if (used_ == 0) out_.push_back(0);
        if (bit) out_.back() = static_cast<std::uint8_t>(out_.back() | (0x80u >> used_));
        used_ = (used_ + 1) & 7;
    }
    void put(const std::vector<bool>& bits) {
        for (bool bit : bits) put(bit);
    }
    // Moves the buffer out, so this must be the last call on the writer. Unused bits of the last
    // byte are 0.
    std::vector<std::uint8_t> take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
    unsigned used_ = 0;
};

}  // namespace

std::vector<std::uint8_t> encode_adaptive_huffman(const std::vector<std::uint8_t>& bytes) {
    Tree tree;
    BitWriter out;
    for (std::uint8_t byte : bytes) {
        if (tree.has(byte)) {
            out.put(tree.code(byte));
        } else {
            out.put(tree.code(kEscape));
            for (int bit = 7; bit >= 0; bit--) out.put(((byte >> bit) & 1) != 0);
            tree.add(byte);
        }
        tree.update(byte);
    }
    // An empty input gives just this code, a single 0 bit, and so one zero byte. The single byte
    // 0x41 gives 1, 01000001, 1, which is stored as A0 C0.
    out.put(tree.code(kEnd));
    return out.take();
}

}  // namespace test
