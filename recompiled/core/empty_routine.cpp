// The game's empty routine: the audio library's interrupt-mask calls and the sound driver's
// bracketing calls land here. Any game thread; it changes nothing.
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"

// Empty routine: returns at once.
void func_8006CEB0(std::uint8_t*, RegisterContext*) {}
