#pragma once

#include <array>
#include <cstdint>
#include <string>

// The text forms the debugger shows a draw call in: the image format and pixel-size names, tile
// addressing, the colour combiner's equations and the blender's analysis. Pure functions.
namespace Opal {

struct MatrixGroup;

// Bits low to high (inclusive) of a word.
constexpr std::uint32_t bitRange(std::uint32_t word, int low, int high) {
    return (word >> low) & (high - low >= 31 ? 0xFFFFFFFFu : ((1u << (high - low + 1)) - 1));
}

std::string colorFormatText(std::uint32_t fmt);
std::string pixelSizeText(std::uint32_t siz);
std::string addressingText(std::uint32_t mode);
// "<label>: %u (%0.6f)": a rectangle's 5.10 texture step sign-extended and shown unsigned, then
// as a fraction (a negative step prints as a large number and a negative fraction).
std::string rectangleStepText(const char* label, std::int16_t step);
// The name of a draw-state change kind (a bit of a draw call's change mask), else "Unknown".
const char* drawCallChangeName(std::uint32_t kind);
// "0x%08X (POS %u ROT %u ... EDIT %u)": a transform group's id and its twelve flags.
std::string matrixGroupText(const MatrixGroup& group);
// The quarter-pixel rectangle of a viewport and its clip ratios (halves away from zero):
// {left, top, right, bottom}.
std::array<std::int32_t, 4> viewportRect(const std::array<float, 3>& scale, const std::array<float, 3>& translate,
                                         const std::array<std::int16_t, 4>& clipRatios);
const char* blenderColorName(std::uint32_t selector);  // the P and M inputs
const char* blenderAlphaName(std::uint32_t selector);  // the A input
const char* blenderFactorName(std::uint32_t selector);  // the B input

struct CombinerEquations {
    std::string color;
    std::string alpha;
};
// The equations of one combiner cycle (0 or 1) of the SetCombine words w0 (with opcode) and w1,
// each "(a(n) - b(n)) * c(n) + d(n)" with the inputs' names and raw selectors.
CombinerEquations combinerEquations(std::uint32_t w0, std::uint32_t w1, std::uint32_t cycle);

struct BlenderCycle {
    std::uint32_t p = 0, a = 0, m = 0, b = 0;
    bool passthrough = false;
    bool numeratorCanOverflow = false;
    bool usesFramebufferColor = false;
};
struct BlenderAnalysis {
    std::uint32_t cyclesUsed = 0;
    std::uint32_t cyclesComputed = 0;
    bool simpleEmulation = true;
    std::uint32_t approximation = 0;
    std::array<BlenderCycle, 2> cycles;
};
// otherMode: low word in bits 0-31, high word in bits 32-63.
BlenderAnalysis analyzeBlender(std::uint64_t otherMode);

}  // namespace Opal
