// Linked into every executable that links recompiled_game_test: the game's calls in it are test
// calls from before main (overrides by name, the callee's sp checked; recomp/game_code.hpp).
#include "recomp/game_code.hpp"

namespace {
namespace game_test_calls {

struct Installer {
    Installer() { recomp::install_test_calls(); }
};
const Installer installer;

}  // namespace game_test_calls
}  // namespace
