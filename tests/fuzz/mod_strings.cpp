// Mod strings: arbitrary bytes left by mod code in RDRAM, read as the string arguments of the mod
// interface exports, up to the end of RDRAM's window; each read string is copied back into a heap
// block, read again unchanged and freed.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_rdram.hpp"
#include "recomp/heap.hpp"
#include "recomp/mods/mod_api_exports.hpp"
#include "recomp/rdram.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t* rdram = test::process_rdram();
    static const bool heap_placed = (recomp::place_recomp_heap(rdram, 0x81000000), true);
    (void)heap_placed;
    if (size > 4096) return 0;
    // The bytes end where RDRAM's window ends, so an unterminated string runs into the end.
    const std::uint32_t start = recomp::kKseg0Base + recomp::kRdramWindow - static_cast<std::uint32_t>(size);
    recomp::copy_to_rdram(rdram, start, data, size);
    const std::uint32_t first = size > 0 ? start + data[0] % static_cast<std::uint32_t>(size) : start;
    const std::string text = recomp::mods::read_mod_string(rdram, first);
    fuzz::check(text.size() <= recomp::kKseg0Base + recomp::kRdramWindow - first);
    fuzz::check(text.find('\0') == std::string::npos);

    RegisterContext ctx;
    recomp::mods::return_mod_string(rdram, &ctx, text);
    const auto block = static_cast<std::uint32_t>(ctx.r[reg::v0]);
    fuzz::check(block != 0);
    fuzz::check(recomp::mods::read_mod_string(rdram, block) == text);
    recomp::heap_free(rdram, rdram + recomp::rdram_offset(block));
    fuzz::check(recomp::heap_stats(rdram).allocated == 0);
    return 0;
}
