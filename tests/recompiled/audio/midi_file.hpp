// Standard MIDI files built in the audio tests: one header chunk (format 0, one track) and the
// track's event bytes, staged into RDRAM and opened with the game's reader.
#pragma once

#include <cstdint>
#include <vector>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "support/staging.hpp"

namespace test::audio {

inline std::vector<std::uint8_t> midi_file(const std::vector<std::uint8_t>& track, std::uint16_t division = 96,
                                           std::uint16_t format = 0, std::uint16_t tracks = 1) {
    std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    for (const std::uint16_t half : {format, tracks, division}) {
        out.push_back(static_cast<std::uint8_t>(half >> 8));
        out.push_back(static_cast<std::uint8_t>(half));
    }
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    append_be32(out, static_cast<std::uint32_t>(track.size()));
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

// Stages file at data and opens the sequence record at sequence on it.
inline void open_sequence(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t sequence, std::uint32_t data,
                          const std::vector<std::uint8_t>& file) {
    stage_bytes(rdram, data, file);
    recomp::call(rdram, ctx, func_8009D6E8, sequence, data, static_cast<std::int32_t>(file.size()));
}

// The header chunk and the track chunk's head come before the track's first event.
inline constexpr std::uint32_t kTrackOffset = 22;

}  // namespace test::audio
