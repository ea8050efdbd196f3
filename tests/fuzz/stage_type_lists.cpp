// The stage's word list and object type list over any bytes of a stage data block, placed so that
// a list without its end mark runs to the end of the console's memory: the copy stops at the end
// mark or there, the words copied are the list's own, and each stage type gets its entry's fields.
#include <cstddef>
#include <cstdint>

#include "fuzz_rdram.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"

namespace {

constexpr std::uint32_t kStackTop = 0x80180000;
constexpr std::uint32_t kConsoleEnd = 0x80800000;
constexpr std::uint32_t kBlockRoom = 0x20000;

std::uint8_t* rdram() {
    static std::uint8_t* base = test::process_rdram();
    return base;
}

using fuzz::check;

}  // namespace

// Input: two bytes, the type list's word offset in the block; then the block's bytes, which end
// where the console's memory ends.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size - 2 > kBlockRoom) return 0;
    std::uint8_t* memory = rdram();
    const auto bytes = static_cast<std::uint32_t>(size - 2) & ~3u;
    const std::uint32_t block = kConsoleEnd - bytes;
    recomp::copy_to_rdram(memory, block, data + 2, bytes);
    const std::uint32_t types = block + ((4u * ((std::uint32_t{data[0]} << 8) | data[1])) % (bytes + 4));

    RegisterContext ctx{};
    ctx.r[reg::sp] = recomp::sign_extend(kStackTop);
    recomp::call<void>(memory, &ctx, func_8001CFD0, block, types);

    // Words copied past the stage types' records were written over by the type copy.
    const std::uint32_t first_type = game::kGameObjectTypes + 150 * game::GameObjectTypeInfo::kSize;
    for (std::uint32_t at = block; at + 4 <= kConsoleEnd && game::kStageWordList + (at - block) < first_type; at += 4) {
        const std::uint32_t word = recomp::load_u32(memory, at);
        if (word == 0) break;
        check(recomp::load_u32(memory, game::kStageWordList + (at - block)) == word);
    }
    for (std::uint32_t k = 0;; k++) {
        const game::StageObjectType entry = game::StageObjectType::element(memory, types, k);
        if (!recomp::console_memory_range_valid(entry.address(), game::StageObjectType::kSize) ||
            entry.model_parts() == 0) {
            break;
        }
        const auto type = game::GameObjectTypeInfo::element(memory, game::kGameObjectTypes, 150 + k);
        check(type.part_descriptions() == entry.model_parts() &&
              static_cast<std::uint16_t>(type.render_mode()) == entry.render_mode() &&
              type.callback() == entry.callback() && type.flags() == entry.flags());
    }
    return 0;
}
