/*
 * Runs a heap inside RDRAM, from a given address to the end of the window. Its header, with 32
 * bins of free fragments, and the links of each fragment are stored in RDRAM as offsets from the
 * heap's start, while g_heap keeps the placement on the host side. place_recomp_heap must run
 * first and leaves one free fragment; heap_alloc then splits fragments and heap_free joins them
 * again, each through a short-lived Heap view. recomp_alloc and recomp_free offer the same to game
 * code, with KSEG0 addresses in registers instead of host pointers.
 */
#include "recomp/heap.hpp"

#include <bit>
#include <cstdio>
#include <cstring>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recomp/sections.hpp"

namespace recomp {
namespace {

// Header at the heap's start.
constexpr std::uint32_t kBins = 0x00;
// Bit i is set exactly while bin i has a fragment. alloc takes the head of a marked bin without
// testing it for 0.
constexpr std::uint32_t kBinMask = 0x80;
constexpr std::uint32_t kCapacity = 0x88;
constexpr std::uint32_t kAllocated = 0x8C;
constexpr std::uint32_t kPeakAllocated = 0x90;
constexpr std::uint32_t kPeakRequest = 0x94;
// A 64-bit count, so it fills the header up to 0xA0.
constexpr std::uint32_t kFailedRequests = 0x98;
constexpr std::uint32_t kHeaderSize = 0xA0;
// The header (160 bytes) plus one smallest fragment (32).
constexpr std::uint32_t kMinHeapSize = 192;

// Fragment fields.
constexpr std::uint32_t kNext = 0x00;
constexpr std::uint32_t kPrev = 0x04;
constexpr std::uint32_t kSize = 0x08;
constexpr std::uint32_t kUsed = 0x0C;
// The two free links lie in the first 8 payload bytes, so they mean something only while the
// fragment is free; the owner's data overwrites them.
constexpr std::uint32_t kNextFree = 0x10;
constexpr std::uint32_t kPrevFree = 0x14;
constexpr std::uint32_t kFragmentHeader = 0x10;
constexpr std::uint32_t kMinFragment = 32;

struct HeapPlacement {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    bool usable = false;
};
// usable stays false until the header is fully written, and heap_alloc, heap_free and heap_stats
// test it before they touch the heap.
HeapPlacement g_heap;

// The heap's words are host words at byte offsets from the heap's start.
class Heap {
public:
    explicit Heap(std::uint8_t* rdram) : base_(rdram + g_heap.offset) {}

    std::uint32_t word(std::uint32_t off) const {
        std::uint32_t v;
        std::memcpy(&v, base_ + off, 4);
        return v;
    }
    void set_word(std::uint32_t off, std::uint32_t v) { std::memcpy(base_ + off, &v, 4); }
    std::uint64_t failed() const {
        std::uint64_t v;
        std::memcpy(&v, base_ + kFailedRequests, 8);
        return v;
    }
    void set_failed(std::uint64_t v) { std::memcpy(base_ + kFailedRequests, &v, 8); }
    bool used(std::uint32_t frag) const { return base_[frag + kUsed] != 0; }
    void set_used(std::uint32_t frag, bool u) { base_[frag + kUsed] = u ? 1 : 0; }

    // Bin i holds sizes from 32 << i up to, but not including, 64 << i. For 832 bytes, 832 / 32 =
    // 26 has 5 bits, so the bin is 4. The size must be at least 32.
    static std::uint32_t bin_of(std::uint32_t size) {
        return static_cast<std::uint32_t>(std::bit_width(size / kMinFragment) - 1);
    }

    // Pushes the fragment at the head of its bin. Its size must be final by now, since the size
    // picks the bin.
    void bin_insert(std::uint32_t f) {
        std::uint32_t i = bin_of(word(f + kSize));
        std::uint32_t head = word(kBins + 4 * i);
        set_word(f + kNextFree, head);
        set_word(f + kPrevFree, 0);
        if (head != 0) {
            set_word(head + kPrevFree, f);
        }
        set_word(kBins + 4 * i, f);
        set_word(kBinMask, word(kBinMask) | (1u << i));
    }

    // Finds the bin from the current size, so this has to run before the size is changed;
    // otherwise the wrong head and mask bit would be updated.
    void bin_remove(std::uint32_t f) {
        std::uint32_t i = bin_of(word(f + kSize));
        std::uint32_t next = word(f + kNextFree);
        std::uint32_t prev = word(f + kPrevFree);
        if (next != 0) {
            set_word(next + kPrevFree, prev);
        }
        if (prev != 0) {
            set_word(prev + kNextFree, next);
        }
        if (word(kBins + 4 * i) == f) {
            set_word(kBins + 4 * i, next);
            if (next == 0) {
                set_word(kBinMask, word(kBinMask) & ~(1u << i));
            }
        }
    }

    // Returns the payload offset, or 0 on failure, which no payload can have because the header
    // comes first. Requests are rounded up to a power of two including the fragment header: n =
    // 100 needs 116, so 128 bytes from bin 2 or higher.
    std::uint32_t alloc(std::uint32_t n) {
        std::uint32_t result = 0;
        std::uint32_t capacity = word(kCapacity);
        if (n != 0 && n <= capacity - kFragmentHeader) {
            std::uint64_t need = std::bit_ceil(std::max<std::uint64_t>(static_cast<std::uint64_t>(n) + kFragmentHeader, kMinFragment));
            std::uint32_t b = static_cast<std::uint32_t>(std::bit_width(need / kMinFragment) - 1);
            std::uint32_t candidates = b < 32 ? word(kBinMask) & ~((1u << b) - 1) : 0;
            if (candidates != 0) {
                // The lowest marked bin at or above b is enough: need is the smallest size bin b
                // can hold, so the head fits without a search.
                std::uint32_t bin = static_cast<std::uint32_t>(std::countr_zero(candidates));
                std::uint32_t f = word(kBins + 4 * bin);
                bin_remove(f);
                std::uint32_t need32 = static_cast<std::uint32_t>(need);
                // Sizes are multiples of 32, so the leftover is either 0 or large enough to be a
                // fragment of its own; no bytes get lost.
                std::uint32_t leftover = word(f + kSize) - need32;
                set_word(f + kSize, need32);
                if (leftover >= kMinFragment) {
                    std::uint32_t r = f + need32;
                    std::uint32_t old_next = word(f + kNext);
                    set_word(r + kNext, old_next);
                    set_word(r + kPrev, f);
                    set_word(r + kSize, leftover);
                    set_used(r, false);
                    if (old_next != 0) {
                        set_word(old_next + kPrev, r);
                    }
                    set_word(f + kNext, r);
                    // The remainder needs no joining with old_next: free leaves no two free
                    // neighbours, so the fragment after a free one is in use.
                    bin_insert(r);
                }
                std::uint32_t allocated = word(kAllocated) + need32;
                set_word(kAllocated, allocated);
                set_word(kPeakAllocated, std::max(word(kPeakAllocated), allocated));
                set_used(f, true);
                result = f + kFragmentHeader;
            }
        }
        // Records the size as asked for, also when the request failed. A request for 0 bytes
        // returns 0 but does not count as failed.
        set_word(kPeakRequest, std::max(word(kPeakRequest), n));
        if (result == 0 && n != 0) {
            set_failed(failed() + 1);
        }
        return result;
    }

    // True when payload offset p is the payload of a fragment in use whose neighbours link back
    // to it: anything else would corrupt the chain if freed.
    bool is_live_block(std::uint32_t p) const {
        // Fragments start at multiples of 32 after the header, so a payload sits 16 bytes past
        // such a multiple: 0xB0 is the first, 0xD0 the next possible one.
        if (p < kHeaderSize + kFragmentHeader || p >= g_heap.size || (p - kHeaderSize) % kMinFragment != kFragmentHeader) {
            return false;
        }
        std::uint32_t f = p - kFragmentHeader;
        if (!used(f)) {
            return false;
        }
        std::uint32_t size = word(f + kSize);
        // Only fragments in use are sure to have a power-of-two size; free ones can be any
        // multiple of 32.
        if (size < kMinFragment || !std::has_single_bit(size) || size > g_heap.size - f) {
            return false;
        }
        std::uint32_t next = word(f + kNext);
        std::uint32_t prev = word(f + kPrev);
        if (next != 0 && (next != f + size || word(next + kPrev) != f)) {
            return false;
        }
        if (prev != 0 && (prev >= f || word(prev + kNext) != f)) {
            return false;
        }
        // Only the first fragment may lack a predecessor.
        return prev != 0 || f == kHeaderSize;
    }

    // Expects an offset that is_live_block has accepted. Joins the fragment with each free
    // neighbour; the lowest one keeps its header and takes the combined size.
    void free(std::uint32_t p) {
        std::uint32_t f = p - kFragmentHeader;
        set_used(f, false);
        set_word(kAllocated, word(kAllocated) - word(f + kSize));
        std::uint32_t left = word(f + kPrev);
        std::uint32_t right = word(f + kNext);
        bool left_joins = left != 0 && !used(left);
        bool right_joins = right != 0 && !used(right);
        if (left_joins && right_joins) {
            // Both neighbours leave their bins while their sizes still tell which bins those are.
            bin_remove(left);
            bin_remove(right);
            set_word(left + kSize, word(left + kSize) + word(f + kSize) + word(right + kSize));
            // A header swallowed by a join keeps size 0, which is_live_block rejects.
            set_word(f + kSize, 0);
            set_word(right + kSize, 0);
            relink_after(left, word(right + kNext));
            bin_insert(left);
        } else if (left_joins) {
            bin_remove(left);
            set_word(left + kSize, word(left + kSize) + word(f + kSize));
            set_word(f + kSize, 0);
            relink_after(left, word(f + kNext));
            bin_insert(left);
        } else if (right_joins) {
            bin_remove(right);
            set_word(f + kSize, word(f + kSize) + word(right + kSize));
            set_word(right + kSize, 0);
            relink_after(f, word(right + kNext));
            bin_insert(f);
        } else {
            bin_insert(f);
        }
    }

private:
    void relink_after(std::uint32_t f, std::uint32_t next) {
        set_word(f + kNext, next);
        if (next != 0) {
            set_word(next + kPrev, f);
        }
    }

    std::uint8_t* base_;
};

}  // namespace

// Lays out a fresh heap and drops whatever blocks an earlier one held, as the soft reset does
// after clearing RDRAM. The address is rounded up to 16, and payloads keep that alignment.
void place_recomp_heap(std::uint8_t* rdram, std::uint32_t vram) {
    std::uint32_t offset = rdram_offset((vram + 15) & ~15u);
    std::uint32_t size = offset < kRdramWindow ? kRdramWindow - offset : 0;
    std::printf("Initializing recomp heap at offset 0x%08X with size 0x%08X\n", offset, size);
    g_heap = {offset, size, false};
    if (rdram == nullptr || size < kMinHeapSize) {
        return;
    }
    Heap heap(rdram);
    for (std::uint32_t i = 0; i <= 32; i++) {
        heap.set_word(kBins + 4 * i, 0);  // the 32 bins and the mask
    }
    std::uint32_t arena = size - kHeaderSize;
    // Cuts the arena to a multiple of 32, at most 2 GiB: 1000 bytes of heap leave 840 after the
    // header, of which 832 are used.
    arena = arena > 0x80000000u ? 0x80000000u : arena & ~(kMinFragment - 1);
    heap.set_word(kHeaderSize + kNext, 0);
    heap.set_word(kHeaderSize + kPrev, 0);
    heap.set_word(kHeaderSize + kSize, arena);
    heap.set_used(kHeaderSize, false);
    heap.bin_insert(kHeaderSize);
    heap.set_word(kCapacity, arena);
    heap.set_word(kAllocated, 0);
    heap.set_word(kPeakAllocated, 0);
    heap.set_word(kPeakRequest, 0);
    heap.set_failed(0);
    g_heap.usable = true;
}

// Returns a host pointer into RDRAM, or null. The memory is not cleared.
void* heap_alloc(std::uint8_t* rdram, std::size_t size) {
    if (!g_heap.usable) {
        return nullptr;
    }
    Heap heap(rdram);
    // A size beyond 32 bits becomes the largest 32-bit value, which exceeds the capacity, so it
    // fails and is counted instead of wrapping to a small request.
    std::uint32_t n = size > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(size);
    std::uint32_t p = heap.alloc(n);
    return p == 0 ? nullptr : rdram + g_heap.offset + p;
}

void heap_free(std::uint8_t* rdram, void* block) {
    if (block == nullptr) {
        return;
    }
    auto* host = static_cast<std::uint8_t*>(block);
    std::uint8_t* start = rdram + g_heap.offset;
    Heap heap(rdram);
    // The range is tested first, so the offset passed to is_live_block lies within the heap. A
    // second free of the same block fails there on the cleared used byte.
    if (!g_heap.usable || host < start || host >= start + g_heap.size ||
        !heap.is_live_block(static_cast<std::uint32_t>(host - start))) {
        std::fprintf(stderr, "[WARN] recomp heap: ignoring free of 0x%08X, which is not a live block\n",
                     static_cast<std::uint32_t>(host - rdram) + kKseg0Base);
        return;
    }
    heap.free(static_cast<std::uint32_t>(host - start));
}

std::uint32_t heap_offset() { return g_heap.offset; }

HeapStats heap_stats(const std::uint8_t* rdram) {
    if (!g_heap.usable) {
        return {};
    }
    // The cast only satisfies the constructor; nothing is written here.
    Heap heap(const_cast<std::uint8_t*>(rdram));
    return {heap.word(kCapacity), heap.word(kAllocated), heap.word(kPeakAllocated), heap.word(kPeakRequest), heap.failed()};
}

void register_heap_exports() {
    add_named_export("recomp_alloc", recomp_alloc);
    add_named_export("recomp_free", recomp_free);
}

}  // namespace recomp

// Gives the game a KSEG0 address, or 0 when the allocation failed.
void recomp_alloc(std::uint8_t* rdram, RegisterContext* ctx) {
    void* block = recomp::heap_alloc(rdram, recomp::arg_u32(ctx, reg::a0));
    std::uint32_t address =
        block ? static_cast<std::uint32_t>(static_cast<std::uint8_t*>(block) - rdram) + recomp::kKseg0Base : 0;
    recomp::set_return(ctx, address);
}

void recomp_free(std::uint8_t* rdram, RegisterContext* ctx) {
    std::uint32_t address = recomp::arg_u32(ctx, reg::a0);
    // Address 0 is dropped here, because adding an offset to rdram would not produce the null that
    // heap_free looks for.
    if (address != 0) {
        recomp::heap_free(rdram, rdram + recomp::rdram_offset(address));
    }
}
