#include <cstdio>

#include "recomp/sections.hpp"
#include "recompiled/game_functions.hpp"

namespace zentorik::app {

// Hands the generated section table and the overlay table to the runtime.
void register_code_sections() { recomp::register_overlay_tables(game_section_table(), game_overlay_table()); }

}  // namespace zentorik::app

int main(int, char**) {
    std::printf("Zento64 - first runtime boot\n");
    zentorik::app::register_code_sections();
    std::fprintf(stderr, "%s\n", "No supported ROM found.");
    return 1;
}
