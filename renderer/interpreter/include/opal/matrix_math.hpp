#pragma once

#include <array>
#include <cstdint>

// The renderer's matrix and projection math. Matrices are 4x4 floats stored row by row and used
// with row vectors (p x M, translation in row 3). Free functions without state; any thread.
namespace Opal {

using float4 = std::array<float, 4>;
using float4x4 = std::array<float4, 4>;
using float3x3 = std::array<float4, 3>;  // three rows; the fourth float of each carries nothing

struct float2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct DecomposedTransform {
    float4 rotation{};     // quaternion x, y, z, w
    float4 scale{};        // x, y, z
    float4 skew{};         // yz, xz, xy
    float4 translation{};  // x, y, z, 1
    float4 perspective{};
    bool flipped = false;
    bool valid = false;

    DecomposedTransform() = default;
    explicit DecomposedTransform(const float4x4& m);
};

const float4x4& identityMatrix();
void multiplyMatrix(float4x4& out, const float4x4& a, const float4x4& b);  // out = a x b
float4x4 multiplyMatrix(const float4x4& a, const float4x4& b);
float4x4 invertMatrix(const float4x4& m);  // plain cofactor inverse; no guard against singular input

// The console's fixed-point matrix at a host pointer into RDRAM-ordered memory (halfwords swapped
// within each word): 16 integer halves then 16 fraction halves, row by row.
float4x4 fixedToFloatMatrix(const std::uint8_t* source);
void setMatrixFraction(float4x4& m, int row, int column, std::uint16_t fraction);
void setMatrixInteger(float4x4& m, int row, int column, std::uint16_t integer);

bool isAffineMatrix(const float4x4& m);
bool isIdentityMatrix(const float4x4& m);
bool hasMixedProjectionW(const float4x4& m);
void splitViewProjection(const float4x4& m, float4x4& view, float4x4& projection);

bool decomposeTransform(const float4x4& m, float4& rotation, float4& scale, float4& skew, float4& translation,
                        float4& perspective, bool& flipped);
DecomposedTransform lerpDecomposedTransform(const DecomposedTransform& from, const DecomposedTransform& to, float t,
                                            bool lerpTranslation, bool lerpRotation, bool lerpScale, bool lerpSkew,
                                            bool lerpPerspective, bool spherical);
float4x4 composeTransform(const float4& rotation, const float4& scale, const float4& skew, const float4& translation,
                          const float4& perspective);
float4x4 lerpMatrix(const float4x4& from, const float4x4& to, float t);
float4x4 lerpTransformParts(const float4x4& from, const float4x4& to, bool lerpTranslation, bool lerpLinear,
                            bool lerpColumn, float t);
float matrixDifference(const float4x4& a, const float4x4& b);

float3x3 copyMatrix3x3(const float4x4& m);
float3x3 normalizeRows3x3(const float3x3& m);
float trace3x3(const float3x3& m);
float3x3 rotationY(float angle);
float3x3 rotationX(float angle);
float4x4 translationMatrix(const float4& v);

float projectionFarPlane(const float4x4& m);
float projectionNearPlane(const float4x4& m);
float projectionFieldOfView(const float4x4& m);
float2 barycentricWeights2D(float2 p, float2 q, float2 r, float2 s);

float4 sin4(const float4& x);
float4 acos4(const float4& x);
float randomUnitFloat(std::uint32_t& seed);

}  // namespace Opal
