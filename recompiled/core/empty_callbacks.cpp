// The two empty callbacks the mode inits install: the leave callback of every mode, and the
// update, pre-draw and leave callbacks of the save-message mode. The game-loop thread calls them
// through their addresses; they change nothing.
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"

// Empty callback of the save-message mode: returns at once.
void func_8000AD44(std::uint8_t*, RegisterContext*) {}

// Empty leave callback of the other modes: returns at once.
void func_8000AD4C(std::uint8_t*, RegisterContext*) {}
