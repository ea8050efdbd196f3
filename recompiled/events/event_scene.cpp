// The services the scripted scenes of play and the scene objects share. Game-loop thread only.
#include "events/event_scene.hpp"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "port_hooks/cheat_hooks.hpp"
#include "shared/routines.hpp"

namespace game::events {

// Small services for the controllers and steps, which read and write game memory directly and keep
// no state of their own here. Bad input costs only its own part: an index beyond its table gives
// nothing, and a slot that names no object is passed over. The save half copies the values of play
// into the current slot and reports a failed write.
std::optional<std::uint32_t> table_index(std::uint32_t index, std::uint32_t count, const char* table, const char* function) {
    if (index < count) {
        return index;
    }
    // The key leaves out the index, so a check repeated every frame reports once per function and
    // table.
    objects::report_once(std::string(function) + ": an index beyond " + table,
                         std::string(function) + ": index " + std::to_string(index) + " lies beyond " + table +
                         " (" + std::to_string(count) + " entries); that part of the scene is left out");
    return std::nullopt;
}

void free_slot(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot) {
    // Tested as a signed halfword, so that 0xFFFF counts as -1.
    if (objects::is_slot(static_cast<std::int16_t>(slot))) {
        game::free_object(rdram, ctx, static_cast<std::uint32_t>(slot));
    }
}

void animate(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, std::uint32_t animation) {
    if (objects::is_slot(static_cast<std::int16_t>(slot))) {
        game::set_animation(rdram, ctx, static_cast<std::uint32_t>(slot), animation);
    }
}

void place_camera(std::uint8_t* rdram, Point eye, Point target) {
    const auto cam = scenes::camera(rdram);
    const float e[3] = {eye.x, eye.y, eye.z}, t[3] = {target.x, target.y, target.z};
    for (std::uint32_t i = 0; i < 3; i++) {
        cam.set_eye(i, e[i]);
        cam.set_target(i, t[i]);
    }
}

void write_progress(std::uint8_t* rdram, std::uint8_t started_progress, KeptLives kept_lives) {
    constexpr std::uint16_t kSavedHealth = 25, kFewestLives = 2;
    const PlayState play = scenes::play(rdram);
    // The remainder keeps the element inside the table whatever the slot byte holds.
    const SaveSlot s = SaveSlot::element(rdram, kSaveSlots, kSaveSlotByte.load(rdram) % kSaveSlots.count());
    s.set_started_progress(started_progress);
    s.set_health(kSavedHealth);
    // Saves 0 or 1 lives as 2 and 5 as 5; the count in play is unchanged.
    s.set_lives(play.lives() < kFewestLives ? kFewestLives : play.lives());
    s.set_items(play.items());
    s.set_progress_high(play.progress_high());
    s.set_progress_low(play.progress_low());
    s.set_saved_word(play.saved_word());
    s.set_options(play.options());
    for (std::uint32_t i = 0; i < SaveSlot::kSavedValuesCount; i++) {
        s.set_saved_values(i, play.saved_values(i));
    }
    if (kept_lives == KeptLives::filtered) {
        // Two values, then four groups of four whose last value is a lives count.
        for (std::uint32_t lives = 5; lives < SaveSlot::kSavedValuesCount; lives += 4) {
            s.set_saved_values(lives, recomp::low_half(static_cast<std::uint32_t>(zentorik::cheats::filter_lives_store(
                                          s.saved_values_address(lives), play.saved_values(lives)))));
        }
    }
}

void report_save_failure(std::uint8_t* rdram) {
    constexpr std::int32_t kWriteFailed = -1, kReadBackDiffers = -2;
    const std::int32_t status = recomp::load_s32(rdram, kSaveStatus);
    if (status != kWriteFailed && status != kReadBackDiffers) {
        return;
    }
    std::fprintf(stderr, "[WARN] Save slot %u could not be saved: %s.\n",
                 unsigned{kSaveSlotByte.load(rdram)} + 1,
                 status == kWriteFailed ? "the write failed" : "the data read back differs from the data written");
}

}  // namespace game::events
