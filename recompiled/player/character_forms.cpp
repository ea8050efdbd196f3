// The current character's object in the form its stage needs: the re-creation at a stage's start
// (the stage-2, stage-6 and stage-10 forms, or the character itself), the stage-10 form's model
// parts, the per-frame part state by type and progress flags, the animation sequencer of the
// character's animated part, and the stage-11 flight time with its spinning part. Game thread
// only: from the stage main and the in-play update, and inside the player dispatchers' frame.
#include <optional>
#include <string>

#include "objects/draw_entries.hpp"
#include "player/player_common.hpp"
#include "port_hooks/cheat_hooks.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/objects_records.hpp"
#include "shared/routines.hpp"

namespace pl = game::player;
namespace obj = game::objects;
using game::GameObject;
using game::PlayerObject;

namespace {
namespace character_forms {

// 6 does double duty: it is the bound below which a type has a spinning part, and the first form
// type. The forms' own types therefore fail every "type < kSpinningTypes" test.
enum Type : std::uint32_t { kSpinningTypes = 6, kStage2Form = 6, kStage10Form = 7, kStage6Form = 8, kApartForm = 12 };
enum Stage : std::uint32_t { kStage2 = 2, kStage6 = 6, kStage10 = 10, kStage11 = 11 };
constexpr std::uint16_t kMiss = 11, kGoal = 15, kJump = 6;
constexpr std::int16_t kFlying = 2;
// Part numbers inside the object's model. The stage-10 form's own parts start at 19, so
// description i lands on part 19 + i. The stage-2 and stage-6 forms each use two neighbouring
// parts, 18 and 19 or 8 and 9.
constexpr std::uint32_t kRecreatedSlot = 0, kFormParts = 19, kStage2FormFirstPart = 18, kStage6FormFirstPart = 8;
constexpr std::uint32_t kHiddenStage6Part = 7;
// kHidden is passed as a part's frame, while kNoLink stands in a sibling or child index. They
// share a value but not a meaning.
constexpr std::uint16_t kHidden = 0xFFFF, kNoLink = 0xFFFF, kSpinFrame = 140;
constexpr std::int16_t kAnimModeRecreated = 2;
constexpr std::uint8_t kFarDetailRecord = 6;
// Negative values in a sequence entry's frame halfword are commands for the sequencer; other
// values are frames to show.
constexpr std::int16_t kLoop = -1, kHold = -2, kSwitch = -3;
// Counts are in frames, one per call of func_800762B0. The spin values are added once per frame to
// both the part's rotation and the running turn.
constexpr std::int16_t kFlightFrames = 1320, kSlowSpinFrames = 600, kFastSpin = 34, kSpinPeriod = 20, kSpinTurnLimit = 300;
constexpr std::uint32_t kTypeWordCount = 8, kFormTableCount = 6;

game::PlayerPlayState play(std::uint8_t* rdram) { return game::PlayerPlayState(rdram, game::kPlayState); }

// The character's own type, which differs from the object's type while a form is worn: the object
// then says 6, 7 or 8. Tables kept per character have to be indexed with this one.
std::uint32_t character_type(std::uint8_t* rdram) { return play(rdram).character_type(); }

// A per-character-type table's index, reported once and 0 past the table.
std::uint32_t bounded(std::uint32_t index, std::uint32_t count, const char* table) {
    if (index < count) {
        return index;
    }
    // The table name is part of the report's key, so each table gets its own report, while a
    // repeat on the same table adds nothing.
    obj::report_once(std::string("player forms: a character type past ") + table,
                     std::string("player forms: character type ") + std::to_string(index) + " is past " + table + "; type 0's taken");
    return 0;
}

// A word of game data the forms follow, or nothing outside the console's memory (reported once).
std::optional<std::uint32_t> data_word(std::uint8_t* rdram, std::uint32_t address, const char* what) {
    // Pointers read from game data go through this check before they are followed. Callers must
    // handle the empty result, which they do by skipping just the work that depends on the
    // pointer.
    if (!recomp::console_memory_range_valid(address, 4)) {
        obj::report_once(std::string("player forms: ") + what + " lies outside the console's memory; left alone");
        return std::nullopt;
    }
    return recomp::load_u32(rdram, address);
}

std::uint32_t type_word(std::uint8_t* rdram, std::uint32_t type) {
    // The table has eight 4-byte words, types 0 to 7; type 5 reads at offset 20.
    return recomp::load_u32(rdram, game::kTypePalettes + 4 * bounded(type, kTypeWordCount, "the type words"));
}

// A copy by value of what must outlive the old object, which is freed before its successor is
// created.
struct Carried {
    std::int32_t hit_points;
    float pos[3], rotation[3];
    std::int16_t anim_id, medium, flight_time;
    std::uint16_t mode;
};

std::int32_t create(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t type, const Carried& c, float rx, float ry, float rz) {
    // The position is taken from the carried state, but the rotation is passed separately because
    // the stages keep different amounts of it. The result is used as a slot number, and the caller
    // checks it through slot_object.
    return recomp::call<std::int32_t>(rdram, ctx, func_800238B0, kRecreatedSlot, type, c.pos[0], c.pos[1], c.pos[2], rx, ry, rz);
}

// The part-state frame of a form's two parts from its table entry.
void form_parts(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t slot, const game::FormParts& parts, std::uint32_t first) {
    // Each part gets its frame first and then its three offsets; the second part is always first +
    // 1.
    recomp::call<void>(rdram, ctx, func_800242F0, slot, first, std::uint32_t{parts.first_frame()});
    recomp::call<void>(rdram, ctx, func_8002443C, slot, first, parts.first_offset(0), parts.first_offset(1), parts.first_offset(2));
    recomp::call<void>(rdram, ctx, func_800242F0, slot, first + 1, std::uint32_t{parts.second_frame()});
    recomp::call<void>(rdram, ctx, func_8002443C, slot, first + 1, parts.second_offset(0), parts.second_offset(1), parts.second_offset(2));
}

void show_part(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t slot, std::uint32_t table, std::uint32_t type, std::uint16_t frame) {
    // The table holds one halfword per type giving the part number, so the same frame call works
    // for types whose models number their parts differently.
    const std::uint32_t part = recomp::load_u16(rdram, table + 2 * type);
    recomp::call<void>(rdram, ctx, func_800242F0, slot, part, std::uint32_t{frame});
}

void part_state(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t slot, const GameObject& o) {
    const std::uint32_t type = o.type();
    // The bits tested below match the object type: type 0 tests 0x01, type 1 0x02, type 3 0x08 and
    // type 4 0x10. A clear bit leaves the item parts as they are; nothing here hides them.
    const std::uint32_t mask = play(rdram).progress_low();
    if (type < kSpinningTypes) {
        const bool spinning = game::kStage11Flag.load(rdram) != 0;
        // Written in both cases, so the part is also hidden again once the flag has been cleared.
        show_part(rdram, ctx, slot, game::kSpinningPart, type, spinning ? kSpinFrame : kHidden);
    }
    // Both views walk the same halfword table, the second one entry ahead. Type 3 reads offsets 6
    // and 8 for its two items, type 4 reads offset 10, and types 0 and 1 read offsets 2 and 4, so
    // no two items share an entry.
    const std::uint32_t first_item = game::kItemParts, second_item = game::kItemParts + 2;
    switch (type) {
    case 0:
        if ((mask & 0x01) != 0) {
            show_part(rdram, ctx, slot, second_item, type, 34);
            // Acts on the part just shown, looked up again from the same table entry.
            recomp::call<void>(rdram, ctx, func_800247E8, slot, std::uint32_t{recomp::load_u16(rdram, second_item + 2 * type)}, 1.0f);
        }
        break;
    case 1:
        if ((mask & 0x02) != 0) {
            show_part(rdram, ctx, slot, second_item, type, 107);
        }
        break;
    case 3:
        if ((mask & 0x08) != 0) {
            show_part(rdram, ctx, slot, first_item, type, 85);
            show_part(rdram, ctx, slot, second_item, type, 84);
        }
        break;
    case 4:
        if ((mask & 0x10) != 0) {
            show_part(rdram, ctx, slot, second_item, type, 110);
        }
        break;
    case kStage2Form: {
        // The object's type is the form's here, so the table row comes from the play state's
        // character type.
        const std::uint32_t b = bounded(character_type(rdram), kFormTableCount, "the stage-2 form's parts");
        form_parts(rdram, ctx, slot, game::FormParts::element(rdram, game::kStage2FormParts, b), kStage2FormFirstPart);
        break;
    }
    case kStage6Form: {
        const std::uint32_t b = bounded(character_type(rdram), kFormTableCount, "the stage-6 form's parts");
        // Only character type 0 needs this extra part hidden. An index past the table also becomes
        // 0 and takes this path.
        if (b == 0) {
            recomp::call<void>(rdram, ctx, func_800242F0, slot, kHiddenStage6Part, std::uint32_t{kHidden});
        }
        form_parts(rdram, ctx, slot, game::FormParts::element(rdram, game::kStage6FormParts, b), kStage6FormFirstPart);
        if (const auto target = data_word(rdram, game::kStage6FormTarget, "the stage-6 form's record")) {
            // The pointer itself was read from data, so the halfword it leads to needs a range
            // check of its own before the write.
            if (recomp::console_memory_range_valid(*target + 0xE0, 2)) {
                recomp::store_u16(rdram, *target + 0xE0, game::kStage6FormValues.load(rdram, b));
            }
        }
        break;
    }
    default:  // 2, 5, 7: nothing
        break;
    }
}

// The stage-10 form's parts (model parts 19 on) from the character type's part list and poses.
void stage10_parts(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    const std::uint32_t b = character_type(rdram);
    // Unlike bounded, this gives up instead of falling back to type 0, before any part has been
    // touched.
    if (b >= game::kGameObjectTypes.count()) {
        obj::report_once("player forms: a character type without an object type",
                         "player forms: character type " + std::to_string(b) + " has no object type; no stage-10 parts");
        return;
    }
    const auto info = game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, b);
    const game::PlayerParams params = pl::params(rdram, b);
    // Two pointer steps lead to the poses: the bank table gives a bank, and the bank gives a pose
    // list. The casts to 16 bits without sign keep a negative halfword from indexing backwards.
    const auto bank = data_word(rdram, game::kKeyframeBanks + 4 * static_cast<std::uint16_t>(params.anim_bank()), "a pose bank");
    // Without a pose list the parts are still built; only their animation translation and rotation
    // stay unset.
    const auto poses = bank ? data_word(rdram, *bank + 4 * static_cast<std::uint16_t>(params.pose_list()), "a pose list") : std::nullopt;
    const std::uint32_t n = info.part_count();
    // Runs over part_count - 1 descriptions: a count of 5 fills parts 19 to 23. Writing i + 1 < n
    // instead of i < n - 1 keeps a count of 0 from wrapping to a huge bound.
    for (std::uint32_t i = 0; i + 1 < n; i++) {
        const std::uint32_t item_at = info.part_descriptions() + game::PartDescription::kSize * i;
        const auto entry = obj::object_entry(rdram, o, kFormParts + i);
        if (!entry || !recomp::console_memory_range_valid(item_at, game::PartDescription::kSize)) {
            obj::report_once("player forms: a stage-10 part or its description lies outside memory; the rest left alone");
            // Parts already filled keep their new values, and the animated part after the loop is
            // still set.
            break;
        }
        const game::PartDescription item(rdram, item_at);
        entry->set_display_list(item.display_list());
        // The base copy is written together with the current one, so both describe the new model
        // rather than the one the object was created with.
        entry->set_base_display_list(item.display_list());
        float pos[3] = {item.offset(0), item.offset(1), item.offset(2)};
        // The first part is the root: its description's offset is replaced by a per-character
        // position of three floats, 12 bytes a row, with y lowered by a common drop.
        if (i == 0) {
            const std::uint32_t root = game::kStage10RootPositions + 12 * bounded(b, kFormTableCount, "the stage-10 roots");
            pos[0] = recomp::load_f32(rdram, root);
            pos[1] = game::minus(recomp::load_f32(rdram, root + 4), game::kStage10RootDrop.load(rdram));
            pos[2] = recomp::load_f32(rdram, root + 8);
        }
        for (std::uint32_t k = 0; k < 3; k++) {
            entry->set_offset(k, pos[k]);
            entry->set_base_offset(k, pos[k]);
        }
        // The matrix is given the same position as the offsets, after any root replacement, so the
        // two agree.
        recomp::call<void>(rdram, ctx, func_800919E8, entry->matrix_address(), pos[0], pos[1], pos[2]);
        // Descriptions link to each other counting from 0, but the object's entries start at 19,
        // so link 2 becomes 21. The "no link" value must pass unchanged: adding 19 to 0xFFFF would
        // wrap to 18, a real part.
        const auto link = [](std::uint16_t v) { return v == kNoLink ? kNoLink : static_cast<std::uint16_t>(v + kFormParts); };
        entry->set_sibling(link(item.sibling()));
        entry->set_first_child(link(item.first_child()));
        // A pose is 12 bytes per part: three signed halfwords of translation, then three of
        // rotation. For i = 2 the second rotation value lies at 24 + 6 + 2 = 32.
        if (poses && recomp::console_memory_range_valid(*poses + 12 * i, 12)) {
            for (std::uint32_t k = 0; k < 3; k++) {
                entry->set_anim_translation(k, recomp::s32_to_f32(recomp::load_s16(rdram, *poses + 12 * i + 2 * k)));
                entry->set_anim_rotation(k, recomp::s32_to_f32(recomp::load_s16(rdram, *poses + 12 * i + 6 + 2 * k)));
            }
        }
    }
    const auto animated = game::AnimatedPart::element(rdram, game::kAnimatedParts, bounded(b, game::kAnimatedParts.count(), "the animated parts"));
    // The part number is used as stored in the record, and the images start at the record's first
    // frame until the sequencer chooses another.
    if (const auto part = obj::object_entry(rdram, o, animated.part())) {
        part->set_tile_list(animated.frame_data());
        part->set_tile_images(animated.frames());
    }
}

// One step of the animated part's sequence.
void sequencer(std::uint8_t* rdram, const GameObject& o) {
    const PlayerObject w(rdram, o.address());
    const std::uint32_t type = o.type();
    // b picks the list of sequences and r the record with the images. The stage-2 and stage-6
    // forms borrow both from the character inside them.
    std::uint32_t b = (type == kStage2Form || type == kStage6Form) ? character_type(rdram) : (type & 0xFF);
    // Records 0 to 5 are the normal ones and 6 to 11 the far-detail ones, so character 2 seen at
    // far detail uses record 8 with the sequences of list 2.
    std::uint32_t r = b + (w.far_detail() == 1 ? kFarDetailRecord : 0);
    if (type == kApartForm) {
        // This type has a record of its own, number 12, past both groups, and plays the sequences
        // of list 5.
        r = kApartForm;
        b = 5;
    }
    if (b >= game::kSequenceLists.count() || r >= game::kAnimatedParts.count()) {
        obj::report_once("player animation: a type without a sequence",
                         "player animation: type " + std::to_string(type) + " has no sequence; step skipped");
        return;
    }
    const auto list = data_word(rdram, game::kSequenceLists + 4 * b, "a sequence list");
    auto sequence = list ? data_word(rdram, *list + 4 * w.anim_sequence(), "a sequence") : std::nullopt;
    // An entry is 4 bytes and the step is one byte, so 256 entries can be reached. The extra 4
    // bytes cover a switch command at step 255, which also reads the entry after it.
    if (!sequence || !recomp::console_memory_range_valid(*sequence, 256 * 4 + 4)) {
        return;
    }
    std::uint8_t index = w.anim_step();
    if (w.anim_step_countdown() == 0) {
        // The sum wraps at 8 bits on purpose of the reset: func_80076768 sets step 255 with
        // countdown 0, and the next call then starts at entry 0.
        index = static_cast<std::uint8_t>(index + 1);
        const std::int16_t frame = recomp::load_s16(rdram, *sequence + 4u * index);
        const std::uint16_t second = recomp::load_u16(rdram, *sequence + 4u * index + 2);
        if (frame == kLoop) {
            // The second halfword of a loop command is the step to go back to, not a duration.
            index = static_cast<std::uint8_t>(second);
        } else if (frame == kHold) {
            // Returns to the step before the command and reloads its duration, so the last frame
            // stays up and the command is met again each time it runs out.
            index = w.anim_step();
        } else if (frame == kSwitch) {
            // A switch takes two entries: the new sequence number is in the command's second
            // halfword, the starting step in the following entry. That step has to be read before
            // sequence is pointed at the new data.
            const std::uint8_t start = static_cast<std::uint8_t>(recomp::load_u16(rdram, *sequence + 4u * index + 4));
            w.set_anim_sequence(static_cast<std::uint8_t>(second));
            sequence = data_word(rdram, *list + 4 * w.anim_sequence(), "a sequence");
            if (!sequence || !recomp::console_memory_range_valid(*sequence, 256 * 4 + 4)) {
                return;
            }
            index = start;
        }
        w.set_anim_step(index);
        // After a command this reads the entry it led to, possibly in the new sequence. That entry
        // is treated as a plain frame, so a command should not lead to another command.
        w.set_anim_step_countdown(recomp::load_s16(rdram, *sequence + 4u * index + 2));
    }
    // The entry's first call is counted too: a duration of 3 goes to 2, 1, 0 over three calls, and
    // the fourth moves on. Durations need to be at least 1, since 0 would become -1 and miss the
    // zero test.
    w.set_anim_step_countdown(static_cast<std::int16_t>(w.anim_step_countdown() - 1));
    const auto record = game::AnimatedPart::element(rdram, game::kAnimatedParts, r);
    // The forms show the face of the borrowed record on their own first part, 18 or 8, instead of
    // on the part the record names.
    const std::uint32_t part = (type == kStage2Form ? 18u : type == kStage6Form ? 8u : record.part()) & 0xFF;
    if (const auto entry = obj::object_entry(rdram, o, part)) {
        const std::int16_t frame = recomp::load_s16(rdram, *sequence + 4u * index);
        entry->set_tile_list(record.frame_data());
        // Image entries are 8 bytes each, so frame 3 points 24 bytes past the record's first. This
        // is refreshed on every call, even when the step has not changed, so a change of far
        // detail shows at once.
        entry->set_tile_images(record.frames() + static_cast<std::uint32_t>(8 * std::int32_t{frame}));
    }
}

}  // namespace character_forms
}  // namespace

namespace cf = character_forms;

// Re-creates the current character's object at a stage's start in the form the stage needs,
// carrying over its hit points, place, mode, medium and flight time (not on stage 10).
void func_80076768(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x60);
    const game::PlayerPlayState play = cf::play(rdram);
    // The mask keeps the index within the four character records.
    const std::uint32_t c = play.current_character() & 3u;
    const game::CharacterRecord record = pl::record(rdram, c);
    const std::int32_t s = record.object_slot();
    const auto old = obj::slot_object(rdram, s, "func_80076768");
    if (!old) {
        return;
    }
    const PlayerObject ow(rdram, old->address());
    // Has to come before free_object: everything the new object inherits is read from the old one
    // here.
    const cf::Carried carried{old->hit_points(),
                              {old->pos(0), old->pos(1), old->pos(2)},
                              {old->rotation(0), old->rotation(1), old->rotation(2)},
                              old->anim_id(), ow.medium(), ow.flight_time(), old->player_mode()};
    game::free_object(rdram, ctx, static_cast<std::uint32_t>(s));
    // Cleared on every re-creation and set again only in the stage-11 case, so the flag cannot
    // linger into another stage.
    game::kStage11Flag.store(rdram, 0);
    // b stays the character's own type, while type may turn into a form's. Sounds, parameters and
    // the texture word below mostly go by b.
    const std::uint32_t b = play.character_type(), stage = play.stage();
    std::uint32_t type = b;
    std::int32_t created = -1;
    switch (stage) {
    case cf::kStage2: type = cf::kStage2Form; break;
    case cf::kStage10: type = cf::kStage10Form; break;
    case cf::kStage6: type = cf::kStage6Form; break;
    default: break;
    }
    if (stage == cf::kStage10) {
        // The stage-10 form starts unrotated, and the stage-6 form keeps only rotation[1]; other
        // stages keep all three angles.
        created = cf::create(rdram, ctx, type, carried, 0.0f, 0.0f, 0.0f);
    } else if (stage == cf::kStage6) {
        created = cf::create(rdram, ctx, type, carried, 0.0f, carried.rotation[1], 0.0f);
    } else {
        created = cf::create(rdram, ctx, type, carried, carried.rotation[0], carried.rotation[1], carried.rotation[2]);
    }
    const auto o = obj::slot_object(rdram, created, "func_80076768");
    if (!o) {
        obj::report_once("player forms: the current character could not be re-created");
        return;
    }
    switch (stage) {
    case cf::kStage2:
        // The form plays animations from the bank of the character wearing it, hence b and not
        // type.
        o->set_anim_bank(pl::params(rdram, b).anim_bank());
        game::set_behaviour(rdram, ctx, static_cast<std::uint32_t>(created), game::address_of::func_8002D3FC);
        pl::play_type_sound(rdram, ctx, game::kFormSounds, b, 0);
        o->set_texture_override(cf::type_word(rdram, b));
        break;
    case cf::kStage10:
        // Fills the form's parts through the new slot, so it can only run once the object exists.
        recomp::call<void>(rdram, ctx, func_8007645C, static_cast<std::uint32_t>(created));
        pl::play_type_sound(rdram, ctx, game::kFormSounds, cf::kStage10Form, 0);
        o->set_texture_override(cf::type_word(rdram, b));
        PlayerObject(rdram, o->address()).set_character(static_cast<std::int16_t>(c));
        // Returning here skips the whole restore below: hit points, mode, medium and flight time
        // stay as creation left them. The position was already passed to create.
        return;  // the stage-10 form starts afresh
    case cf::kStage6:
        o->set_anim_bank(pl::params(rdram, b).anim_bank());
        game::set_behaviour(rdram, ctx, static_cast<std::uint32_t>(created), game::address_of::func_8002D518);
        o->set_texture_override(cf::type_word(rdram, b));
        break;
    default:
        if (stage == cf::kStage11) {
            // Must be set before func_80076B64 runs below, since that reads the flag to decide
            // whether the spinning part is shown.
            game::kStage11Flag.store(rdram, 1);
        }
        o->set_anim_bank(pl::params(rdram, type).anim_bank());
        o->set_texture_override(cf::type_word(rdram, type));
        // A one-time request: it silences this re-creation's sound and is used up by doing so.
        if (play.quiet_form() == 1) {
            play.set_quiet_form(0);
        } else {
            pl::play_type_sound(rdram, ctx, game::kFormSounds, type, 1);
        }
        break;
    }
    // From here on the object is reached through the record's slot s rather than created, so the
    // restore relies on the new object having taken that slot.
    const auto target = obj::slot_object(rdram, s, "func_80076768");
    if (!target) {
        return;
    }
    const PlayerObject w(rdram, target->address());
    recomp::call<void>(rdram, ctx, func_80076B64, static_cast<std::uint32_t>(s));
    // Step 255 with countdown 0 makes the sequencer call below advance to entry 0 of sequence 0,
    // so the animated part has its first image right away.
    w.set_anim_step(255);
    w.set_anim_step_countdown(0);
    w.set_anim_sequence(0);
    recomp::call<void>(rdram, ctx, func_80077164, target->address(), static_cast<std::uint32_t>(s));
    target->set_anim_mode(cf::kAnimModeRecreated);
    // The carried hit points pass through the cheat filter, like the fall damage in the collision
    // step, and what the filter returns is stored.
    target->set_hit_points(zentorik::cheats::filter_health_store(rdram, target->hit_points_address(), carried.hit_points));
    // Starting off the ground makes the next collision step take its airborne path and find the
    // floor afresh.
    w.set_grounded(0);
    w.set_character(static_cast<std::int16_t>(c));
    target->set_player_mode(carried.mode);
    w.set_flight_time(carried.flight_time);
    target->set_anim_id(carried.anim_id);
    w.set_medium(carried.medium);
    // The carried animation starts from its beginning: its number is kept, but not how far it had
    // run.
    target->set_anim_countdown(0);
    target->set_anim_frame(0);
    pl::collision_record(rdram, c).set_value(0.0f);
}

// Builds the stage-10 form's model parts of the object of slot a0.
void func_8007645C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot_word] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x58);
    if (const auto o = obj::slot_object(rdram, obj::slot_argument(slot_word), "func_8007645C")) {
        cf::stage10_parts(rdram, ctx, *o);
    }
}

// Sets the part frames of the character of slot a0 by its type and the progress flags (while the
// in-play part state is on).
void func_80076B64(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot_word] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    const std::int32_t slot = obj::slot_argument(slot_word);
    // With the switch off nothing is written, so the parts keep whatever frames they had.
    if (cf::play(rdram).parts_shown() == 0) {
        return;
    }
    if (const auto o = obj::slot_object(rdram, slot, "func_80076B64")) {
        cf::part_state(rdram, ctx, static_cast<std::uint32_t>(slot), *o);
    }
}

// One step of the animation sequencer of character a0 (slot a1): the sequence's next entry when
// the current one has run its frames, and the animated part's frame.
void func_80077164(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address, slot_word] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    (void)slot_word;
    recomp::Frame frame(ctx, 0x10);
    // Only the address is used to find the object; the slot argument has no effect.
    if (const auto o = obj::object_at(rdram, address, "func_80077164")) {
        cf::sequencer(rdram, *o);
    }
}

// One frame of character a0's flight time on stage 11: counted down while it flies, turning the
// spinning part faster near the end and making it fall when the time is out; refilled standing.
void func_800762B0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const auto p = pl::player_at(rdram, address, "func_800762B0");
    // Flight time stands still in the miss and goal modes, and everywhere the stage-11 flag is
    // off.
    if (!p || p->object.player_mode() == cf::kMiss || p->object.player_mode() == cf::kGoal ||
        game::kStage11Flag.load(rdram) == 0) {
        return;
    }
    const GameObject& o = p->object;
    const PlayerObject& w = p->words;
    // A flyer with no time left matches neither this branch nor the refill, so nothing happens
    // until it has left the flying medium and stands on the ground.
    if (w.medium() == cf::kFlying && w.flight_time() != 0) {
        const std::int16_t t = static_cast<std::int16_t>(w.flight_time() - 1);
        w.set_flight_time(t);
        if (t == 0) {
            const float g = pl::gravity(rdram);
            // The same start as walking off an edge in func_8007D434: half a gravity step of
            // speed, then a full step as the gravity value.
            o.set_velocity(1, g / 2.0f);
            w.set_gravity_step(g);
            o.set_anim_countdown(0);
            o.set_player_mode(cf::kJump);
            o.set_anim_id(0);
            // Landing judges the fall by this count, so time spent flying must not add to it.
            w.set_airborne_frames(0);
            // Leaving the flying medium ends the countdown and lets the refill below work once the
            // character is grounded.
            w.set_medium(0);
            o.set_anim_frame(0);
            pl::play_type_sound(rdram, ctx, game::kFallOutSounds, o.type(), 0);
            return;
        }
        // The step is 34 while more than 600 frames remain, then t / 20 in whole numbers: 30 at
        // 600, 15 at 300, and 0 for the last 19 frames.
        const std::int16_t step = t <= cf::kSlowSpinFrames ? static_cast<std::int16_t>(t / cf::kSpinPeriod) : cf::kFastSpin;
        const std::uint32_t type = o.type();
        // Form types have no entry in the spinning-part table, so only the turn count below runs
        // for them.
        if (type < cf::kSpinningTypes) {
            const std::uint32_t part = game::kSpinningPart.load(rdram, type);
            if (const auto entry = obj::object_entry(rdram, o, part)) {
                // Wrapped on every frame so the angle stays within range instead of growing
                // through the flight.
                entry->set_anim_rotation(1, game::wrap_angle(rdram, ctx, entry->anim_rotation(1) + recomp::s32_to_f32(step)));
            }
        }
        w.set_spin_turn(static_cast<std::int16_t>(w.spin_turn() + step));
        // Times the sound to the spin. At 34 a frame the sum reaches 306 on the ninth frame and
        // the sound plays; at a smaller step it comes less often. The count restarts at 0,
        // dropping the excess.
        if (w.spin_turn() > cf::kSpinTurnLimit) {
            w.set_spin_turn(0);
            game::play_sound(rdram, ctx, static_cast<std::uint32_t>(std::int32_t{game::kSpinSound.load(rdram)}), 1);
        }
    } else if (w.medium() != cf::kFlying && w.grounded() == 1) {
        // Standing refills the whole time at once, however little had been used.
        w.set_flight_time(cf::kFlightFrames);
    }
}
