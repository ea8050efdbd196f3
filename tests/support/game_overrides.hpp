#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "recomp/overrides.hpp"
#include "recomp/unbuilt.hpp"
#include "recompiled/game_tables.hpp"

// Replacing game functions by name in tests (test executables link recompiled_game_test, whose
// game calls are test calls). An override applies whether the function is built or not: to every
// recomp::call and call_address that game code makes, and, for a function that is not built yet,
// to every other way it is reached (get_function from the runtime's threads). The program's calls
// never see them.
namespace test {

// Replaces the game function name until clear_game_overrides; fails the test when the list of
// game functions has no such name.
inline void override_game_function(std::string_view name, RecompiledFunction* replacement) {
    RecompiledFunction* original = game_function_named(name);
    ASSERT_NE(original, nullptr) << "no game function is named " << name;
    recomp::install_override(original, replacement);
    recomp::install_fake(name, replacement);
}

inline void clear_game_overrides() {
    recomp::clear_overrides();
    recomp::clear_fakes();
}

// The overrides of one test: installed by the fixture or the test, all removed at its end.
class GameOverrides {
public:
    GameOverrides() = default;
    GameOverrides(std::initializer_list<std::pair<std::string_view, RecompiledFunction*>> list) {
        for (const auto& [name, fn] : list) {
            override_game_function(name, fn);
        }
    }
    ~GameOverrides() { clear_game_overrides(); }
    GameOverrides(const GameOverrides&) = delete;
    GameOverrides& operator=(const GameOverrides&) = delete;

    void add(std::string_view name, RecompiledFunction* replacement) { override_game_function(name, replacement); }
};

}  // namespace test
