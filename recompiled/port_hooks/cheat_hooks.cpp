/*
 * Swaps values on their way into game memory and refills them once a frame, so a cheat holds
 * against single stores as well as values that were already low. The flags are read anew on each
 * call, so a switch takes effect at the next store or frame; the torpedo cheat instead goes by a
 * latch taken while a race object is in set-up. race_state_hook and reset write the race atomics
 * and publish them to the front-end, and torpedo_type_hook reads the object and the latch.
 */
#include "port_hooks/cheat_hooks.hpp"

#include <atomic>
#include <optional>

#include "port_hooks/game_hooks.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

namespace zentorik::cheats {
namespace {

constexpr std::int32_t kFullHealth = 250;
constexpr std::int32_t kFullLives = 9;
// The race object's states: set-up up to kRaceSetUp, under way from kRaceStarted, over at kRaceOver.
constexpr std::int32_t kRaceSetUp = 24, kRaceStarted = 25, kRaceOver = 30;
// The torpedo types of the later races that become the first race's (kFirstRaceType).
constexpr std::int32_t kLaterRaceTypeA = 4, kLaterRaceTypeB = 7, kFirstRaceType = 1;

// Address of the object last seen in set-up. It stays after the race ends, but the cleared latch
// then stops the replacement.
std::atomic<std::uint32_t> g_race_object{0};
std::atomic<bool> g_race_under_way{false};
std::atomic<bool> g_torpedo_latched{false};

std::uint32_t cheat_flags() {
    const auto entry = game_hooks::hook_policy().cheat_flags;
    return entry != nullptr ? entry() : 0;
}

void publish_race() {
    if (const auto entry = game_hooks::hook_policy().race_changed; entry != nullptr) {
        entry(g_race_under_way.load(), g_torpedo_latched.load());
    }
}

// The object in slot, when the slot is 0..255 and the object is in use.
std::optional<game::GameObject> object_in_use(std::uint8_t* rdram, std::int32_t slot) {
    if (slot < 0 || slot >= static_cast<std::int32_t>(game::kGameObjects.count())) {
        return std::nullopt;
    }
    const game::GameObject object =
        game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
    // Just the exact mark counts, so a slot with another non-zero value is refused too.
    if (object.in_use() != game::GameObject::kInUseMark) {
        return std::nullopt;
    }
    return object;
}

// The object of the character being played, when there is one.
std::optional<game::GameObject> current_player(std::uint8_t* rdram) {
    const std::uint8_t character = game::PlayState(rdram, game::kPlayState).current_character();
    // The number is a byte from game memory, so it is checked before it indexes the records.
    if (character >= game::kCharacterRecords.count()) {
        return std::nullopt;
    }
    return object_in_use(rdram,
                         game::CharacterRecord::element(rdram, game::kCharacterRecords, character).object_slot());
}

}  // namespace

std::int32_t filter_health_store(std::uint8_t* rdram, std::uint32_t address, std::int32_t value) {
    if ((cheat_flags() & kInfiniteHealth) == 0) {
        return value;
    }
    const std::optional<game::GameObject> player = current_player(rdram);
    // The address decides: a store for another character, or one made while no player object
    // exists, keeps its value.
    return player && player->hit_points_address() == address ? kFullHealth : value;
}

std::int32_t filter_lives_store(std::uint32_t address, std::int32_t value) {
    const bool lives_store = address == game::kPlayState + game::PlayState::kLives;
    return (cheat_flags() & kInfiniteLives) != 0 && lives_store ? kFullLives : value;
}

void apply_frame_hook(std::uint8_t* rdram) {
    const std::uint32_t flags = cheat_flags();
    if ((flags & (kInfiniteHealth | kInfiniteLives)) == 0) {
        return;
    }
    const std::optional<game::GameObject> player = current_player(rdram);
    // Without a player object the lives are not refilled either.
    if (!player) {
        return;
    }
    const game::PlayState play(rdram, game::kPlayState);
    if ((flags & kInfiniteHealth) != 0) {
        // Hit points in the object and health in the play state are separate copies, set together
        // so that they agree.
        player->set_hit_points(kFullHealth);
        play.set_health(kFullHealth);
    }
    if ((flags & kInfiniteLives) != 0) {
        play.set_lives(kFullLives);
    }
}

void race_state_hook(std::uint8_t* rdram, std::int16_t slot) {
    const std::optional<game::GameObject> object = object_in_use(rdram, slot);
    if (!object) {
        return;
    }
    const std::int32_t state = object->state();
    // Start and end count only for the object seen in set-up; another object at 25 or 30 changes
    // and publishes nothing.
    const bool tracked = g_race_object.load() == object->address();
    // Runs on each call up to state 24, so the latch follows the flag until set-up ends. States 26
    // to 29 fall through to the plain return.
    if (state <= kRaceSetUp) {
        g_race_object = object->address();
        g_torpedo_latched = (cheat_flags() & kFirstRaceTorpedo) != 0;
        g_race_under_way = false;
    } else if (state == kRaceStarted && tracked) {
        g_race_under_way = true;
    } else if (state == kRaceOver && tracked) {
        g_race_under_way = false;
        g_torpedo_latched = false;
    } else {
        return;
    }
    publish_race();
}

std::int32_t torpedo_type_hook(std::uint32_t object, std::int32_t type) {
    const bool replaced = type == kLaterRaceTypeA || type == kLaterRaceTypeB;
    return replaced && object == g_race_object.load() && g_torpedo_latched.load() ? kFirstRaceType : type;
}

void reset() {
    g_race_object = 0;
    g_race_under_way = false;
    g_torpedo_latched = false;
    publish_race();
}

}  // namespace zentorik::cheats
