#pragma once

#include <array>
#include <cstdint>

// The GPU records of the RSP state that the vertex-processing shaders read, with their byte
// layouts fixed.
namespace Opal {

using float3 = std::array<float, 3>;

struct RSPViewport {
    float3 scale{};
    float scalePadding = 0.0f;
    float3 translate{};
    float translatePadding = 0.0f;
    bool operator==(const RSPViewport&) const = default;
};
static_assert(sizeof(RSPViewport) == 32);

struct RSPLight {
    float3 posDir{};
    std::uint32_t kc = 0;
    float3 col{};
    std::uint32_t kl = 0;
    float3 colc{};
    std::uint32_t kq = 0;
};
static_assert(sizeof(RSPLight) == 48);

struct RSPFog {
    float mul = 0.0f;
    float offset = 0.0f;
};
static_assert(sizeof(RSPFog) == 8);

struct RSPLookAt {
    float3 x{};
    float xPadding = 0.0f;
    float3 y{};
    float yPadding = 0.0f;
};
static_assert(sizeof(RSPLookAt) == 32);

// Per-matrix instructions for frame matching; the RSP stores, stacks and edits them.
struct MatrixGroup {
    std::uint32_t id = 0xFFFFFFFFu;
    std::uint8_t mode = 1;
    std::uint8_t pos = 2;
    std::uint8_t rot = 2;
    std::uint8_t scale = 2;
    std::uint8_t skew = 2;
    std::uint8_t persp = 2;
    std::uint8_t vert = 0;
    std::uint8_t tc = 0;
    std::uint8_t tile = 2;
    std::uint8_t lookAt = 2;
    std::uint8_t order = 1;
    std::uint8_t aspect = 0;
    std::uint8_t edit = 0;
    bool operator==(const MatrixGroup&) const = default;
};

}  // namespace Opal
