#include "recomp/game_session.hpp"

#include "recomp/entry_points.hpp"
#include "recomp/game_code.hpp"

namespace recomp {

void run_game_thread_entry(std::uint8_t* rdram, std::uint32_t entry_vram, std::uint32_t initial_sp, std::uint32_t arg) {
    RegisterContext ctx;
    ctx.r[reg::a0] = sign_extend(arg);
    ctx.r[reg::sp] = sign_extend(initial_sp);
    get_function(entry_vram)(rdram, &ctx);
}

}  // namespace recomp
