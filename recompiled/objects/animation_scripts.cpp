// Animation scripts of objects with a model: starting an animation, the script stepper that the
// object manager runs once a processed frame, and the keyframe aim, advance and poses. Scripts,
// banks and keyframes are game data: a reference outside the console's memory skips the step,
// reported once. Game thread only.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "objects/draw_entries.hpp"
#include "port_hooks/draw_distance_hooks.hpp"
#include "recomp/rdram.hpp"
#include "shared/behaviour_entry.hpp"

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

// Starts an animation of the object's bank from its first entry.
void func_80022F48(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, animation] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const std::int32_t slot = game::objects::slot_argument(a0);
    // The slot address is handed back below even when the slot is rejected and nothing was
    // written.
    if (const auto o = game::objects::slot_object(rdram, slot, __func__)) {
        // A zero countdown makes func_80074840 read a script entry on its next run instead of
        // playing out the old entry's frames, and frame 0 makes that the first entry.
        o->set_anim_countdown(0);
        o->set_anim_id(static_cast<std::int16_t>(animation));
        o->set_anim_frame(0);
    }
    recomp::set_result(ctx, game::objects::slot_address(slot));
}

namespace {

namespace obj = game::objects;
using game::AnimationEntry;
using game::AnimationHeader;
using game::DrawEntry;
using game::GameObject;
using game::KeyframePart;

// Slots 0 to 3 (the characters) count the frames of their running animation.
constexpr std::int32_t kCountedSlots = 4;
// Types below 6 may aim one part fewer; type 7 always aims 19 parts.
constexpr std::uint16_t kShortAimTypes = 6, kFixedAimType = 7;
constexpr std::int32_t kFixedAimParts = 19;
// The speed at which a scaled duration stays as the script gives it.
constexpr float kFullSpeed = 128.0f;

// A word of game data at an address, or nothing (reported once) outside the console's memory.
std::optional<std::uint32_t> data_word(std::uint8_t* rdram, std::uint32_t address, const char* what) {
    if (!recomp::console_memory_range_valid(address, 4)) {
        obj::report_once(std::string("animation data: ") + what + " lies outside the console's memory; animation step skipped");
        return std::nullopt;
    }
    return recomp::load_u32(rdram, address);
}

// The header of an animation of a bank.
std::optional<AnimationHeader> animation_header(std::uint8_t* rdram, std::int32_t bank, std::int32_t animation) {
    // The sign is tested first, since the cast would turn a negative bank into a huge unsigned
    // number.
    if (bank < 0 || static_cast<std::uint32_t>(bank) >= game::kAnimationBanks.count()) {
        obj::report_once("animation data: a bank number outside the banks",
                         "animation data: bank " + std::to_string(bank) + " is not a bank; animation step skipped");
        return std::nullopt;
    }
    const auto headers = data_word(rdram, game::kAnimationBanks + 4 * static_cast<std::uint32_t>(bank), "a bank");
    if (!headers) {
        return std::nullopt;
    }
    const std::uint32_t at = *headers + AnimationHeader::kSize * static_cast<std::uint32_t>(animation);
    // The word itself is dropped; the read is there for its range check.
    if (!data_word(rdram, at + AnimationHeader::kTiming, "an animation header")) {
        return std::nullopt;
    }
    return AnimationHeader(rdram, at);
}

// Entry i of the animation's script. Both words are read only to prove their addresses, so the
// entry's code and value can then be loaded directly.
std::optional<AnimationEntry> script_entry(std::uint8_t* rdram, const AnimationHeader& h, std::int32_t i) {
    const std::uint32_t at = h.script() + AnimationEntry::kSize * static_cast<std::uint32_t>(i);
    if (!data_word(rdram, at, "a script entry") || !data_word(rdram, at + 4, "a script entry")) {
        return std::nullopt;
    }
    return AnimationEntry(rdram, at);
}

// Part record k of keyframe f of the object's bank.
std::optional<KeyframePart> keyframe_part(std::uint8_t* rdram, const GameObject& o, std::int32_t f, std::uint32_t k) {
    // Two pointers lead to the record: the bank gives a table of keyframes, the table gives
    // keyframe f, and part k lies k records into it. For f = 5 and k = 2 that is the word at table
    // + 20, then two record sizes further.
    const auto bank = static_cast<std::uint32_t>(static_cast<std::uint16_t>(o.anim_bank()));
    const auto table = data_word(rdram, game::kKeyframeBanks + 4 * bank, "a keyframe bank");
    if (!table) {
        return std::nullopt;
    }
    const auto keyframe = data_word(rdram, *table + 4 * static_cast<std::uint32_t>(f), "a keyframe");
    if (!keyframe) {
        return std::nullopt;
    }
    const std::uint32_t at = *keyframe + KeyframePart::kSize * k;
    if (!recomp::console_memory_range_valid(at, KeyframePart::kSize)) {
        obj::report_once("animation data: a keyframe lies outside the console's memory; parts left as they are");
        return std::nullopt;
    }
    return KeyframePart(rdram, at);
}

// The part count as the stepper reads it (the low halfword), held within the draw pool.
std::uint32_t parts_of(std::int32_t count) {
    // A count of 0x10003 gives 3, while 0xFFFF reads as -1 and gives 0, so the loops over parts do
    // not run.
    const auto c = static_cast<std::int16_t>(count);
    return c <= 0 ? 0u : std::min<std::uint32_t>(static_cast<std::uint32_t>(c), zentorik::draw_distance::kPoolElements);
}

}  // namespace

// Steps the object's animation script by one frame.
void func_80074840(std::uint8_t* rdram, RegisterContext* ctx) {
    obj::run_behaviour(rdram, ctx, 0x28, __func__, [&](std::int32_t slot, const game::GameObject& o) {
        const bool counted = slot < kCountedSlots;
        // An entry of duration 3 takes four runs. The first reads it, aims the parts and moves
        // them; the next two count down to 2 and 1 and move them; the fourth reaches 0 and moves
        // nothing. That is three moves of a third each, ending on the keyframe.
        if (o.anim_countdown() != 0) {
            o.set_anim_countdown(static_cast<std::int16_t>(o.anim_countdown() - 1));
            if (counted) {
                o.set_anim_frames(static_cast<std::int16_t>(o.anim_frames() + 1));
            }
        } else {
            // The stored index moves on before the entry is looked up, so while an entry plays it
            // names the following one. If the lookup fails, the next run tries that following
            // entry.
            const std::int32_t i = o.anim_frame();
            o.set_anim_frame(static_cast<std::int16_t>(i + 1));
            // Here i is the index before any jump or switch, so a jump back to entry 0 does not
            // restart the count. Runs that read an entry add nothing to it either.
            if (counted && i == 0) {
                o.set_anim_frames(0);
            }
            auto header = animation_header(rdram, o.anim_bank(), o.anim_id());
            auto entry = header ? script_entry(rdram, *header, i) : std::nullopt;
            if (!entry) {
                return;
            }
            // Putting the index back makes every later run read this same entry, and with the
            // countdown at 0 the parts stay where they are until another animation is started.
            if (entry->code() == AnimationEntry::kHold) {
                o.set_anim_countdown(0);
                o.set_anim_frame(static_cast<std::int16_t>(i));
            } else {
                // A switch spans two entries: the first one's value is the player mode, the second
                // one's code the new animation and its value the entry to begin at. With code 12
                // and value 3, entry 3 of animation 12 plays in this run and index 4 is stored.
                if (entry->code() == AnimationEntry::kSwitch) {
                    const AnimationEntry second(rdram, entry->address() + AnimationEntry::kSize);
                    o.set_player_mode(static_cast<std::uint16_t>(entry->value()));
                    o.set_anim_id(second.code());
                    const std::int32_t j = second.value();
                    o.set_anim_frame(static_cast<std::int16_t>(j + 1));
                    // The header must be read again because the animation has changed; the old one
                    // would give the wrong script and timing.
                    header = animation_header(rdram, o.anim_bank(), o.anim_id());
                    entry = header ? script_entry(rdram, *header, j) : std::nullopt;
                } else if (entry->code() == AnimationEntry::kJump) {
                    const std::int32_t j = entry->value();
                    o.set_anim_frame(static_cast<std::int16_t>(j + 1));
                    entry = script_entry(rdram, *header, j);
                }
                if (!entry) {
                    return;
                }
                // After a jump or switch the code is not examined again, so the target has to be a
                // keyframe entry, not another hold, jump or switch.
                std::int32_t duration = entry->value();
                if (header->timing() == AnimationHeader::kScaledTiming) {
                    // Speed 0 counts as 1, which keeps the division defined. A value of 10 lasts
                    // 20 at speed 64 and 5 at speed 256; a value of 1 at speed 200 gives 0.64 and
                    // is cut to 0.
                    const float speed = o.anim_speed() == 0 ? 1.0f : recomp::s32_to_f32(o.anim_speed());
                    duration = recomp::trunc_to_s32(recomp::s32_to_f32(entry->value()) * kFullSpeed / speed);
                }
                // The countdown has to be stored before the aim, which divides by it.
                o.set_anim_countdown(static_cast<std::int16_t>(duration));
                recomp::call<void>(rdram, ctx, func_80074A44, o.address(), static_cast<std::int32_t>(entry->code()));
                // With duration 0 the aim divides by 1, so this single move covers the whole
                // distance. The check at the end would skip it.
                if (o.anim_countdown() == 0) {
                    recomp::call<void>(rdram, ctx, func_80074C38, o.address());
                    return;
                }
            }
        }
        if (o.anim_countdown() != 0) {
            recomp::call<void>(rdram, ctx, func_80074C38, o.address());
        }
    });
}

// Aims the object's parts at a keyframe: per-frame steps over the current entry's duration.
void func_80074A44(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address, keyframe] = recomp::args<std::uint32_t, std::int32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    const auto o = obj::object_at(rdram, address, __func__);
    if (!o) {
        return;
    }
    const float n = recomp::s32_to_f32(o->anim_countdown() == 0 ? 1 : o->anim_countdown());
    std::uint32_t c = parts_of(o->part_count());
    // The type test comes first so that the table is read only for types 0 to 5, and c > 0 keeps
    // the decrement from wrapping. The part left out keeps its earlier steps, which func_80074C38
    // still applies.
    if (o->type() < kShortAimTypes && c > 0 &&
        static_cast<std::uint16_t>(o->part_count()) == recomp::load_u16(rdram, game::kSpinningPart + 2 * o->type())) {
        c--;
    } else if (o->type() == kFixedAimType) {
        c = kFixedAimParts;
    }
    for (std::uint32_t k = 0; k < c; k++) {
        const auto e = obj::object_entry(rdram, *o, k);
        const auto pose = keyframe_part(rdram, *o, keyframe, k);
        // A part without an entry or pose keeps its old steps; the others are still aimed.
        if (!e || !pose) {
            continue;
        }
        for (std::uint32_t i = 0; i < 3; i++) {
            // Steps 0 to 2 are for translation, 3 to 5 for rotation. Going from 10 to 40 with n =
            // 3 gives 10 a move.
            e->set_anim_step(i, (recomp::s32_to_f32(pose->translation(i)) - e->anim_translation(i)) / n);
        }
        for (std::uint32_t i = 0; i < 3; i++) {
            const float a = game::wrap_angle(rdram, ctx, e->anim_rotation(i));
            // The wrapped angle is stored too, so the steps are added to the same angle the
            // difference is measured from.
            e->set_anim_rotation(i, a);
            const float d = game::heading_difference(rdram, ctx, a, recomp::s32_to_f32(pose->rotation(i)));
            e->set_anim_step(3 + i, d / n);
        }
    }
}

// Moves every part one step towards its keyframe.
void func_80074C38(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const auto o = obj::object_at(rdram, address, __func__);
    if (!o) {
        return;
    }
    // Nothing here looks at the countdown or the target: calls beyond the aimed number would carry
    // the parts past the keyframe.
    for (std::uint32_t k = 0; k < parts_of(o->part_count()); k++) {
        if (const auto e = obj::object_entry(rdram, *o, k)) {
            for (std::uint32_t i = 0; i < 3; i++) {
                e->set_anim_translation(i, e->anim_translation(i) + e->anim_step(i));
                e->set_anim_rotation(i, game::wrap_angle(rdram, ctx, e->anim_rotation(i) + e->anim_step(3 + i)));
            }
        }
    }
}

// Poses the object at the keyframe of its current script entry.
void func_80074D24(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const auto o = obj::object_at(rdram, address, __func__);
    const auto header = o ? animation_header(rdram, o->anim_bank(), o->anim_id()) : std::nullopt;
    // The code is passed on as a keyframe number without a test for hold, jump or switch, so the
    // stored index must rest on a keyframe entry. Right after func_80022F48 that is entry 0.
    const auto entry = header ? script_entry(rdram, *header, o->anim_frame()) : std::nullopt;
    if (entry) {
        recomp::call<void>(rdram, ctx, func_80074D74, address, static_cast<std::int32_t>(entry->code()));
    }
}

// Poses every part at a keyframe.
void func_80074D74(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address, keyframe] = recomp::args<std::uint32_t, std::int32_t>(rdram, ctx);
    const auto o = obj::object_at(rdram, address, __func__);
    if (!o) {
        return;
    }
    for (std::uint32_t k = 0; k < parts_of(o->part_count()); k++) {
        const auto e = obj::object_entry(rdram, *o, k);
        const auto pose = keyframe_part(rdram, *o, keyframe, k);
        if (e && pose) {
            for (std::uint32_t i = 0; i < 3; i++) {
                // The steps are left alone, so a new aim is needed before the parts are moved
                // again. Rotations are stored unwrapped; func_80074A44 wraps them when it aims.
                e->set_anim_translation(i, recomp::s32_to_f32(pose->translation(i)));
                e->set_anim_rotation(i, recomp::s32_to_f32(pose->rotation(i)));
            }
        }
    }
}
