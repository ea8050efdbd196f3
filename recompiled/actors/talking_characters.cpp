// The talking characters: three non-player characters that stand in the stage facing the current
// character, speak the message of their dialogue index when it comes close, and afterwards may
// open a scripted camera scene that spawns an object, change flag bits, spawn a follower or move on
// to a later message. Behaviour callbacks (a0 = slot), game thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "creatures/creature_steps.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
namespace cs = game::creature_steps;
using game::GameObject;

namespace {
namespace talking_characters {

// A talk runs 450, 451, 452, 453, and a scene runs 400, 401, 402, 404, 405, 406 and then joins the
// talk path at 453. From 453 a character that walks away leads back to 451, never to kChoosing, so
// the path is picked once per set-up and a scene is not replayed. The values are stored in the
// object's state word, and each handler sets the state that runs on the next callback.
enum State : std::int32_t {
    kSetUp = 0,
    kChoosing = 1,
    kSceneStart = 400,
    kSceneApproach = 401,
    kSceneTalk = 402,
    kSceneCamera = 404,
    kSceneSpawn = 405,
    kSceneEnd = 406,
    kTalkStart = 450,
    kTalkApproach = 451,
    kTalking = 452,
    kAfterTalk = 453,
    kFollowerDone = 455,
};

// The gap between 30 and 250 keeps a message from repeating: after a talk the character has to go
// beyond 250 and come back within 30 to hear the next one. The keep-out radius has to stay below
// the talk distance, or the push would hold the character outside talking range.
constexpr float kTalkDistance = 30.0f, kLeaveDistance = 250.0f, kKeepOut = 25.0f;
constexpr float kSlowTurn = 1.0f, kQuickTurn = 5.0f;
// The glide length handed to the camera and kSceneCounter describe the same 120 frames, one as a
// float and one as a countdown, so change them together.
constexpr float kSceneFrames = 120.0f;
constexpr std::int32_t kSceneCounter = 120;
constexpr std::int32_t kFollowerIndex = 4;
constexpr std::uint32_t kGateStage = 4;        // whose progress halfword's bit 0 moves index 6 on
constexpr std::uint32_t kFirstGateRecord = 20;  // the stage collision records the talks switch off
constexpr std::uint32_t kSecondGateRecord = 35;

using Value = cs::SceneValue;
using cs::at;
using cs::is;

// The scripted scene of one dialogue index: the camera's glide, the progress flag that stands for
// it, the object it spawns and the bits it sets in the flag halfword afterwards.
struct Scene {
    // Matched against the current dialogue index by scene_of, so indices must be unique within a
    // table.
    std::int32_t index;
    Value eye[3], target[3];
    // Used twice: the spawn waits until this flag is clear, and the number is then written to the
    // spawned object's placement word.
    std::uint32_t flag;
    Value spawn[3];
    float spawn_yaw;
    std::uint16_t bits;
};
// Coordinates given with at are looked up in game memory when they are used, and + 4 addresses the
// next float; those given with is are literals.
constexpr Scene kFirstScenes[] = {
    {2,
     {at(game::kFirstTalkerEyeX), is(390.0f), is(989.0f)},
     {is(2443.0f), at(game::kFirstTalkerTarget), at(game::kFirstTalkerTarget + 4)},
     26,
     {is(2443.0f), is(471.0f), at(game::kFirstTalkerSpawnZ)},
     90.0f,
     0},
};
// The bits 0x1 and 0x2 are the ones path tests for indices 1 and 4, so a scene that has spawned
// its object keeps itself from being chosen again.
constexpr Scene kSecondScenes[] = {
    {1,
     {at(game::kSecondTalkerFirstEye), at(game::kSecondTalkerFirstEye + 4), is(-621.0f)},
     {is(-1435.0f), at(game::kSecondTalkerFirstTarget), at(game::kSecondTalkerFirstTarget + 4)},
     35,
     {is(-1435.0f), is(-999.0f), at(game::kSecondTalkerSpawnZ)},
     180.0f,
     0x1},
    {4,
     {at(game::kSecondTalkerSecondEye), at(game::kSecondTalkerSecondEye + 4), is(2130.0f)},
     {is(1428.0f), is(211.0f), at(game::kSecondTalkerSecondTargetZ)},
     57,
     {is(1453.0f), is(300.0f), at(game::kSecondTalkerSpawnZ + 4)},
     225.0f,
     0x2},
};

enum class Member { kFirst, kSecond, kThird };

// The character's words: the first member keeps its counter and spare word one word on.
struct Talker {
    std::uint8_t* rdram;
    std::int32_t slot;
    GameObject o;
    GameObject p;  // the current character's object
    Member member;
    float d;

    // Read from game memory on each call, so a set_index earlier in the same frame is seen by
    // later tests. after_talk relies on this.
    std::int32_t index() const { return game::TalkerWords(rdram, o.address()).dialogue(); }
    void set_index(std::int32_t n) const { game::TalkerWords(rdram, o.address()).set_dialogue(n); }
    // Reads and writes must pick the layout by the same test; the common layout would hit a
    // neighbouring word on the first member.
    void set_counter(std::int32_t n) const {
        if (member == Member::kFirst) {
            game::FirstTalkerWords(rdram, o.address()).set_counter(n);
        } else {
            game::TalkerWords(rdram, o.address()).set_counter(n);
        }
    }
    std::int32_t counter() const {
        return member == Member::kFirst ? game::FirstTalkerWords(rdram, o.address()).counter()
                                        : game::TalkerWords(rdram, o.address()).counter();
    }
    void clear_spare() const {
        if (member == Member::kFirst) {
            game::FirstTalkerWords(rdram, o.address()).set_spare(0);
        } else {
            game::TalkerWords(rdram, o.address()).set_spare(0);
        }
    }
    const char* name() const {
        return member == Member::kFirst ? "func_800478C0" : member == Member::kSecond ? "func_80047DB8" : "func_800483BC";
    }
};

// Clears only the suspend bit and keeps the character's other flags.
void release(const GameObject& p) { p.set_flags(p.flags() & ~obj::kSuspended); }

// One frame of the current message; true on the frame it has been read and closed. An index
// past the member's table shows nothing (reported once) and never finishes.
bool message_done(std::uint8_t* rdram, RegisterContext* ctx, const Talker& t) {
    // Tables and counts are indexed by the Member value, so the order of that enum has to match
    // both arrays.
    static constexpr std::uint32_t kTables[3] = {game::kFirstTalkerMessages, game::kSecondTalkerMessages,
                                                 game::kThirdTalkerMessages};
    static constexpr std::uint32_t kCounts[3] = {9, 7, 6};
    const auto m = static_cast<std::uint32_t>(t.member);
    const std::int32_t n = t.index();
    // The sign is tested before the cast. The first member accepts 0 to 8, the second 0 to 6 and
    // the third 0 to 5.
    if (n < 0 || static_cast<std::uint32_t>(n) >= kCounts[m]) {
        obj::report_once(std::string(t.name()) + ": the dialogue index is past the message table; nothing is said");
        return false;
    }
    const auto entry = game::TalkerMessage::element(rdram, kTables[m], static_cast<std::uint32_t>(n));
    return game::conversation_step(rdram, ctx, entry.group(), entry.number(), 1u) == 0;
}

bool flag_bit(std::uint8_t* rdram, std::uint32_t address, std::uint16_t bit) { return (recomp::load_u16(rdram, address) & bit) != 0; }

void clear_gate(std::uint8_t* rdram, std::uint32_t record) {
    const auto r = game::AreaState::element(rdram, game::kAreaStates, record);
    r.set_flags(static_cast<std::uint16_t>(r.flags() & ~game::AreaState::kFlag));
}

// The path the dialogue index leads to: a scene (400), a talk (450), or none yet (nothing).
std::optional<std::int32_t> path(std::uint8_t* rdram, RegisterContext* ctx, const Talker& t) {
    // Called on each kChoosing frame until it returns a state. An empty result leaves the member
    // in kChoosing, where the flags and the index are tested again next frame.
    const std::int32_t n = t.index();
    switch (t.member) {
        case Member::kFirst:
            if (n == 2) {
                return cs::flag_clear(rdram, ctx, 26) ? std::optional<std::int32_t>(kSceneStart) : std::nullopt;
            }
            if (n == 6) {
                // Moving to 7 before the talk starts picks message 7, and also skips the gate
                // clearing that after_talk does at index 6.
                if ((game::kStageProgressBits.load(rdram, kGateStage) & 1) != 0) {
                    t.set_index(7);
                }
                return kTalkStart;
            }
            if (n >= 0 && n <= 8) return kTalkStart;
            return std::nullopt;
        case Member::kSecond: {
            // Returns the next state while the mirror bit is clear. Once it is set, the member
            // only turns to the character: index 1 with bit 0x1 clear gives 400, and with it set
            // stays in kChoosing.
            const auto gated = [&](std::uint16_t bit, std::int32_t next) -> std::optional<std::int32_t> {
                if (!flag_bit(rdram, game::kFlagMirrorBits, bit)) return next;
                game::turn_toward(rdram, ctx, t.o.address(), t.p.address(), kSlowTurn);
                return std::nullopt;
            };
            if (n == 1) return gated(0x1, kSceneStart);
            if (n == 2) return gated(0x4, kTalkStart);
            if (n == 4) return gated(0x2, kSceneStart);
            if (n == 0 || n == 3 || n == 5) return kTalkStart;
            return std::nullopt;
        }
        case Member::kThird:
            if (n == 6) return kSceneStart;
            if (n >= 0 && n <= 5) return kTalkStart;
            return std::nullopt;
    }
    return std::nullopt;
}

void after_talk(std::uint8_t* rdram, RegisterContext* ctx, const Talker& t) {
    const bool away = t.d > kLeaveDistance;
    switch (t.member) {
        case Member::kFirst:
            // Index 6 becomes 7 here before the test below reads it again, so the gate record is
            // cleared on frames when the character is still within 250, not on the one when it
            // leaves. Clearing it repeatedly changes nothing more.
            if (away) {
                t.o.set_state(kTalkApproach);
                if (t.index() == 0 || t.index() == 2) t.set_index(4);
                else if (t.index() == 6) t.set_index(7);
            }
            if (t.index() == 6) clear_gate(rdram, kFirstGateRecord);
            game::turn_toward(rdram, ctx, t.o.address(), t.p.address(), kSlowTurn);
            break;
        case Member::kSecond:
            if (away) t.o.set_state(kTalkApproach);
            // Moves on at once, without waiting for the character to leave, so the next approach
            // speaks message 5 after index 4 and message 6 after index 1.
            if (t.index() == 4) t.set_index(5);
            else if (t.index() == 1) t.set_index(6);
            game::turn_toward(rdram, ctx, t.o.address(), t.p.address(), kSlowTurn);
            break;
        case Member::kThird:
            if (t.index() == 4) {
                clear_gate(rdram, kSecondGateRecord);
                t.o.set_state(kFollowerDone);
            } else if (t.index() == 0) {
                // Spawning can fail with -1. The follower's index and the spawned bit are written
                // only when the slot gives an object, but the state moves to kFollowerDone either
                // way, so there is no retry from here.
                const std::int32_t follower = game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kFollower, {-2338.0f, -117.0f, -960.0f, 0.0f, 180.0f});
                const auto f = follower == -1 ? std::nullopt : obj::slot_object(rdram, follower, t.name());
                if (f) {
                    game::TalkerWords(rdram, f->address()).set_dialogue(kFollowerIndex);
                    game::kFollowerSpawnedBits.store(rdram,
                                      static_cast<std::uint16_t>(game::kFollowerSpawnedBits.load(rdram) | 1));
                }
                t.o.set_state(kFollowerDone);
            }
            // Comes after the branches above on purpose of order: a character already beyond 250
            // on this frame replaces kFollowerDone with kTalkApproach.
            if (away) t.o.set_state(kTalkApproach);
            game::turn_toward(rdram, ctx, t.o.address(), t.p.address(), kQuickTurn);
            break;
    }
}

const Scene* scene_of(const Talker& t) {
    // A generic lambda because the two tables differ in length. The lookup uses the live index, so
    // the index must not change between kSceneCamera and the spawn; after_talk changes it only
    // once the scene is over.
    const auto find = [&](const auto& scenes) -> const Scene* {
        for (const Scene& s : scenes) {
            if (s.index == t.index()) return &s;
        }
        return nullptr;
    };
    return t.member == Member::kFirst ? find(kFirstScenes) : t.member == Member::kSecond ? find(kSecondScenes) : nullptr;
}

void start_camera(std::uint8_t* rdram, RegisterContext* ctx, const Talker& t) {
    // The camera freeze and the character's suspension last through the spawn and its wait, and
    // kSceneEnd undoes both.
    game::CameraState(rdram, game::kCameraState).set_frozen(1);
    t.p.set_flags(t.p.flags() | obj::kSuspended);
    if (const Scene* s = scene_of(t)) {
        recomp::call<void>(rdram, ctx, func_80025F18, s->eye[0].get(rdram), s->eye[1].get(rdram), s->eye[2].get(rdram),
                           s->target[0].get(rdram), s->target[1].get(rdram), s->target[2].get(rdram), kSceneFrames);
    }
    t.set_counter(kSceneCounter);
    t.o.set_state(kSceneSpawn);
}

// The scene waits out its glide, then spawns its object once the progress flag is clear (retried
// every frame while the flag is set or the spawn fails); the glide steps every frame.
void scene_spawn(std::uint8_t* rdram, RegisterContext* ctx, const Talker& t) {
    const Scene* s = scene_of(t);
    if (s == nullptr) {
        return;  // an index without a scene waits here for good
    }
    // Counts on below zero while the spawn is retried. Starting at 120, it reaches 0 on the 120th
    // frame, the first on which the flag is queried and a spawn tried.
    t.set_counter(t.counter() - 1);
    if (t.counter() < 1 && cs::flag_clear(rdram, ctx, s->flag)) {
        const std::int32_t made = game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kCarrier, {s->spawn[0].get(rdram), s->spawn[1].get(rdram), s->spawn[2].get(rdram), 0.0f, s->spawn_yaw});
        const auto m = made == -1 ? std::nullopt : obj::slot_object(rdram, made, t.name());
        if (m) {
            // The object must carry the flag number before the scene moves on. The mirror bits are
            // set only after a successful spawn, so a failed one does not mark the scene as done.
            m->set_placement_word(static_cast<std::int16_t>(s->flag));
            if (s->bits != 0) {
                game::kFlagMirrorBits.store(rdram,
                                  static_cast<std::uint16_t>(game::kFlagMirrorBits.load(rdram) | s->bits));
            }
            // Restarts the countdown, which kSceneEnd uses to hold the view for another 120
            // frames.
            t.set_counter(kSceneCounter);
            t.o.set_state(kSceneEnd);
        }
    }
    recomp::call<void>(rdram, ctx, func_80026380);
}

// The states of the scene path (the first two members).
void scene_state(std::uint8_t* rdram, RegisterContext* ctx, const Talker& t) {
    switch (t.o.state()) {
        case kSceneStart:
            t.o.set_flags(t.o.flags() | cs::kIntangible);
            t.set_counter(0);
            t.o.set_state(kSceneApproach);
            break;
        case kSceneApproach:
            if (t.d < kTalkDistance) t.o.set_state(kSceneTalk);
            game::turn_toward(rdram, ctx, t.o.address(), t.p.address(), kSlowTurn);
            break;
        case kSceneTalk:
            if (message_done(rdram, ctx, t)) {
                // The first member frees the character for the frame before start_camera suspends
                // it again.
                if (t.member == Member::kFirst) release(t.p);
                t.o.set_state(kSceneCamera);
            }
            break;
        case kSceneCamera:
            start_camera(rdram, ctx, t);
            break;
        case kSceneSpawn:
            scene_spawn(rdram, ctx, t);
            break;
        case kSceneEnd:
            t.set_counter(t.counter() - 1);
            if (t.counter() < 1) {
                game::CameraState(rdram, game::kCameraState).set_frozen(0);
                release(t.p);
                t.o.set_state(kAfterTalk);
            }
            break;
        default:
            break;
    }
}

void run(std::uint8_t* rdram, RegisterContext* ctx, Member member, const char* name) {
    obj::run_behaviour(rdram, ctx, cs::kFrame, name, [&](std::int32_t slot, const GameObject& o) {
        // Measured once, before the switch, so every test in this frame uses the distance from
        // before the push below.
        const float d = game::distance_between(rdram, ctx, slot, cs::character_slot(rdram));
        const auto p = cs::character(rdram, name);
        if (!p) {
            return;
        }
        const Talker t{rdram, slot, o, *p, member, d};
        switch (o.state()) {
            case kSetUp:
                t.clear_spare();
                if (member == Member::kThird) {
                    o.set_anim_mode(2);
                    o.set_anim_bank(30);
                    game::set_animation(rdram, ctx, slot, 0);
                }
                o.set_state(kChoosing);
                break;
            case kChoosing:
                // An empty path writes no state.
                if (const auto next = path(rdram, ctx, t)) o.set_state(*next);
                break;
            case kTalkStart:
                o.set_flags(o.flags() | cs::kIntangible);
                t.set_counter(0);
                o.set_state(kTalkApproach);
                break;
            case kTalkApproach:
                if (d < kTalkDistance) o.set_state(kTalking);
                game::turn_toward(rdram, ctx, t.o.address(), t.p.address(), kSlowTurn);
                break;
            case kTalking:
                if (message_done(rdram, ctx, t)) {
                    release(*p);
                    o.set_state(kAfterTalk);
                }
                break;
            case kAfterTalk:
                after_talk(rdram, ctx, t);
                break;
            case kFollowerDone:
                if (member == Member::kThird) game::turn_toward(rdram, ctx, t.o.address(), t.p.address(), kQuickTurn);
                break;
            default:
                // The scene states are reached only through this default, and the third member
                // does nothing here but the push.
                if (member != Member::kThird) scene_state(rdram, ctx, t);
                break;
        }
        // Runs after the switch in every state, including set-up and the scene, but is skipped
        // when there is no current character.
        recomp::call<void>(rdram, ctx, func_80039FDC, slot, kKeepOut);
    });
}

}  // namespace talking_characters
}  // namespace

// The first talking character (a scene at index 2; index 6 opens a gate).
void func_800478C0(std::uint8_t* rdram, RegisterContext* ctx) {
    // __func__ has to equal the string Talker::name returns for this member, so that both report
    // under one name.
    talking_characters::run(rdram, ctx, talking_characters::Member::kFirst, __func__);
}

// The second talking character (scenes at indices 1 and 4).
void func_80047DB8(std::uint8_t* rdram, RegisterContext* ctx) {
    // Index 4, for example, talks message 4, plays its scene, sets bit 0x2, and moves to index 5
    // for the next approach.
    talking_characters::run(rdram, ctx, talking_characters::Member::kSecond, __func__);
}

// The third talking character (index 0 spawns a follower, index 4 opens a gate).
void func_800483BC(std::uint8_t* rdram, RegisterContext* ctx) {
    // At index 0 it speaks message 0, spawns the follower, and then stays in kFollowerDone,
    // turning at the quick rate, unless the character was already far away.
    talking_characters::run(rdram, ctx, talking_characters::Member::kThird, __func__);
}
