// Linked into zento64_cartridge, the program built for the test cartridge: the run's stand-ins
// (stand_ins.hpp) take the place of the functions not built yet that the game reaches, so that the
// program gets as far on the cartridge as the built game code goes. Each says once on standard
// error that it was reached. A function not in the list still ends the program where it is reached.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "cartridge/stand_ins.hpp"
#include "recomp/unbuilt.hpp"

namespace {

using test::cartridge::kStandIns;

template <std::size_t N>
void stand_in(std::uint8_t*, RegisterContext*) {
    static std::once_flag once;
    std::call_once(once, [] {
        std::fprintf(stderr, "Function %s is not built yet; this test build stands a no-op in for it\n",
                     kStandIns.at(N).c_str());
        std::fflush(stderr);
    });
}

template <std::size_t... I>
constexpr std::array<RecompiledFunction*, sizeof...(I)> make_stand_ins(std::index_sequence<I...>) {
    return {&stand_in<I>...};
}
constexpr auto kNoOps = make_stand_ins(std::make_index_sequence<16>());

[[maybe_unused]] const bool g_installed = [] {
    if (kStandIns.size() > kNoOps.size()) {
        std::fprintf(stderr, "too many stand-ins\n");
        std::abort();
    }
    for (std::size_t i = 0; i < kStandIns.size(); i++) recomp::install_fake(kStandIns[i], kNoOps[i]);
    return true;
}();

}  // namespace
