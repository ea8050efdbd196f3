// The audio library's heap, its doubly linked lists and its init and close. The heap and the
// lists serve the library and the game's sound driver on the main thread at start-up and on the
// audio thread later; game threads run one at a time, so none of these needs a lock.
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

using game::AudioHeap;
using game::ListNode;

// Heap init: a0 heap record, a1 base, a2 length; the base is raised to a 16-byte boundary.
void func_8008CDE0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [heap_addr, base, length] = recomp::args<std::uint32_t, std::uint32_t, std::int32_t>(rdram, ctx);
    const AudioHeap heap(rdram, heap_addr);
    const std::uint32_t aligned = (base + (AudioHeap::kAlignment - 1)) & ~(AudioHeap::kAlignment - 1);
    heap.set_base(aligned);
    heap.set_current(aligned);
    heap.set_length(length);
    heap.set_count(0);
}

// Heap allocation: a2 heap, a3 count, stack +0x10 size; v0 a 16-byte aligned block of count x size
// bytes (rounded up to 16), or 0 when the heap has no room left (the heap is then unchanged).
void func_8008CE20(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [file, line, heap_addr, count, size] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t, std::int32_t>(rdram, ctx);
    static_cast<void>(file);
    static_cast<void>(line);
    const AudioHeap heap(rdram, heap_addr);
    const std::uint32_t product = static_cast<std::uint32_t>(count) * static_cast<std::uint32_t>(size);
    const std::uint32_t bytes = (product + (AudioHeap::kAlignment - 1)) & ~(AudioHeap::kAlignment - 1);
    const std::uint32_t current = heap.current();
    const std::uint32_t end = heap.base() + static_cast<std::uint32_t>(heap.length());
    if (current + bytes > end) {
        recomp::set_result(ctx, 0u);
        return;
    }
    heap.set_current(current + bytes);
    recomp::set_result(ctx, current);
}

// List insert: a0 node is linked in after a1.
void func_8008D300(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [node_addr, after_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const ListNode node(rdram, node_addr);
    const ListNode after(rdram, after_addr);
    node.set_next(after.next());
    node.set_prev(after_addr);
    if (after.next() != 0) {
        ListNode(rdram, after.next()).set_prev(node_addr);
    }
    after.set_next(node_addr);
}

// List remove: a0 node leaves its list; its own links are left as they were.
void func_8008D2D0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [node_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    const ListNode node(rdram, node_addr);
    if (node.next() != 0) {
        ListNode(rdram, node.next()).set_prev(node.prev());
    }
    if (node.prev() != 0) {
        ListNode(rdram, node.prev()).set_next(node.next());
    }
}

// Library init: a0 library globals, a1 synthesizer configuration; creates the synthesizer in the
// globals unless the library is initialised already.
void func_8008D35C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [globals, config] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    if (game::kAudioLibraryGlobals.load(rdram) != 0) {
        return;
    }
    game::kAudioLibraryGlobals.store(rdram, globals);
    recomp::call(rdram, ctx, func_8008D8B0, globals, config);
}

// Library close: a0 library globals; detaches every player and marks the library uninitialised.
void func_8008D324(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [globals] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    if (game::kAudioLibraryGlobals.load(rdram) == 0) {
        return;
    }
    static_cast<void>(globals);
    recomp::call(rdram, ctx, func_8009A880, game::kAudioLibraryGlobals.load(rdram));
    game::kAudioLibraryGlobals.store(rdram, 0);
}
