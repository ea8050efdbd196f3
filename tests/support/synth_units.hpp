#pragma once

#include <cstdint>
#include <utility>

#include "recomp/sections.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

// The synthesizer's units keep their handlers as N64 addresses; the program reaches them through
// the game's mapped sections. Tests and fuzz targets that build a synthesizer map them here.
namespace test {

inline void map_synth_unit_handlers() {
    static const std::pair<std::uint32_t, RecompiledFunction*> handlers[] = {
        {game::kMainBusParameter, func_8009B1C0}, {game::kMainBusPull, func_8009B1F0},
        {game::kLoaderParameter, func_8009B310},  {game::kLoaderRawPull, func_8009B4E4},
        {game::kLoaderAdpcmPull, func_8009B9BC},  {game::kResamplerParameter, func_8009BE60},
        {game::kResamplerPull, func_8009BF4C},    {game::kEnvMixerParameter, func_8009C274},
        {game::kEnvMixerPull, func_8009C86C},     {game::kAuxBusParameter, func_8009CDC0},
        {game::kAuxBusPull, func_8009CDF0},       {game::kSaveParameter, func_8009CED0},
        {game::kSavePull, func_8009CF04},         {game::kEffectLiveParameter, func_8009F418},
        {game::kEffectParameter, func_8009F674},  {game::kEffectPull, func_8009F68C},
    };
    for (const auto& [vram, fn] : handlers) {
        recomp::map_function_at_vram(static_cast<std::int32_t>(vram), fn);
    }
}

}  // namespace test
