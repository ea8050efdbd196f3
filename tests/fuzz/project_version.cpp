// Version text from mod manifests: any bytes parse or fail, never crash, and a parsed version
// has every number in its range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "recomp/runtime_state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    recomp::ProjectVersion version{};
    if (recomp::parse_project_version(text, version)) {
        for (std::int32_t part : {version.major, version.minor, version.patch}) {
            if (part < 0 || part > 65535) std::abort();
        }
    }
    return 0;
}
