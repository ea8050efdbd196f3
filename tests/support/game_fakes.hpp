#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/routines.hpp"
#include "support/game_overrides.hpp"

// The one set of fakes of the game's routines that game code calls through its toolkit
// (recompiled/shared/routines.hpp). A fixture owns one test::GameFakes and installs the fakes by
// the toolkit's routine (test::Routine, named as the toolkit names it); the set holds what the
// fakes answer and what they were asked, and removes its fakes (with every other override) when it
// goes. Each fake reads its arguments as the routine does and notes one line, in one form for every
// fixture:
//   kPlaySound            "sound <sound> <channel>"
//   kPlaySoundAtPoint     "sound <sound> <channel> at (<x>,<y>,<z>) within <distance> volume <volume>"
//   kPlaySoundFollowing   "sound <sound> <channel> at <slot>"
//   kStopSound            "stop channel <channel>"
//   kPlayMusic            "music <sequence> <player>"
//   kStopMusic            "stop music <player>"
//   kFadeOutMusic         "fade music <frames> <player>"
//   kSetMusicVolume       "music volume <volume> <player>"
//   kSpawn                "spawn <kind> <type> (<x>,<y>,<z>)", then " rot (<rx>,<ry>,<rz>)" for a turned one
//   kSpawnBare            "spawn-bare ..." (the same, without a shadow child)
//   kFreeObject           "free <slot>"                                (the object leaves use)
//   kSetAnimation         "animation <slot> <animation>"
//   kSetBehaviour         "install <slot> 0x<callback>"                (the object takes the callback, in state 0)
//   kConversationStep     "message <group> <entry> <options>"          (one frame of a conversation)
//   kStopCharacter        "stop character"                             (unless the fixture leaves it out)
//   kRandomNumber         "random <seed>"                              (when the fixture asks for it)
// (a channel or player is its low byte, as the routines take it, but a following sound's channel
// is written whole; a float in its shortest decimal). A fixture's own fakes note through
// test::note into the same list, in the order the game called them.
//
// One set is alive at a time, and the fakes reach it through GameFakes::current(): an override is a
// plain function. The test's thread and the game code it runs use it; nothing else.
namespace test {

// The toolkit's routines that have a fake, each named as the toolkit's helper that calls it.
enum class Routine {
    kPlaySound,           // game::play_sound, func_80008C6C
    kPlaySoundAtPoint,    // game::play_sound_at_point, func_80008D24
    kPlaySoundFollowing,  // game::play_sound_following, func_80008E10
    kStopSound,           // game::stop_sound, func_800090B0
    kPlayMusic,           // game::play_music, func_800073C0
    kStopMusic,           // game::stop_music, func_80007648
    kFadeOutMusic,        // game::fade_out_music, func_80007520
    kSetMusicVolume,      // game::set_music_volume, func_800076E4
    kSpawn,               // game::spawn_slot with a shadow child, func_80023644
    kSpawnBare,           // game::spawn_slot with ShadowChild::kWithout, func_80023498
    kFreeObject,          // game::free_object, func_80023FCC
    kSetAnimation,        // game::set_animation, func_80022F48
    kSetBehaviour,        // game::set_behaviour, func_80022F20
    kConversationStep,    // game::conversation_step, func_80012D40
    kStopCharacter,       // game::stop_character, func_80077548
    kRandomNumber,        // game::random_number, func_80011528
};

namespace fakes {

// A float as the notes write it: fixed point, without trailing zeros ("0.5", "-250", "1.25").
inline std::string number(float v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}
inline std::string point(float x, float y, float z) { return "(" + number(x) + "," + number(y) + "," + number(z) + ")"; }
inline std::string low_byte(std::uint32_t v) { return std::to_string(v & 0xFF); }

// The object a fake spawn hands out in a slot: in use, of the type, at the position.
inline game::GameObject occupy(std::uint8_t* rdram, std::int32_t slot, std::uint32_t type, float x, float y, float z) {
    const auto o = game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
    o.set_in_use(1);
    o.set_type(static_cast<std::uint16_t>(type));
    o.set_pos(0, x);
    o.set_pos(1, y);
    o.set_pos(2, z);
    return o;
}

}  // namespace fakes

// What a fake spawn was asked, and the slot it handed out.
struct Spawned {
    std::uint32_t kind, type;
    game::Placement at;
    game::ShadowChild shadow;
    std::int32_t slot;
};

class GameFakes {
public:
    // Becomes the set the fakes reach, with the routines' fakes installed.
    explicit GameFakes(std::initializer_list<Routine> routines = {}) {
        EXPECT_EQ(current_, nullptr) << "two sets of game fakes at once";
        current_ = this;
        install(routines);
    }
    ~GameFakes() {
        if (current_ == this) current_ = nullptr;
    }
    GameFakes(const GameFakes&) = delete;
    GameFakes& operator=(const GameFakes&) = delete;

    // Replaces each routine by its fake until the set goes.
    void install(std::initializer_list<Routine> routines) {
        for (const Routine r : routines) {
            const auto [name, fake] = fake_of(r);
            overrides_.add(name, fake);
        }
    }

    // The set the fakes note into; fails the test (and aborts it) when none is alive.
    static GameFakes& current() {
        if (current_ == nullptr) {
            ADD_FAILURE() << "a game fake ran without a test::GameFakes";
            std::abort();
        }
        return *current_;
    }

    // The fake of a routine, for a fixture's own fake that wraps it.
    static RecompiledFunction* fake(Routine r) { return fake_of(r).second; }

    void note(std::string text) { notes.push_back(std::move(text)); }
    // The notes so far, which are cleared.
    std::vector<std::string> take_notes() { return std::exchange(notes, {}); }
    // The notes that start with the prefix ("sound ", "spawn "), in order.
    std::vector<std::string> noted(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& n : notes) {
            if (n.rfind(prefix, 0) == 0) out.push_back(n);
        }
        return out;
    }

    // What the fakes were asked, in order, with the fixture's own notes.
    std::vector<std::string> notes;
    // Every spawn, in order (kSpawn and kSpawnBare).
    std::vector<Spawned> spawned;

    // What the fakes answer. The random numbers are handed out in turn, then random_after; each is
    // noted when notes_randoms is true.
    std::deque<std::uint32_t> randoms;
    std::uint32_t random_after = 0;
    bool notes_randoms = false;
    // The spawns hand out the slots of spawn_slots in turn (-1: the kind is full), then next_slot and
    // on; a negative next_slot: every kind is full. A slot handed out is in use with the spawn's type
    // and placement, and its child is spawned_child when that is given.
    std::vector<std::int32_t> spawn_slots;
    std::int32_t next_slot = 100;
    std::optional<std::int16_t> spawned_child;
    // A conversation's frames answer the pages in turn, then page_after.
    std::deque<std::int32_t> pages;
    std::int32_t page_after = 0;
    // Stopping the character answers stop_answer (non-zero: it stands stopped), noted unless
    // notes_character_stop is false.
    std::int32_t stop_answer = 1;
    bool notes_character_stop = true;

private:
    static std::pair<const char*, RecompiledFunction*> fake_of(Routine r) {
        switch (r) {
            case Routine::kPlaySound: return {"func_80008C6C", play_sound};
            case Routine::kPlaySoundAtPoint: return {"func_80008D24", play_sound_at_point};
            case Routine::kPlaySoundFollowing: return {"func_80008E10", play_sound_following};
            case Routine::kStopSound: return {"func_800090B0", stop_sound};
            case Routine::kPlayMusic: return {"func_800073C0", play_music};
            case Routine::kStopMusic: return {"func_80007648", stop_music};
            case Routine::kFadeOutMusic: return {"func_80007520", fade_out_music};
            case Routine::kSetMusicVolume: return {"func_800076E4", set_music_volume};
            case Routine::kSpawn: return {"func_80023644", spawn<game::ShadowChild::kWith>};
            case Routine::kSpawnBare: return {"func_80023498", spawn<game::ShadowChild::kWithout>};
            case Routine::kFreeObject: return {"func_80023FCC", free_object};
            case Routine::kSetAnimation: return {"func_80022F48", set_animation};
            case Routine::kSetBehaviour: return {"func_80022F20", set_behaviour};
            case Routine::kConversationStep: return {"func_80012D40", conversation_step};
            case Routine::kStopCharacter: return {"func_80077548", stop_character};
            case Routine::kRandomNumber: return {"func_80011528", random_number};
        }
        return {"", nullptr};
    }

    // "<what> <first> <second>" of a routine that takes a number and a channel or player (its low byte).
    template <typename First>
    static std::string with_byte(std::uint8_t* rdram, RegisterContext* ctx, const char* what) {
        const auto [first, second] = recomp::args<First, std::uint32_t>(rdram, ctx);
        return std::string(what) + " " + std::to_string(first) + " " + fakes::low_byte(second);
    }
    // "<what> <byte>" of a routine that takes a channel or player alone.
    static std::string byte_alone(RegisterContext* ctx, const char* what) {
        return std::string(what) + " " + fakes::low_byte(recomp::arg_u32(ctx, reg::a0));
    }

    static void play_sound(std::uint8_t* rdram, RegisterContext* ctx) {
        current().note(with_byte<std::int16_t>(rdram, ctx, "sound"));
    }
    static void play_sound_at_point(std::uint8_t* rdram, RegisterContext* ctx) {
        const auto [sound, channel, distance, volume, x, y, z] =
            recomp::args<std::int16_t, std::uint32_t, std::int16_t, std::int16_t, float, float, float>(rdram, ctx);
        current().note("sound " + std::to_string(sound) + " " + fakes::low_byte(channel) + " at " + fakes::point(x, y, z) +
                       " within " + std::to_string(distance) + " volume " + std::to_string(volume));
    }
    static void play_sound_following(std::uint8_t* rdram, RegisterContext* ctx) {
        const auto [sound, channel, slot] = recomp::args<std::int16_t, std::uint32_t, std::int16_t>(rdram, ctx);
        current().note("sound " + std::to_string(sound) + " " + std::to_string(channel) + " at " + std::to_string(slot));
    }
    static void stop_sound(std::uint8_t*, RegisterContext* ctx) { current().note(byte_alone(ctx, "stop channel")); }
    static void play_music(std::uint8_t* rdram, RegisterContext* ctx) {
        current().note(with_byte<std::int16_t>(rdram, ctx, "music"));
    }
    static void stop_music(std::uint8_t*, RegisterContext* ctx) { current().note(byte_alone(ctx, "stop music")); }
    static void fade_out_music(std::uint8_t* rdram, RegisterContext* ctx) {
        current().note(with_byte<std::uint16_t>(rdram, ctx, "fade music"));
    }
    static void set_music_volume(std::uint8_t* rdram, RegisterContext* ctx) {
        current().note(with_byte<std::int16_t>(rdram, ctx, "music volume"));
    }

    template <game::ShadowChild shadow>
    static void spawn(std::uint8_t* rdram, RegisterContext* ctx) {
        const auto [kind, type, x, y, z, rx, ry, rz] =
            recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float>(rdram, ctx);
        GameFakes& f = current();
        std::int32_t slot = -1;
        if (!f.spawn_slots.empty()) {
            slot = f.spawn_slots.front();
            f.spawn_slots.erase(f.spawn_slots.begin());
        } else if (f.next_slot >= 0) {
            slot = f.next_slot++;
        }
        f.note(std::string(shadow == game::ShadowChild::kWith ? "spawn " : "spawn-bare ") + std::to_string(kind) + " " +
               std::to_string(type) + " " + fakes::point(x, y, z) +
               (rx != 0.0f || ry != 0.0f || rz != 0.0f ? " rot " + fakes::point(rx, ry, rz) : ""));
        f.spawned.push_back({kind, type, {x, y, z, rx, ry, rz}, shadow, slot});
        if (slot >= 0 && slot < 256) {
            const auto o = fakes::occupy(rdram, slot, type, x, y, z);
            o.set_rotation(0, rx);
            o.set_rotation(1, ry);
            o.set_rotation(2, rz);
            if (f.spawned_child) o.set_child(*f.spawned_child);
        }
        recomp::set_result(ctx, slot);
    }

    static void free_object(std::uint8_t* rdram, RegisterContext* ctx) {
        const auto [slot] = recomp::args<std::int16_t>(rdram, ctx);
        current().note("free " + std::to_string(slot));
        if (slot >= 0 && slot < 256) {
            game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot)).set_in_use(0);
        }
    }
    static void set_animation(std::uint8_t* rdram, RegisterContext* ctx) {
        const auto [slot, animation] = recomp::args<std::int16_t, std::uint32_t>(rdram, ctx);
        current().note("animation " + std::to_string(slot) + " " + std::to_string(animation));
    }
    static void set_behaviour(std::uint8_t* rdram, RegisterContext* ctx) {
        const auto [slot, callback] = recomp::args<std::int16_t, std::uint32_t>(rdram, ctx);
        char text[48];
        std::snprintf(text, sizeof text, "install %d 0x%08X", slot, callback);
        current().note(text);
        if (slot >= 0 && slot < 256) {
            const auto o = game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
            o.set_callback(callback);
            o.set_state(0);
        }
    }
    static void conversation_step(std::uint8_t* rdram, RegisterContext* ctx) {
        const auto [group, entry, options] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
        GameFakes& f = current();
        f.note("message " + std::to_string(group) + " " + std::to_string(entry) + " " + std::to_string(options));
        std::int32_t page = f.page_after;
        if (!f.pages.empty()) {
            page = f.pages.front();
            f.pages.pop_front();
        }
        recomp::set_result(ctx, page);
    }
    static void stop_character(std::uint8_t*, RegisterContext* ctx) {
        GameFakes& f = current();
        if (f.notes_character_stop) f.note("stop character");
        recomp::set_result(ctx, f.stop_answer);
    }
    static void random_number(std::uint8_t* rdram, RegisterContext* ctx) {
        const auto [seed] = recomp::args<std::uint32_t>(rdram, ctx);
        GameFakes& f = current();
        if (f.notes_randoms) f.note("random " + std::to_string(seed));
        std::uint32_t r = f.random_after;
        if (!f.randoms.empty()) {
            r = f.randoms.front();
            f.randoms.pop_front();
        }
        recomp::set_result(ctx, r);
    }

    static inline GameFakes* current_ = nullptr;
    GameOverrides overrides_;
};

// Notes a line of a fixture's own fake into the current set's notes.
inline void note(std::string text) { GameFakes::current().note(std::move(text)); }

}  // namespace test
