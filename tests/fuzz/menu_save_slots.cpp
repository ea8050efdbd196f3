// The save-slot menu over any save slots read from a save: the panels are built and every slot
// is started without a crash; a start always requests a new game or a continued one and leaves a
// progress index the game's tables hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "recomp/game_code.hpp"
#include "recomp/overrides.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

namespace {

constexpr std::uint32_t kRdramBytes = 0x800000, kStackTop = 0x80700000, kRecords = 0x80600000;

void nothing(std::uint8_t*, RegisterContext*) {}
void abort_unless(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<std::uint8_t> memory(kRdramBytes);
    static const bool installed = [] {
        for (RecompiledFunction* fn : {func_800111F0, func_80008C6C, func_8000741C, func_800074A8,
                                       osViSetSpecialFeatures_recomp}) {
            recomp::install_override(fn, nothing);
        }
        return true;
    }();
    (void)installed;
    std::uint8_t* rdram = memory.data();
    for (std::uint32_t i = 0; i < game::kPooledElementRecords.count(); i++) {
        recomp::store_u32(rdram, game::kPooledElementRecords + 4 * i, kRecords);
    }
    for (std::uint32_t i = 0; i < game::kMenuElementRecords.count(); i++) {
        recomp::store_u32(rdram, game::kMenuElementRecords + 4 * i, kRecords + 0x30 * (i + 1));
    }
    const std::uint32_t slots_bytes = game::kSaveSlots.count() * game::SaveSlot::kSize;
    for (std::uint32_t i = 0; i < slots_bytes; i++) {
        recomp::store_u8(rdram, game::kSaveSlots + i, i < size ? data[i] : 0xFF);
    }

    RegisterContext ctx;
    ctx.r[reg::sp] = recomp::sign_extend(kStackTop);
    recomp::call(rdram, &ctx, func_80082730);
    const game::PlayState play(rdram, game::kPlayState);
    const game::GameState state(rdram, game::kGameState);
    // A damaged slot's warning on each input would drown the run's own report: the starts
    // write to /dev/null, and a failed check below is reported with the terminal back.
    static const int terminal = ::dup(2), null = ::open("/dev/null", O_WRONLY);
    for (std::uint32_t n = 0; n < game::kSaveSlots.count(); n++) {
        recomp::store_u8(rdram, game::kSlotCursor, static_cast<std::uint8_t>(n));
        std::fflush(stderr);
        ::dup2(null, 2);
        recomp::call(rdram, &ctx, func_80081C40);
        std::fflush(stderr);
        ::dup2(terminal, 2);
        abort_unless(state.requested_mode() == 151 || state.requested_mode() == 500);
        abort_unless(play.progress_index() < game::kPausePictures.count());
    }
    return 0;
}
