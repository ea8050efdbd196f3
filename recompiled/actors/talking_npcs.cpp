// The talking NPCs: characters that talk to the current character when it comes near, keep it at
// the talk distance while they wait and talk, fire a sound chain on a page of their talk, and turn
// into the fade-out exit once the talk's condition is met and the character comes close again.
// Two more members are exits without a talk. Behaviour callbacks (a0 = slot), game thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "actors/reacting_actors.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/character_input.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;

namespace {
namespace talking_npcs {

// States of the talk (the rest do nothing but the push).
constexpr std::int32_t kStart = 0, kWaitingToLeave = 1, kWaiting = 10, kTalking = 11, kHeld = 12, kPreparing = 13,
                       kPaused = 14, kEventSounding = 20, kEventFinishing = 21;

constexpr std::uint32_t kAllDone = 4;  // the query's result: met before, condition met and talked about
constexpr std::uint32_t kMessageEntry = 0, kMessageOptions = 1;
constexpr std::uint32_t kLockedAction = 15;
constexpr std::uint16_t kAreaOfTheWordMember = 41;

// The page event's sound chain: the first sound (channel 0) and its countdown, the second sound's
// channel.
constexpr std::uint32_t kEventSound = 121, kEventChannel = 0, kChainChannel = 4;
constexpr std::uint16_t kEventCountdown = 76;

// The first member's periodic sound on its long pages.
constexpr std::uint32_t kPeriodicSound = 195, kPeriodicChannel = 4;
constexpr std::uint16_t kPeriodicFrames = 80;
constexpr std::uint16_t kPeriodicPageFirst = 9, kPeriodicPageLater = 7;

// The shrinking member: the slots it searches from and the shrink's frames.
constexpr std::uint32_t kShrinkSearchFrom = 40;
constexpr std::uint16_t kShrinkFrames = 100;
// The bits both stage talk masks have once the shrink is done, the gate is open, or the ninth
// member's talk was held.
constexpr std::uint16_t kShrunkBit = 0x0004, kGateOpenBit = 0x0200, kNinthHeldBit = 0x0100;
// The pages of the shrink and of the gate (results 0 and 2).
constexpr std::uint16_t kActionPageFirst = 5, kActionPageLater = 3;

// The gate member: the area element its talk opens, the frames it pauses then, and what it sets
// on the stage's gate.
constexpr std::uint32_t kGateArea = 34;
constexpr std::uint16_t kGatePause = 450;
constexpr float kOpenGateDistance = 300.0f;

// The progress bit the sixth member's exit sets (low word).
constexpr std::uint32_t kSixthExitProgress = 0x00100000;

// The greeting NPC, the farewell NPC and the two exits without a talk.
constexpr std::uint32_t kGreetingMessage = 24, kGreetingExitProgress = 0x00080000;
constexpr float kGreetingNear = 350.0f, kGreetingFar = 370.0f;
constexpr std::int32_t kGreetingDestination = 1;
constexpr std::uint32_t kFarewellTalk = 15, kFarewellMessage = 80;
constexpr std::uint16_t kFarewellMet = 0x0010;
constexpr float kFarewellNear = 230.0f, kFarewellExit = 180.0f;
constexpr std::int32_t kFarewellDestination = 13;
constexpr float kNearExit = 410.0f;
constexpr std::int32_t kNearExitDestination = 5;
constexpr std::uint16_t kAreaExitArea = 12;
constexpr std::int32_t kAreaExitDestination = 9;

// How a member tells that the character is near: by distance, by distances in the game's data, or
// by the area word.
enum class Trigger { kDistance, kDataDistances, kAreaWord };
// What a member does besides its talk.
enum class Extra { kNone, kShrink, kGate, kDoneOnceHeld };

// The addresses of a member's talk block words.
struct Block {
    std::uint32_t result, page, counter, event;
};
constexpr Block talk_block(std::uint32_t at) {
    return {at + game::TalkBlock::kResult, at + game::TalkBlock::kPage, at + game::TalkBlock::kCounter,
            at + game::TalkBlock::kEvent};
}
constexpr Block shrink_block(std::uint32_t at) {
    return {at + game::ShrinkTalkBlock::kResult, at + game::ShrinkTalkBlock::kPage, at + game::ShrinkTalkBlock::kCounter,
            at + game::ShrinkTalkBlock::kEvent};
}

struct Member {
    std::uint32_t talk = 0;       // the talk index of the query
    Trigger trigger = Trigger::kDistance;
    float enter = 0.0f, leave = 0.0f, exit = 0.0f;  // talk, leave and exit distances (Trigger::kDistance)
    std::int32_t destination = 0;  // the exit's destination
    float push = 0.0f;            // the push-out radius; 0 for none
    std::uint32_t message_base = 0;  // message base + talk result
    Block block{};
    std::uint16_t event_page_first = 0, event_page_later = 0;  // the page event's page on results 0 and 2
    std::uint32_t chain_sound = 0;  // the second sound and its countdown
    std::uint16_t chain_countdown = 0;
    bool periodic = false;        // the periodic sound, and the counter reset on entering the talk
    bool stays_close = false;     // pushes in state 1, keeps the event flag, suspends the character at the exit
    std::uint32_t exit_progress = 0;  // a low progress bit the exit sets
    Extra extra = Extra::kNone;
};

// One frame of a member: its slot and object, the character and the member's data.
class Talk {
public:
    Talk(std::uint8_t* rdram, RegisterContext* ctx, const Member& m, std::int32_t slot, const GameObject& o,
         const game::actors::CharacterTarget& character, const char* function)
        : rdram_(rdram), ctx_(ctx), m_(m), slot_(slot), o_(o), character_(character), function_(function) {}

    void run() {
        bool pushes = m_.push != 0.0f;
        bool exited = false;
        switch (o_.state()) {
            case kStart:
                start();
                break;
            case kWaiting:
                if (near(enter())) {
                    const auto r = recomp::call<std::uint32_t>(rdram_, ctx_, func_8007E8E0, m_.talk);
                    set(m_.block.result, r);
                    if (r == kAllDone) {
                        o_.set_state(kWaitingToLeave);
                    } else {
                        if (m_.periodic) {
                            set(m_.block.counter, 0);
                        }
                        o_.set_state(kTalking);
                    }
                }
                break;
            case kTalking:
                talk();
                break;
            case kHeld:
                if (far(leave())) {
                    o_.set_state(kWaiting);
                }
                break;
            case kPreparing:
                if (m_.extra == Extra::kShrink || m_.extra == Extra::kGate) {
                    prepare();
                    pushes = false;
                }
                break;
            case kPaused:
                if (m_.extra == Extra::kShrink || m_.extra == Extra::kGate) {
                    pause();
                }
                break;
            case kEventSounding:
                step_message();
                if (!count_down()) {
                    game::play_sound(rdram_, ctx_, m_.chain_sound, kChainChannel);
                    set(m_.block.counter, m_.chain_countdown);
                    o_.set_state(kEventFinishing);
                }
                break;
            case kEventFinishing:
                step_message();
                if (!count_down()) {
                    set_input_lock(0);
                    o_.set_state(kTalking);
                }
                break;
            case kWaitingToLeave:
                if (m_.extra == Extra::kDoneOnceHeld) {
                    pushes = false;
                    break;
                }
                if (near(m_.exit)) {
                    leave_area();
                    exited = true;
                }
                break;
            default:
                break;
        }
        if (!m_.stays_close && (exited || o_.state() == kWaitingToLeave)) {
            pushes = false;
        }
        if (pushes) {
            recomp::call<void>(rdram_, ctx_, func_80039FDC, slot_, m_.push);
        }
    }

private:
    std::uint16_t get(std::uint32_t at) const { return recomp::load_u16(rdram_, at); }
    void set(std::uint32_t at, std::uint32_t v) const { recomp::store_u16(rdram_, at, recomp::low_half(v)); }

    // Decrements the counter while it is not 0; false when it was 0.
    bool count_down() const {
        const std::uint16_t c = get(m_.block.counter);
        if (c == 0) {
            return false;
        }
        set(m_.block.counter, c - 1u);
        return true;
    }

    float enter() const {
        return m_.trigger == Trigger::kDataDistances ? game::kFarTalkDistances.load(rdram_, 0) : m_.enter;
    }
    float leave() const {
        return m_.trigger == Trigger::kDataDistances ? game::kFarTalkDistances.load(rdram_, 1) : m_.leave;
    }
    float distance() const { return game::distance_between(rdram_, ctx_, slot_, character_.slot); }
    std::uint16_t area() const { return game::PlayState(rdram_, game::kPlayState).area(); }
    bool near(float limit) const {
        return m_.trigger == Trigger::kAreaWord ? area() == kAreaOfTheWordMember : distance() < limit;
    }
    bool far(float limit) const {
        return m_.trigger == Trigger::kAreaWord ? area() != kAreaOfTheWordMember : distance() >= limit;
    }


    void step_message() const {
        const std::uint32_t message = m_.message_base + get(m_.block.result);
        const auto page = static_cast<std::uint32_t>(game::conversation_step(rdram_, ctx_, message, kMessageEntry, kMessageOptions));
        set(m_.block.page, page);
    }

    // The lock byte of the current character's last action, set while the member's page event runs.
    void set_input_lock(std::uint8_t locked) const;

    // Whether both of the stage's talk masks have the bit.
    bool stage_masks_have(std::uint16_t bit) const;

    void start() const {
        if (!m_.stays_close) {
            set(m_.block.event, 0);
        }
        std::int32_t next = kWaiting;
        if (m_.extra == Extra::kShrink) {
            recomp::store_u16(rdram_, game::kShrinkTalkBlock + game::ShrinkTalkBlock::kShrinkCountdown, kShrinkFrames);
            if (stage_masks_have(kShrunkBit)) next = kPreparing;
        } else if (m_.extra == Extra::kGate) {
            game::kGateFlag.store(rdram_, 0);
            if (stage_masks_have(kGateOpenBit)) next = kPreparing;
        } else if (m_.extra == Extra::kDoneOnceHeld) {
            if (stage_masks_have(kNinthHeldBit)) next = kWaitingToLeave;
        }
        o_.set_state(next);
    }

    // The page is on show for the result: page_first with result 0, page_later with result 2.
    bool on_page(std::uint16_t page_first, std::uint16_t page_later) const {
        const std::uint16_t r = get(m_.block.result), page = get(m_.block.page);
        return (r == 0 && page == page_first) || (r == 2 && page == page_later);
    }

    void talk() const {
        step_message();
        const std::uint16_t r = get(m_.block.result), page = get(m_.block.page);
        if (page == 0) {
            o_.set_state(r == 0 || r == 2 ? kWaitingToLeave : kHeld);
        }
        if (m_.periodic && (page == 1 || on_page(kPeriodicPageFirst, kPeriodicPageLater))) {
            const std::uint16_t c = get(m_.block.counter);
            if (c == 0) {
                game::play_sound(rdram_, ctx_, kPeriodicSound, kPeriodicChannel);
            }
            set(m_.block.counter, c < kPeriodicFrames ? c + 1u : 0u);
        }
        if (m_.extra == Extra::kShrink && shrink_countdown() != 0 && on_page(kActionPageFirst, kActionPageLater)) {
            set_input_lock(1);
            o_.set_state(kPaused);
        }
        if (m_.extra == Extra::kGate && get(game::kGateFlag) == 0 && on_page(kActionPageFirst, kActionPageLater)) {
            const auto gate = game::AreaState::element(rdram_, game::kAreaStates, kGateArea);
            gate.set_flags(static_cast<std::uint16_t>(gate.flags() & ~game::AreaState::kFlag));
            set(game::kGateFlag, 1);
            set(m_.block.counter, kGatePause);
            o_.set_state(kPaused);
        }
        if (get(m_.block.event) == 0 && on_page(m_.event_page_first, m_.event_page_later)) {
            set(m_.block.event, 1);
            set_input_lock(1);
            game::play_sound(rdram_, ctx_, kEventSound, kEventChannel);
            set(m_.block.counter, kEventCountdown);
            o_.set_state(kEventSounding);
        }
    }

    std::uint32_t shrink_countdown_address() const {
        return game::kShrinkTalkBlock + game::ShrinkTalkBlock::kShrinkCountdown;
    }
    std::uint16_t shrink_countdown() const { return get(shrink_countdown_address()); }

    // The object the shrinking member shrinks, or nothing when no object of its type is in use.
    std::optional<GameObject> shrunk_object() const {
        const auto found = recomp::call<std::int32_t>(rdram_, ctx_, func_80024970, kShrinkSearchFrom, game::types::kShrunkMember);
        return found == -1 ? std::nullopt : obj::slot_object(rdram_, found, function_);
    }

    // State 13: the shrinking member's object already shrunk, or the gate already open.
    void prepare() const {
        if (m_.extra == Extra::kShrink) {
            if (const auto t = shrunk_object()) {
                for (std::uint32_t i = 0; i < 3; i++) t->set_scale(i, 0.0f);
            }
        } else {
            open_stage_gate();
        }
        o_.set_state(kWaiting);
    }

    void open_stage_gate() const;

    // State 14: the shrink (the talk goes on) or the gate's pause (the talk waits).
    void pause() const {
        if (m_.extra == Extra::kGate) {
            if (!count_down()) {
                o_.set_state(kTalking);
            }
            return;
        }
        step_message();
        const auto t = shrunk_object();
        const std::uint16_t left = shrink_countdown();
        if (left != 0) {
            if (t) {
                const double step = game::kShrinkStep.load(rdram_);
                for (std::uint32_t i = 0; i < 3; i++) t->set_scale(i, game::plus(t->scale(i), -step));
            }
            set(shrink_countdown_address(), left - 1u);
        } else {
            set_input_lock(0);
            o_.set_state(kTalking);
        }
    }

    void leave_area() const {
        game::ExitWords(rdram_, o_.address()).set_destination(m_.destination);
        if (m_.exit_progress != 0) {
            const game::PlayState play(rdram_, game::kPlayState);
            play.set_progress_low(play.progress_low() | m_.exit_progress);
        }
        game::set_behaviour(rdram_, ctx_, slot_, game::address_of::func_80039E90);
        if (m_.stays_close) {
            character_.object.set_flags(character_.object.flags() | obj::kSuspended);
        }
    }

    std::uint8_t* rdram_;
    RegisterContext* ctx_;
    const Member& m_;
    std::int32_t slot_;
    GameObject o_;
    game::actors::CharacterTarget character_;
    const char* function_;
};

void input_lock(std::uint8_t* rdram, std::uint8_t locked) {
    const std::uint32_t character = game::PlayState(rdram, game::kPlayState).current_character() & 3;
    if (const auto input = game::character_input(rdram, character)) {
        input->set_lock(kLockedAction, locked);
    }
}

void Talk::set_input_lock(std::uint8_t locked) const { input_lock(rdram_, locked); }

// The stage's condition-talk mask, and its met mask two stages further on.
constexpr std::uint32_t kMetMaskStages = 2;
std::uint32_t held_mask_address(std::uint8_t* rdram) {
    return game::kStageProgressBits + 2 * std::uint32_t{game::PlayState(rdram, game::kPlayState).stage()};
}
std::uint16_t met_mask(std::uint8_t* rdram) { return recomp::load_u16(rdram, held_mask_address(rdram) + 2 * kMetMaskStages); }

bool Talk::stage_masks_have(std::uint16_t bit) const {
    return (met_mask(rdram_) & bit) != 0 && (recomp::load_u16(rdram_, held_mask_address(rdram_)) & bit) != 0;
}

void Talk::open_stage_gate() const {
    const std::uint32_t stage = game::PlayState(rdram_, game::kPlayState).stage();
    const std::uint32_t record =
        stage < game::kStageAreaTables.count() ? game::kStageAreaTables.load(rdram_, stage) : 0;
    if (!recomp::console_memory_range_valid(record, game::StageGate::kSize)) {
        obj::report_once(std::string(function_) + ": a stage without a stage record",
                         std::string(function_) + ": stage " + std::to_string(stage) + " has no stage record; its gate stays");
        return;
    }
    const game::StageGate gate(rdram_, record);
    gate.set_flags(static_cast<std::uint16_t>(gate.flags() | game::StageGate::kOpen));
    gate.set_distance(kOpenGateDistance);
}

void run(std::uint8_t* rdram, RegisterContext* ctx, const Member& m, const char* function) {
    obj::run_behaviour(rdram, ctx, 0x28, function, [&](std::int32_t slot, const GameObject& o) {
        if (const auto character = game::actors::character_target(rdram, function)) {
            Talk(rdram, ctx, m, slot, o, *character, function).run();
        }
    });
}

// The members of the family by their talk index.
constexpr Member kMember2{.talk = 2, .enter = 430.0f, .leave = 450.0f, .exit = 450.0f, .destination = 2, .push = 430.0f,
                          .message_base = 28, .block = talk_block(game::kTalkBlock2), .event_page_first = 5,
                          .event_page_later = 3, .chain_sound = 141, .chain_countdown = 236, .periodic = true};
constexpr Member kMember3{.talk = 3, .enter = 130.0f, .leave = 150.0f, .exit = 150.0f, .destination = 3, .push = 130.0f,
                          .message_base = 32, .block = shrink_block(game::kShrinkTalkBlock), .event_page_first = 4,
                          .event_page_later = 2, .chain_sound = 146, .chain_countdown = 127, .extra = Extra::kShrink};
constexpr Member kMember4{.talk = 4, .enter = 350.0f, .leave = 370.0f, .exit = 370.0f, .destination = 4, .push = 350.0f,
                          .message_base = 36, .block = talk_block(game::kTalkBlock4), .event_page_first = 4,
                          .event_page_later = 2, .chain_sound = 150, .chain_countdown = 156};
constexpr Member kMember6{.talk = 6, .enter = 310.0f, .leave = 330.0f, .exit = 330.0f, .destination = 6, .push = 310.0f,
                          .message_base = 44, .block = talk_block(game::kTalkBlock6), .event_page_first = 7,
                          .event_page_later = 3, .chain_sound = 148, .chain_countdown = 153,
                          .exit_progress = kSixthExitProgress};
constexpr Member kMember7{.talk = 7, .trigger = Trigger::kAreaWord, .destination = 7, .message_base = 48,
                          .block = talk_block(game::kTalkBlock7), .event_page_first = 4, .event_page_later = 2,
                          .chain_sound = 145, .chain_countdown = 159};
constexpr Member kMember8{.talk = 8, .enter = 300.0f, .leave = 320.0f, .exit = 320.0f, .destination = 8, .push = 300.0f,
                          .message_base = 52, .block = talk_block(game::kTalkBlock8), .event_page_first = 5,
                          .event_page_later = 2, .chain_sound = 151, .chain_countdown = 125};
constexpr Member kMember9{.talk = 9, .trigger = Trigger::kDataDistances, .push = 1150.0f, .message_base = 56,
                          .block = talk_block(game::kTalkBlock9), .event_page_first = 4, .event_page_later = 2,
                          .chain_sound = 126, .chain_countdown = 118, .extra = Extra::kDoneOnceHeld};
constexpr Member kMember10{.talk = 10, .enter = 130.0f, .leave = 150.0f, .exit = 150.0f, .destination = 14, .push = 130.0f,
                           .message_base = 60, .block = talk_block(game::kTalkBlock10), .event_page_first = 4,
                           .event_page_later = 2, .chain_sound = 133, .chain_countdown = 126, .extra = Extra::kGate};
constexpr Member kMember12{.talk = 12, .enter = 140.0f, .leave = 160.0f, .exit = 160.0f, .destination = 10, .push = 140.0f,
                           .message_base = 68, .block = talk_block(game::kTalkBlock12), .event_page_first = 11,
                           .event_page_later = 10, .chain_sound = 142, .chain_countdown = 180, .stays_close = true};
constexpr Member kMember13{.talk = 13, .enter = 280.0f, .leave = 300.0f, .exit = 300.0f, .destination = 11, .push = 280.0f,
                           .message_base = 72, .block = talk_block(game::kTalkBlock13), .event_page_first = 7,
                           .event_page_later = 2, .chain_sound = 149, .chain_countdown = 101, .stays_close = true};
constexpr Member kMember14{.talk = 14, .enter = 410.0f, .leave = 430.0f, .exit = 430.0f, .destination = 12, .push = 410.0f,
                           .message_base = 76, .block = talk_block(game::kTalkBlock14), .event_page_first = 11,
                           .event_page_later = 2, .chain_sound = 135, .chain_countdown = 151, .stays_close = true};

// Runs body(slot, object, distance to the current character) in the callback's frame; nothing
// without a character (reported once).
template <typename Body>
void with_distance(std::uint8_t* rdram, RegisterContext* ctx, const char* function, Body&& body) {
    obj::run_behaviour(rdram, ctx, 0x20, function, [&](std::int32_t slot, const GameObject& o) {
        if (const auto character = game::actors::character_target(rdram, function)) {
            body(slot, o, game::distance_between(rdram, ctx, slot, character->slot));
        }
    });
}

void install_exit(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, std::int32_t destination) {
    game::ExitWords(rdram, o.address()).set_destination(destination);
    game::set_behaviour(rdram, ctx, slot, game::address_of::func_80039E90);
}

void suspend_character(std::uint8_t* rdram, const char* function) {
    if (const auto character = game::actors::character_target(rdram, function)) {
        character->object.set_flags(character->object.flags() | obj::kSuspended);
    }
}

}  // namespace talking_npcs
}  // namespace

// The first talking NPC (talk 2): the periodic sound on its long pages.
void func_8003A400(std::uint8_t* rdram, RegisterContext* ctx) { talking_npcs::run(rdram, ctx, talking_npcs::kMember2, __func__); }

// The shrinking NPC (talk 3): its talk shrinks an object of type 178 to nothing.
void func_8003A8A0(std::uint8_t* rdram, RegisterContext* ctx) { talking_npcs::run(rdram, ctx, talking_npcs::kMember3, __func__); }

// Talking NPC of talk 4.
void func_8003ADF8(std::uint8_t* rdram, RegisterContext* ctx) { talking_npcs::run(rdram, ctx, talking_npcs::kMember4, __func__); }

// Talking NPC of talk 6: its exit sets a progress bit.
void func_8003B23C(std::uint8_t* rdram, RegisterContext* ctx) { talking_npcs::run(rdram, ctx, talking_npcs::kMember6, __func__); }

// Talking NPC of talk 7: talks while the character is in area 41, and never pushes.
void func_8003B5E4(std::uint8_t* rdram, RegisterContext* ctx) { talking_npcs::run(rdram, ctx, talking_npcs::kMember7, __func__); }

// Talking NPC of talk 8.
void func_8003B8AC(std::uint8_t* rdram, RegisterContext* ctx) { talking_npcs::run(rdram, ctx, talking_npcs::kMember8, __func__); }

// Talking NPC of talk 9: distances from the game's data, no exit; silent once its talk is held.
void func_8003BC34(std::uint8_t* rdram, RegisterContext* ctx) { talking_npcs::run(rdram, ctx, talking_npcs::kMember9, __func__); }

// The gate NPC (talk 10): its talk opens the stage's gate.
void func_8003BFAC(std::uint8_t* rdram, RegisterContext* ctx) { talking_npcs::run(rdram, ctx, talking_npcs::kMember10, __func__); }

// Talking NPCs of talks 12, 13 and 14: they push to the end, and their exit suspends the character.
void func_8003C53C(std::uint8_t* rdram, RegisterContext* ctx) { talking_npcs::run(rdram, ctx, talking_npcs::kMember12, __func__); }
void func_8003C88C(std::uint8_t* rdram, RegisterContext* ctx) { talking_npcs::run(rdram, ctx, talking_npcs::kMember13, __func__); }
void func_8003CBDC(std::uint8_t* rdram, RegisterContext* ctx) { talking_npcs::run(rdram, ctx, talking_npcs::kMember14, __func__); }

// The greeting NPC: one message when the character comes near; an exit once progress bit 19 is set.
void func_8003A274(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace talking_npcs;
    with_distance(rdram, ctx, __func__, [&](std::int32_t slot, const GameObject& o, float d) {
        switch (o.state()) {
            case kStart:
                o.set_state(kWaitingToLeave);
                break;
            case kWaitingToLeave:
                if (d < kGreetingNear) {
                    if ((game::PlayState(rdram, game::kPlayState).progress_low() & kGreetingExitProgress) != 0) {
                        install_exit(rdram, ctx, slot, o, kGreetingDestination);
                        return;  // no push on the exit's frame
                    }
                    o.set_state(kTalking);
                }
                break;
            case kTalking: {
                const auto page = static_cast<std::uint32_t>(game::conversation_step(rdram, ctx, kGreetingMessage,
                                                                                     kMessageEntry, kMessageOptions));
                game::kGreetingPage.store(rdram, recomp::low_half(page));
                if (game::kGreetingPage.load(rdram) == 0) {
                    o.set_state(kHeld);
                }
                break;
            }
            case kHeld:
                if (d >= kGreetingFar) {
                    o.set_state(kWaitingToLeave);
                }
                break;
            default:
                break;
        }
        recomp::call<void>(rdram, ctx, func_80039FDC, slot, kGreetingNear);
    });
}

// The farewell NPC (talk 15): one message, then an exit that suspends the character.
void func_8003CF2C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace talking_npcs;
    const char* const function = __func__;
    with_distance(rdram, ctx, function, [&](std::int32_t slot, const GameObject& o, float d) {
        switch (o.state()) {
            case kStart:
                o.set_state((met_mask(rdram) & kFarewellMet) != 0 ? kWaitingToLeave : kWaiting);
                break;
            case kWaiting:
                if (d < kFarewellNear) {
                    recomp::call<void>(rdram, ctx, func_8007E8E0, kFarewellTalk);  // for its records; the talk is the same
                    game::kFarewellResult.store(rdram, 0);
                    o.set_state(kTalking);
                }
                break;
            case kTalking: {
                const std::uint32_t message = kFarewellMessage + game::kFarewellResult.load(rdram);
                const auto page = static_cast<std::uint32_t>(game::conversation_step(rdram, ctx, message, kMessageEntry, kMessageOptions));
                game::kFarewellPage.store(rdram, recomp::low_half(page));
                if (game::kFarewellPage.load(rdram) == 0) {
                    o.set_state(kWaitingToLeave);
                }
                break;
            }
            case kWaitingToLeave:
                if (d < kFarewellExit) {
                    game::PlayState(rdram, game::kPlayState).set_alternative_start(1);
                    install_exit(rdram, ctx, slot, o, kFarewellDestination);
                    suspend_character(rdram, function);
                }
                break;
            default:
                break;
        }
        recomp::call<void>(rdram, ctx, func_80039FDC, slot, kFarewellExit);
    });
}

// Exit without a talk: leaves for area 5 when the character comes within 410 units.
void func_8003B180(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace talking_npcs;
    with_distance(rdram, ctx, __func__, [&](std::int32_t slot, const GameObject& o, float d) {
        if (o.state() == kStart) {
            o.set_state(kWaitingToLeave);
        } else if (o.state() == kWaitingToLeave && d < kNearExit) {
            install_exit(rdram, ctx, slot, o, kNearExitDestination);
        }
    });
}

// Exit without a talk: leaves for area 9, suspending the character, once the character is in area 12.
void func_8003C478(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace talking_npcs;
    const char* const function = __func__;
    obj::run_behaviour(rdram, ctx, 0x20, function, [&](std::int32_t slot, const GameObject& o) {
        if (o.state() == kStart) {
            o.set_state(kWaitingToLeave);
        } else if (o.state() == kWaitingToLeave && game::PlayState(rdram, game::kPlayState).area() == kAreaExitArea) {
            install_exit(rdram, ctx, slot, o, kAreaExitDestination);
            suspend_character(rdram, function);
        }
    });
}
