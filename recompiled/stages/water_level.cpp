// The water-level controller: keeps the area part that matches the current character's height
// against the water (one list below it, another high above; a second pair once the water has
// risen), keeps the flag-carrying type-129 object in one of two places by the level, gates a
// collision element, and runs a summoning sequence once the water is high and the character is
// near: rising puffs and a sound while idle, then an orange light and music 32, and after 160
// frames a type-444 object facing the character under a blue light. Behaviour callback
// (a0 = slot), game thread only.
#include <cstdint>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/stages_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"
#include "stages/set_piece_steps.hpp"

namespace {
namespace water_level {

namespace obj = game::objects;
namespace st = game::stages;
using game::GameObject;
using game::WaterLevelController;

// Area states.
constexpr std::int32_t kSetUp = 0, kLowBelow = 1, kLowAbove = 2, kRisen = 10, kRisenBelow = 11, kRisenAbove = 12;
// Step 1 of the summoning sets 99; the next call frees the active part's group and moves on to
// 100, where no height test runs any more.
constexpr std::int32_t kLeaveParts = 99, kPartsDone = 100;

constexpr float kRiseLevel = -91.0f, kHighAbove = 300.0f;
// The two levels are tested apart from each other: a level of 105 already allows the summoning,
// while the second flag carrier waits until the water reaches 109.
constexpr float kSecondCarrierLevel = 109.0f, kSummonLevel = 100.0f;
constexpr std::uint16_t kCarrierFlag = 54;
constexpr std::uint32_t kRom = 0x3A0350, kBytes = 0x12FA0;
constexpr std::int32_t kRisenFrames = 60;
constexpr float kPuffSpread = 60.0f, kPuffHeight = 60.0f;
constexpr std::uint32_t kIdleSound = 14, kSummonedSound = 11, kSoundChannel = 3, kSummonMusic = 32;
constexpr std::int32_t kSummonFrames = 160, kAfterFrames = 300, kOrangeOffAt = 44;
constexpr std::uint32_t kOrangeLight = 1, kBlueLight = 2;
constexpr std::uint16_t kListEnd = 0xFFFF;

float water(std::uint8_t* rdram) { return game::kWaterLevel.load(rdram); }

// Numbers other than 1 to 3 get the fourth list, so callers must pass 1 to 4.
std::uint32_t part_list(std::uint16_t part) {
    switch (part) {
        case 1: return game::kWaterPartList1;
        case 2: return game::kWaterPartList2;
        case 3: return game::kWaterPartList3;
        default: return game::kWaterPartList4;
    }
}

// The part number is also the group number of the part's objects. The old group is freed before
// the new list is placed, and the number is stored so that the next change frees the right group;
// 0 means there is nothing to free.
void change_part(std::uint8_t* rdram, RegisterContext* ctx, std::uint16_t part) {
    const std::uint16_t active = st::active_part(rdram);
    if (active != 0) {
        st::free_group(rdram, ctx, active);
    }
    recomp::call<void>(rdram, ctx, func_80023468, part_list(part));
    game::kActivePartNumber.store(rdram, part);
}

// The flag carrier (type 129) whose slot the stage keeps in one halfword.
void place_carrier(std::uint8_t* rdram, RegisterContext* ctx, game::Point at) {
    const std::int32_t carrier = game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kCarrier, {at, 90.0f});
    game::kFlagCarrierSlot.store(rdram, recomp::low_half(static_cast<std::uint32_t>(carrier)));
    if (const auto o = obj::slot_object(rdram, carrier, "func_800678A0")) {
        o->set_placement_word(kCarrierFlag);
    }
}

// The signed load undoes the narrowing done when the slot was stored: a halfword of 0xFFFF comes
// back as -1 and not as 65535.
std::int32_t carrier_slot(std::uint8_t* rdram) { return recomp::load_s16(rdram, game::kFlagCarrierSlot); }

void set_up(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self) {
    const WaterLevelController w(rdram, self.address());
    // With 0 here, the first part change places its list without freeing a group.
    game::kActivePartNumber.store(rdram, 0);
    st::spawn_with_word(rdram, ctx, game::kinds::kSceneActors, game::types::kFollower, {-902.0f, -299.0f, -1320.0f}, 45.0f, 2);
    st::spawn_with_word(rdram, ctx, game::kinds::kSceneActors, game::types::kFollower, {-932.0f, -298.0f, game::kWaterGateZ.load(rdram)}, 90.0f, 5);
    place_carrier(rdram, ctx, {-1346.0f, -39.0f, -980.0f});
    st::load_data_block(rdram, ctx, kRom, kBytes);
    // The callback tests the distance before it runs this set-up, so the step may already have
    // become 1 in this same call. The reset wins, and the next call tests the distance again.
    w.set_summoning_step(0);
    w.set_summoned(-1);
}

// Each state names the side the next change waits for. From state 1 the character must drop below
// the water, from state 2 climb to at least 300 above it. With the level at -200, part 1 comes in
// below -200 and part 2 from 100 up; heights between change nothing, so bobbing at the surface
// doesn't reload parts.
void follow_height(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self, float cy) {
    const WaterLevelController w(rdram, self.address());
    const float level = water(rdram);
    switch (self.state()) {
        case kSetUp:
            set_up(rdram, ctx, self);
            self.set_state(kLowBelow);
            break;
        case kLowBelow:
        case kLowAbove:
            // The rise is tested before the height, so no low part is changed in the call that
            // notices it. A level of exactly -91 is not yet a rise, and no later state leads back
            // to the low pair if the water falls again.
            if (level > kRiseLevel) {
                w.set_idle_frames(kRisenFrames);
                self.set_state(kRisen);
            } else if (self.state() == kLowBelow && level > cy) {
                change_part(rdram, ctx, 1);
                self.set_state(kLowAbove);
            } else if (self.state() == kLowAbove && cy >= level + kHighAbove) {
                change_part(rdram, ctx, 2);
                self.set_state(kLowBelow);
            }
            break;
        case kRisen:
            // The halfword may still hold a number after the carrier itself is gone, so the object
            // is looked up as well before it is freed.
            if (game::kFlagCarrierSlot.load(rdram) != st::kNoSlotHalf &&
                game::objects::slot_object(rdram, carrier_slot(rdram), "func_800678A0")) {
                game::free_object(rdram, ctx, carrier_slot(rdram));
            }
            // The empty mark is what lets the callback place the second carrier later; with an old
            // slot number left here it would never be placed.
            game::kFlagCarrierSlot.store(rdram, st::kNoSlotHalf);
            self.set_state(level <= cy ? kRisenAbove : kRisenBelow);
            break;
        case kRisenBelow:
            if (!(level > cy)) {
                break;
            }
            change_part(rdram, ctx, 3);
            self.set_state(kRisenAbove);
            // The next test can't succeed in this same call: the character was just found below
            // the water, so it can't be 300 above it.
            [[fallthrough]];
        case kRisenAbove:
            if (cy >= level + kHighAbove) {
                change_part(rdram, ctx, 4);
                self.set_state(kRisenBelow);
            }
            break;
        case kLeaveParts:
            if (st::active_part(rdram) != 0) {
                st::free_group(rdram, ctx, st::active_part(rdram));
            }
            self.set_state(kPartsDone);
            break;
        default: break;  // 3 to 9, 13 to 98 and 100 on: nothing
    }
}

void puff(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self) {
    recomp::call<void>(rdram, ctx, func_80068264, self.address(), kPuffSpread, kPuffHeight);
}

// The light is set 10 units below the controller's own height.
void set_light(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t n, std::uint32_t kind, const GameObject& self,
               float red, float green, float blue) {
    recomp::call<void>(rdram, ctx, func_80022528, n, kind, self.pos(0), self.pos(1) - 10.0f, self.pos(2), red, green, blue);
}

// The stage records the rising water clears: one for each entry of the list before its end mark.
void clear_records(std::uint8_t* rdram) {
    // Entry i of the list goes with record i, and the entry's value matters only as the end mark.
    // Three entries followed by 0xFFFF clear records 0, 1 and 2. Both addresses are checked before
    // anything is read or written through them.
    for (std::uint32_t i = 0;; i++) {
        const std::uint32_t entry = game::kRisingWaterMarks + 2 * i;
        const std::uint32_t record = game::kRisingWaterRecords + game::RisingWaterRecord::kSize * i;
        if (!recomp::console_memory_range_valid(entry, 2) ||
            !recomp::console_memory_range_valid(record, game::RisingWaterRecord::kSize)) {
            obj::report_once("func_800678A0: the rising water's list has no end inside the game's memory; it stops there");
            return;
        }
        if (recomp::load_u16(rdram, entry) == kListEnd) {
            return;
        }
        game::RisingWaterRecord(rdram, record).set_mark(0);
    }
}

// Steps 0 to 4 run forwards only. The distance and the step's start come from the callback, which
// can move step 0 to 1 just before this call.
void summon(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self, std::int32_t slot, float d, float cy) {
    const WaterLevelController w(rdram, self.address());
    switch (w.summoning_step()) {
        case 0: {
            std::int32_t frames = w.idle_frames() + 1;
            // The wrap keeps the sound's rhythm: 65536 is a multiple of 16, and so is the 0 that
            // replaces it.
            if (frames > 0xFFFF) {
                frames = 0;
            }
            w.set_idle_frames(frames);
            puff(rdram, ctx, self);
            if (d < 1200.0f && water(rdram) > kSummonLevel && cy > game::kWaterIdleSoundHeight.load(rdram) &&
                frames % 16 == 0) {
                game::play_sound_following(rdram, ctx, kIdleSound, kSoundChannel, slot);
            }
            break;
        }
        case 1:
            // The state is set before the character is known to have stopped, so area changes end
            // at once even if stopping takes several calls. Until it succeeds the step stays 1,
            // and neither the music nor the timer starts.
            self.set_state(kLeaveParts);
            if (game::stop_character(rdram, ctx)) {
                puff(rdram, ctx, self);
                game::play_music(rdram, ctx, kSummonMusic, 0);
                w.set_summoning_timer(kSummonFrames);
                set_light(rdram, ctx, kOrangeLight, 3, self, 255.0f, 160.0f, 50.0f);
                st::light(rdram, 0).set_target_brightness(64.0f);
                st::light(rdram, kOrangeLight).set_target_brightness(255.0f);
                // The orange light starts dark and has 255 to cover in steps of 3, which makes 85
                // steps.
                st::light(rdram, kOrangeLight).set_brightness(0.0f);
                st::light(rdram, kOrangeLight).set_fade_step(3.0f);
                st::light(rdram, 8).set_target_brightness(64.0f);
                w.set_summoning_step(2);
            }
            break;
        case 2: {
            puff(rdram, ctx, self);
            w.set_summoning_timer(w.summoning_timer() - 1);
            // The timer starts at 160 and is lowered before the test, so the object is first tried
            // on the 160th call of this step.
            if (w.summoning_timer() >= 1) {
                break;
            }
            w.set_summoned(st::spawn_facing_character(rdram, ctx, game::kinds::kActors, game::types::kWaterSummoned, {self.pos(0), self.pos(1), self.pos(2)}, 0.0f,
                                                      "func_800678A0"));
            if (!obj::is_slot(w.summoned())) {
                break;  // retried every frame
            }
            // Everything from here on waits for a valid slot. A failed spawn therefore leaves the
            // orange light, the records and the step as they were.
            w.set_summoning_timer(kAfterFrames);
            set_light(rdram, ctx, kBlueLight, 2, self, 50.0f, 160.0f, 255.0f);
            st::light(rdram, kOrangeLight).set_fade_step(2.0f);
            st::light(rdram, kBlueLight).set_fade_step(2.0f);
            st::light(rdram, kOrangeLight).set_target_brightness(0.0f);
            st::light(rdram, kBlueLight).set_brightness(0.0f);
            st::light(rdram, kBlueLight).set_target_brightness(255.0f);
            clear_records(rdram);
            w.set_summoning_step(3);
            break;
        }
        case 3:
            w.set_summoning_timer(w.summoning_timer() - 1);
            // The count goes from 300 to 44 in 256 calls. The test is for equality, so the timer
            // must go down by exactly 1 a call for the light to be switched off.
            if (w.summoning_timer() == kOrangeOffAt) {
                recomp::call<void>(rdram, ctx, func_8002263C, kOrangeLight);
            }
            // Bit 2 gives four calls with the sound and four without: 299 to 296 are silent, 295
            // to 292 play. From 19 down to 0 it plays on every call.
            if (w.summoning_timer() < 20 || (w.summoning_timer() & 0x4) != 0) {
                game::play_sound_following(rdram, ctx, kSummonedSound, kSoundChannel, slot);
            }
            puff(rdram, ctx, self);
            if (w.summoning_timer() < 1) {
                w.set_summoning_step(4);
            }
            break;
        default: break;  // 4: done; the game tests the step's range before its jump
    }
}

}  // namespace water_level
}  // namespace

// The water-level controller.
void func_800678A0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace water_level;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x58);
    const std::int32_t slot = obj::slot_argument(a0);
    const auto self = obj::slot_object(rdram, slot, __func__);
    const auto c = st::character(rdram, __func__);
    // Without the character even the set-up is put off, since all that follows needs its height.
    if (!self || !c) {
        return;
    }
    const WaterLevelController w(rdram, self->address());
    const float d = st::character_distance(rdram, ctx, slot);
    // Only step 0 may be moved on; without that test a character staying near would restart a
    // running sequence. The summoning below sees step 1 within this same call.
    if (d < 300.0f && water(rdram) > kSummonLevel && w.summoning_step() == 0) {
        w.set_summoning_step(1);
    }
    follow_height(rdram, ctx, *self, c->pos(1));
    // The number is read after the height test, so a part changed in this call is gated at once.
    // Parts 2 and 4 are the ones loaded when the character is high above the water.
    const std::uint16_t part = st::active_part(rdram);
    if (part == 2 || part == 4) {
        st::area_gate(rdram, part, 104, 36);
    }
    // Storing the new slot number ends this condition, so the carrier is not placed again on every
    // call.
    if (water(rdram) >= kSecondCarrierLevel && game::kFlagCarrierSlot.load(rdram) == st::kNoSlotHalf) {
        place_carrier(rdram, ctx, {-1412.0f, 151.0f, -1000.0f});
    }
    summon(rdram, ctx, *self, slot, d, c->pos(1));
}
