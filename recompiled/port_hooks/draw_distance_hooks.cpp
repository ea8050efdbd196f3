/*
 * Moves the game's model pool into a block of the recomp heap and scales two distances by the
 * front-end's factors. Game code reaches the pool through a constant plus a relocation, so
 * allocate_model_pool only has to store three new relocations, and the address getters add them
 * back to the constants. The pool base doubles as the sign that a pool exists. The logging
 * functions read game state without changing it, and the two logging hooks return early unless
 * diagnostics_file yields a file.
 */
#include "port_hooks/draw_distance_hooks.hpp"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "n64os/host_clock.hpp"
#include "port_hooks/game_hooks.hpp"
#include "port_hooks/heap_blocks.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

namespace zentorik::draw_distance {
namespace {

// The constants the game code adds to the relocations (its lui halves).
constexpr std::uint32_t kElementArrayBase = game::kModelPoolElementsBase, kTableBase = game::kModelPoolTablesBase;
// The eleven matrices fill bytes 96 to 799 of an 856-byte element.
constexpr std::uint32_t kMatrixFirst = 96, kMatrixBytes = 64, kMatrixCount = 11;
// The first 1000 failures are logged one by one, later ones at each multiple of 100: 1001 is
// skipped, 1100 is written.
constexpr std::uint32_t kLoggedFailures = 1000, kFailureLogStep = 100;
constexpr std::int64_t kSnapshotInterval = 1'000'000'000;  // ns

// The difference wraps modulo 2^32 and may be negative: an address 0x10000 below the base gives
// -65536, and the address getters recover the address with the same wrapping addition.
std::int32_t relocation(std::uint32_t address, std::uint32_t base) { return static_cast<std::int32_t>(address - base); }

std::atomic<std::uint32_t> g_pool_base{0};
std::atomic<std::int32_t> g_element_relocation{relocation(game::kModelPoolElements, kElementArrayBase)};
std::atomic<std::int32_t> g_first_relocation{relocation(game::kModelPoolFirstTable, kTableBase)};
std::atomic<std::int32_t> g_second_relocation{relocation(game::kModelPoolSecondTable, kTableBase)};

// Diagnostics state: game threads, one at a time.
std::uint32_t g_failures = 0;
// Starts at -1 so that the first call sees a changed stage and writes a snapshot without waiting
// for the interval.
int g_last_stage = -1;
float g_last_factor = 0.0f;
std::int64_t g_last_snapshot = 0;

float object_factor() {
    const auto entry = game_hooks::hook_policy().object_distance_factor;
    return entry != nullptr ? entry() : 1.0f;
}

float character_factor() {
    const auto entry = game_hooks::hook_policy().character_lod_factor;
    return entry != nullptr ? entry() : 5.0f;
}

std::int64_t now_ns() { return n64os::host_clock().elapsed().count(); }

}  // namespace

float scale_object_distance(float distance, std::uint32_t object_flags) {
    const float factor = object_factor();
    if ((object_flags & kKeepDistance) != 0 || factor == 1.0f) {
        return distance;
    }
    return distance * factor;
}

float scale_character_lod(float threshold) { return threshold * character_factor(); }

void allocate_model_pool(std::uint8_t* rdram) {
    // Later set-ups in the same game keep the first pool, since blocks cannot be given back to the
    // heap.
    if (g_pool_base.load() != 0) {
        return;
    }
    const std::uint32_t base = game_hooks::allocate_zeroed_block(rdram, kPoolBytes);
    if (base == 0) {
        std::fprintf(stderr, "Unable to allocate the 2048-element model pool\n");
        std::fflush(stderr);
        std::abort();
    }
    g_element_relocation.store(relocation(base, kElementArrayBase));
    g_first_relocation.store(relocation(base + kFirstTableOffset, kTableBase));
    g_second_relocation.store(relocation(base + kSecondTableOffset, kTableBase));
    // Stored last, because another thread takes a non-zero base as a finished pool. This store
    // pairs with the acquire load in is_model_pool_address, so whoever sees the base also sees the
    // zeroed block and the relocations.
    g_pool_base.store(base);
}

// Works on offsets from the base. The element array ends where the first table begins: 2048 times
// 856 is 0x1AC000. An address at base + 2728 lies in element 3 at byte 160; 160 - 96 is 64, so it
// is the start of the second matrix and is accepted, while byte 161 is not.
bool is_model_pool_address(std::uint32_t address) {
    const std::uint32_t base = g_pool_base.load(std::memory_order_acquire);
    if (base == 0 || address < base || address - base >= kFirstTableOffset) {
        return false;
    }
    const std::uint32_t in_element = (address - base) % kElementBytes;
    return in_element >= kMatrixFirst && in_element < kMatrixFirst + kMatrixBytes * kMatrixCount &&
           (in_element - kMatrixFirst) % kMatrixBytes == 0;
}

std::int32_t element_array_relocation() { return g_element_relocation.load(); }
std::int32_t first_table_relocation() { return g_first_relocation.load(); }
std::int32_t second_table_relocation() { return g_second_relocation.load(); }
std::uint32_t model_pool_base() { return g_pool_base.load(); }
std::uint32_t element_array_address() {
    return kElementArrayBase + static_cast<std::uint32_t>(g_element_relocation.load());
}
std::uint32_t first_table_address() { return kTableBase + static_cast<std::uint32_t>(g_first_relocation.load()); }
std::uint32_t second_table_address() { return kTableBase + static_cast<std::uint32_t>(g_second_relocation.load()); }

void reset() {
    // Must return to 0, or allocate_model_pool would return early in the next game and leave it
    // without a pool of its own.
    g_pool_base.store(0);
    g_element_relocation.store(relocation(game::kModelPoolElements, kElementArrayBase));
    g_first_relocation.store(relocation(game::kModelPoolFirstTable, kTableBase));
    g_second_relocation.store(relocation(game::kModelPoolSecondTable, kTableBase));
}

std::FILE* diagnostics_file() {
    // The initializer runs once even when several threads arrive together, so the log is truncated
    // a single time. A null result also sticks: a failed open is not tried again.
    static std::FILE* const file = [] {
        const char* value = std::getenv("ZENTORIK_DRAW_DISTANCE_DIAGNOSTICS");
        return value != nullptr && std::strcmp(value, "1") == 0 ? std::fopen("zentorik-draw-distance.log", "w")
                                                                 : nullptr;
    }();
    return file;
}

void log_object(std::FILE* file, std::uint8_t* rdram, std::uint32_t object_address) {
    const game::GameObject object(rdram, object_address);
    const game::CameraState camera(rdram, game::kCameraState);
    // The distance to the eye is worked out afresh and printed beside the object's cached one for
    // comparison; offsets of 3, 4 and 12 give 13.
    const float dx = object.pos(0) - camera.eye(0), dy = object.pos(1) - camera.eye(1),
                dz = object.pos(2) - camera.eye(2);
    std::fprintf(file,
                 "A %u type=%04X state=%d flags=%08X model=%u parts=%u+%u callback=%08X pos=%.1f,%.1f,%.1f "
                 "distance=%.1f cached=%.1f vars=%08X,%08X,%08X,%08X\n",
                 (object_address - game::kGameObjects) / game::GameObject::kSize, unsigned{object.type()},
                 object.state(), object.flags(), object.model(), object.parts(0), object.parts(1), object.callback(),
                 double{object.pos(0)}, double{object.pos(1)}, double{object.pos(2)},
                 double{std::sqrt(dx * dx + dy * dy + dz * dz)}, double{object.camera_distance()}, object.vars(0),
                 object.vars(1), object.vars(2), object.vars(3));
}

void log_allocation_failure(std::uint8_t* rdram, std::uint32_t object, std::int32_t result) {
    std::FILE* file = diagnostics_file();
    // An address below the table wraps to a huge offset, so one range test refuses both sides; the
    // remainder test refuses addresses inside a record.
    const std::uint32_t slot_offset = object - game::kGameObjects;
    if (file == nullptr || result != -1 || slot_offset >= game::kGameObjects.count() * game::GameObject::kSize ||
        slot_offset % game::GameObject::kSize != 0) {
        return;
    }
    // Counted before the thinning below, so a printed count includes the failures that were
    // skipped.
    g_failures++;
    if (g_failures > kLoggedFailures && g_failures % kFailureLogStep != 0) {
        return;
    }
    std::fprintf(file, "ALLOC_FAIL count=%u stage=%u factor=%.2f pool=%u\n", g_failures,
                 unsigned{game::PlayState(rdram, game::kPlayState).stage()}, double{object_factor()},
                 unsigned{game::kDrawPoolCounter.load(rdram)});
    log_object(file, rdram, object);
    // Flushed after each entry, since buffered lines could be lost if the process aborts.
    std::fflush(file);
}

void log_pool_snapshot(std::uint8_t* rdram) {
    std::FILE* file = diagnostics_file();
    if (file == nullptr) {
        return;
    }
    const std::int64_t now = now_ns();
    const game::PlayState play(rdram, game::kPlayState);
    const int stage = play.stage();
    const float factor = object_factor();
    // A new stage or factor is logged at once; otherwise a call 0.4 s after the last snapshot
    // returns here and one after a full second goes on.
    if (stage == g_last_stage && factor == g_last_factor && now - g_last_snapshot < kSnapshotInterval) {
        return;
    }
    // Updated only when a snapshot is written, so the interval runs from the last snapshot and not
    // from the last call.
    g_last_stage = stage;
    g_last_factor = factor;
    g_last_snapshot = now;
    const game::CameraState camera(rdram, game::kCameraState);
    // The pause byte is printed as signed, so 255 appears as -1.
    std::fprintf(file,
                 "SNAP stage=%d factor=%.2f pool=%u capacity=2048 pause=%d override=%d eye=%.1f,%.1f,%.1f "
                 "player=%.1f,%.1f,%.1f\n",
                 stage, double{factor}, unsigned{game::kDrawPoolCounter.load(rdram)},
                 int{static_cast<std::int8_t>(play.pause())}, int{game::kCullOverride.load(rdram)},
                 double{camera.eye(0)}, double{camera.eye(1)}, double{camera.eye(2)}, double{play.player_pos(0)},
                 double{play.player_pos(1)}, double{play.player_pos(2)});
    for (std::uint32_t i = 0; i < game::kGameObjects.count(); i++) {
        const game::GameObject object = game::GameObject::element(rdram, game::kGameObjects, i);
        // Any non-zero mark is enough here, so the log also lists objects whose mark is unusual.
        if (object.in_use() != 0) {
            log_object(file, rdram, object.address());
        }
    }
    std::fflush(file);
}

}  // namespace zentorik::draw_distance
