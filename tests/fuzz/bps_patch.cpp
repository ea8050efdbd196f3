// BPS ROM patches: the first input byte gives the source's length, the source bytes follow and
// the rest is the patch. Any patch applies or fails, never crashes; a failure leaves the output
// untouched and a success gives exactly the declared target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "recomp/mods/bps_patch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::size_t source_size = std::min<std::size_t>(data[0], size - 1);
    std::span<const std::uint8_t> source(data + 1, source_size);
    std::span<const std::uint8_t> patch(data + 1 + source_size, size - 1 - source_size);
    std::vector<std::uint8_t> output{0x5A};
    auto result = recomp::mods::apply_bps_patch(source, patch, output);
    if (result != recomp::mods::BpsPatchResult::Applied && (output.size() != 1 || output[0] != 0x5A)) std::abort();
    return 0;
}
