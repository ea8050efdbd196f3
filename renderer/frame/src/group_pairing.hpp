#pragma once

#include <cstdint>
#include <vector>

#include "match_pass.hpp"

// The pairing step of one projection group matching on the workload thread: which world
// transforms, RDP tiles and look-ats of the current group continue which of the paired previous
// group, through draw calls of equal keys. Two ways give the same matches in the same order:
// the literal one examines every combination of equal-key draw calls and collects ordered pair
// sets (the reference, and the benchmark's baseline); the indexed one groups the draw calls by
// key, transform span and offset, scores each world transform's candidates eight or four at a
// time and chooses greedily through a heap, and takes tiles and look-ats with per-list cursors.
namespace Opal {

inline constexpr std::uint32_t kTileFlag = 1u << 31;
inline constexpr std::uint32_t kWorldFlag = 1u << 30;
inline constexpr std::uint32_t kLightingTexgen = 0x20000u | 0x40000u;  // lighting and texture generation

// A draw call of a group, keyed as drawCallKey makes it.
struct KeyedCall {
    std::uint64_t key = 0;
    std::uint32_t value = 0;  // bit 31 tile flag, bit 30 world flag, bits 10-29 call, bits 0-9 position
    bool autoTile = false;
};

// The two groups of one pairing and the records it writes.
struct GroupPairing {
    GameFrame::MatchPass& pass;
    std::uint32_t w = 0;
    std::uint32_t pw = 0;
    const Workload& workload;
    const Workload& prevWorkload;
    const WorkloadDrawData& cur;
    const WorkloadDrawData& prev;
    WorkloadMatch& m;
    const WorkloadMatch* pm = nullptr;
    const ProjectionGroup& group;
    const ProjectionGroup& previousGroup;
    const float4x4& viewProj;      // of the current group's first projection
    const float4x4& prevViewProj;  // of the previous group's first projection
    // The draw calls of both groups, in group order (taken over and reordered by the indexed way).
    std::vector<KeyedCall>& currentCalls;
    std::vector<KeyedCall>& previousCalls;

    const DrawCall& currentCall(std::uint32_t value) const;
    const DrawCall& previousCall(std::uint32_t value) const;
    // World transform a continues b through a draw-call pair: equal group ids, the default
    // group or an id matched through draw calls.
    bool worldCandidate(std::uint32_t a, std::uint32_t b) const;
    std::uint32_t currentLookAt(const DrawCall& call) const;
    std::uint32_t previousLookAt(const DrawCall& call) const;

    // The matches themselves, in the order the pairing finds them.
    void matchWorld(std::uint32_t a, std::uint32_t b);
    // False (nothing written) when a or b is out of range, already taken, or their layouts differ.
    bool matchTile(std::uint32_t a, std::uint32_t b);
    bool matchLookAt(std::uint32_t a, std::uint32_t b);

    // Similarity score of world transform pair (a, b); false when the pair is no candidate.
    bool worldScore(std::uint32_t a, std::uint32_t b, float& score) const;
};

// Tiles pair only with equal formats, sizes, strides, masks, clamp-mirror words and shifts.
bool sameTileLayout(const RDPTile& current, const RDPTile& previous);
// The two pieces of the similarity score that depend on one transform alone.
float determinant3(const float4x4& m);
// p x m, divided by its w unless |w| is below 0.000001.
float4 projectPoint(const float4& p, const float4x4& m);

void pairLiterally(GroupPairing& pairing);
void pairIndexed(GroupPairing& pairing);

}  // namespace Opal
