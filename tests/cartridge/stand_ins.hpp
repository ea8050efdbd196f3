#pragma once

#include <string>
#include <vector>

// The functions not built yet that the game reaches on the test cartridge, each replaced by a
// no-op in both runs (the in-process run and the program built for the cartridge) so that they get
// as far as the built game code goes. Drop a name when its function is built.
namespace test::cartridge {

inline const std::vector<std::string> kStandIns = {
    "func_80031420",  // the scene actor's entry callback (the behaviour of type 484)
};

}  // namespace test::cartridge
