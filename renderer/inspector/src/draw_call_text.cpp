/*
 * Turns raw numbers from draw call state into text for an inspector, and works out which blender
 * setups need more than simple emulation. The naming functions are plain lookups; values outside a
 * table are shown as unknown or masked into range. combinerEquations cuts the two combiner words
 * into selectors, maps each to a shared input number and prints an equation that keeps the raw
 * selector beside the name. analyzeBlender decodes the blend cycles from the 64-bit other mode and
 * then classifies them. Nothing here keeps state between calls.
 */
#include "opal/inspector/draw_call_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "opal/draw_call_changes.hpp"
#include "opal/rsp_records.hpp"

namespace Opal {

namespace {

// The cast to int makes large values print as negative: 0xFFFFFFFF gives "Unknown (-1)".
std::string unknown(std::uint32_t value) {
    char text[32];
    std::snprintf(text, sizeof(text), "Unknown (%d)", static_cast<int>(value));
    return text;
}

// Indexed by the common input numbers that the mapColor functions return, so the order of this
// table and the constants in those functions must change together. colorInputName repeats the
// count of 21 as its bound.
const char* const kColorInputs[] = {
    "C_COMBINED",      "C_TEXEL0",     "C_TEXEL1",       "C_PRIMITIVE",     "C_SHADE",         "C_ENVIRONMENT",
    "C_KEY_CENTER",    "C_KEY_SCALE",  "C_COMBINED_ALPHA", "C_TEXEL0_ALPHA", "C_TEXEL1_ALPHA", "C_PRIMITIVE_ALPHA",
    "C_SHADE_ALPHA",   "C_ENV_ALPHA",  "C_LOD_FRACTION", "C_PRIM_LOD_FRAC", "C_NOISE",         "C_K4",
    "C_K5",            "C_ONE",        "C_ZERO",
};
const char* const kAlphaInputs[] = {"A_COMBINED",     "A_TEXEL0",        "A_TEXEL1", "A_PRIMITIVE", "A_SHADE",
                                    "A_ENVIRONMENT", "A_LOD_FRACTION", "A_PRIM_LOD_FRAC", "A_ONE",   "A_ZERO"};

const char* colorInputName(std::uint32_t common) { return common < 21 ? kColorInputs[common] : "C_UNKNOWN"; }
const char* alphaInputName(std::uint32_t common) { return common < 10 ? kAlphaInputs[common] : "A_UNKNOWN"; }

// Selector values to the common input numbers, by the selector's place in the equation.
std::uint32_t mapColorSubA(std::uint32_t v) { return v <= 5 ? v : v == 6 ? 19 : v == 7 ? 16 : 20; }
// Selectors 0 to 5 mean the same in each color place; 6 and above depend on the place. Here 6 is
// C_KEY_CENTER and 7 is C_K4, while in the first place they are C_ONE and C_NOISE. Anything higher
// is C_ZERO.
std::uint32_t mapColorSubB(std::uint32_t v) { return v <= 5 ? v : v == 6 ? 6 : v == 7 ? 17 : 20; }
// The multiplier has a five-bit selector and so reaches more inputs. Values 8 to 14 shift up by
// one onto the alpha and LOD entries: 8 becomes 9, C_TEXEL0_ALPHA, and 14 becomes 15,
// C_PRIM_LOD_FRAC.
std::uint32_t mapColorMul(std::uint32_t v) {
    if (v <= 5) return v;
    if (v == 6) return 7;
    if (v == 7) return 8;
    if (v <= 14) return v + 1;
    return v == 15 ? 18 : 20;
}
std::uint32_t mapColorAdd(std::uint32_t v) { return v <= 5 ? v : v == 6 ? 19 : 20; }
std::uint32_t mapAlphaSubAdd(std::uint32_t v) { return v <= 5 ? v : v == 6 ? 8 : 9; }
// Unlike in the other alpha places, selector 0 here is A_LOD_FRACTION instead of A_COMBINED, and 6
// is A_PRIM_LOD_FRAC instead of A_ONE.
std::uint32_t mapAlphaMul(std::uint32_t v) { return v == 0 ? 6 : v <= 5 ? v : v == 6 ? 7 : 9; }

// bits must stay below 32, since a shift by the full word width is undefined. For example,
// field(0x00500000, 20, 4) is 5.
std::uint32_t field(std::uint32_t word, int low, int bits) { return (word >> low) & ((1u << bits) - 1); }

// Takes each selector twice, mapped for the name and raw for the number in brackets, so that
// different selectors sharing a name can still be told apart. Color selectors 1, 15, 4 and 7 give
// "(C_TEXEL0(1) - C_ZERO(15)) * C_SHADE(4) + C_ZERO(7)".
template <typename Name>
std::string equation(Name name, std::uint32_t a, std::uint32_t ma, std::uint32_t b, std::uint32_t mb, std::uint32_t c,
                     std::uint32_t mc, std::uint32_t d, std::uint32_t md) {
    auto term = [&](std::uint32_t common, std::uint32_t raw) { return std::string(name(common)) + "(" + std::to_string(raw) + ")"; };
    return "(" + term(ma, a) + " - " + term(mb, b) + ") * " + term(mc, c) + " + " + term(md, d);
}

}  // namespace

std::string colorFormatText(std::uint32_t fmt) {
    switch (fmt) {
    case 0: return "G_IM_FMT_RGBA";
    case 2: return "G_IM_FMT_CI";
    case 3: return "G_IM_FMT_IA";
    case 4: return "G_IM_FMT_I";
    default: return unknown(fmt);
    }
}

std::string pixelSizeText(std::uint32_t siz) {
    static const char* const kNames[] = {"G_IM_SIZ_4b", "G_IM_SIZ_8b", "G_IM_SIZ_16b", "G_IM_SIZ_32b"};
    return siz < 4 ? kNames[siz] : unknown(siz);
}

std::string addressingText(std::uint32_t mode) {
    static const char* const kNames[] = {"G_TX_WRAP", "G_TX_MIRROR", "G_TX_CLAMP", "G_TX_MIRROR | G_TX_CLAMP"};
    return mode < 4 ? kNames[mode] : unknown(mode);
}

// The step has ten fraction bits, so 1024 prints as 1.000000. The integer is sign-extended to 32
// bits before it is printed unsigned: -1024 shows as 4294966272 (-1.000000).
std::string rectangleStepText(const char* label, std::int16_t step) {
    char text[96];
    std::snprintf(text, sizeof(text), "%s: %u (%0.6f)", label, static_cast<unsigned>(static_cast<std::int32_t>(step)),
                  step / 1024.0);
    return text;
}

const char* drawCallChangeName(std::uint32_t kind) {
    switch (kind) {
    case DrawCallChange::Zero: return "Zero";
    case DrawCallChange::UID: return "UID";
    case DrawCallChange::Tris: return "Tris";
    case DrawCallChange::Scissor: return "Scissor";
    case DrawCallChange::Combine: return "Combine";
    case DrawCallChange::Texture: return "Texture";
    case DrawCallChange::OtherMode: return "OtherMode";
    case DrawCallChange::GeometryMode: return "GeometryMode";
    case DrawCallChange::PrimColor: return "PrimColor";
    case DrawCallChange::EnvColor: return "EnvColor";
    case DrawCallChange::FogColor: return "FogColor";
    case DrawCallChange::FillColor: return "FillColor";
    case DrawCallChange::BlendColor: return "BlendColor";
    case DrawCallChange::Lights: return "Lights";
    case DrawCallChange::Extended: return "Extended";
    default: return "Unknown";
    }
}

std::string matrixGroupText(const MatrixGroup& g) {
    char text[192];
    std::snprintf(text, sizeof(text),
                  "0x%08X (POS %u ROT %u SCA %u SKEW %u PERSP %u VERT %u TC %u TILE %u LOOKAT %u ORDER %u ASPECT %u EDIT %u)",
                  g.id, unsigned{g.pos}, unsigned{g.rot}, unsigned{g.scale}, unsigned{g.skew}, unsigned{g.persp},
                  unsigned{g.vert}, unsigned{g.tc}, unsigned{g.tile}, unsigned{g.lookAt}, unsigned{g.order},
                  unsigned{g.aspect}, unsigned{g.edit});
    return text;
}

// Each corner is translate minus ratio times scale, in quarter units rounded to nearest. With
// translate 160, scale 160 and ratios 1 and -1, x runs from 0 to 1280, which is 320 times 4. The
// final min and max give left, top, right, bottom order whatever the sign of the scale.
std::array<std::int32_t, 4> viewportRect(const std::array<float, 3>& s, const std::array<float, 3>& t,
                                         const std::array<std::int16_t, 4>& r) {
    auto corner = [](float translate, std::int16_t ratio, float scale) {
        return static_cast<std::int32_t>(std::lround((translate - static_cast<float>(ratio) * scale) * 4.0f));
    };
    const std::int32_t x0 = corner(t[0], r[0], s[0]), y0 = corner(t[1], r[1], s[1]);
    const std::int32_t x1 = corner(t[0], r[2], s[0]), y1 = corner(t[1], r[3], s[1]);
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// The mask keeps the selector inside the four names, so no unknown case is needed; the two
// functions below do the same.
const char* blenderColorName(std::uint32_t s) {
    static const char* const kNames[] = {"CC_OR_BLENDER", "FRAMEBUFFER_COLOR", "BLEND_COLOR", "FOG_COLOR"};
    return kNames[s & 3];
}
const char* blenderAlphaName(std::uint32_t s) {
    static const char* const kNames[] = {"CC_ALPHA", "FOG_ALPHA", "SHADE_ALPHA", "ZERO"};
    return kNames[s & 3];
}
const char* blenderFactorName(std::uint32_t s) {
    static const char* const kNames[] = {"ONE_MINUS_A", "FRAMEBUFFER_ALPHA", "ONE", "ZERO"};
    return kNames[s & 3];
}

// Cycle 0 picks the first cycle's fields, any other value the second's. In the second cycle aa and
// ac move from w0 to w1, so one set of offsets can't be derived from the other by a fixed shift.
CombinerEquations combinerEquations(std::uint32_t w0, std::uint32_t w1, std::uint32_t cycle) {
    std::uint32_t a, b, c, d, aa, ab, ac, ad;
    if (cycle == 0) {
        a = field(w0, 20, 4), c = field(w0, 15, 5), aa = field(w0, 12, 3), ac = field(w0, 9, 3);
        b = field(w1, 28, 4), d = field(w1, 15, 3), ab = field(w1, 12, 3), ad = field(w1, 9, 3);
    } else {
        a = field(w0, 5, 4), c = field(w0, 0, 5), aa = field(w1, 21, 3), ac = field(w1, 18, 3);
        b = field(w1, 24, 4), d = field(w1, 6, 3), ab = field(w1, 3, 3), ad = field(w1, 0, 3);
    }
    return {equation(colorInputName, a, mapColorSubA(a), b, mapColorSubB(b), c, mapColorMul(c), d, mapColorAdd(d)),
            equation(alphaInputName, aa, mapAlphaSubAdd(aa), ab, mapAlphaSubAdd(ab), ac, mapAlphaMul(ac), ad,
                     mapAlphaSubAdd(ad))};
}

BlenderAnalysis analyzeBlender(std::uint64_t otherMode) {
    BlenderAnalysis r;
    const auto low = static_cast<std::uint32_t>(otherMode);
    // Bits 52 and 53 are the cycle type: 0 is one cycle, 1 is two cycles, and the other two modes
    // use no blender cycles.
    const auto type = static_cast<std::uint32_t>((otherMode >> 52) & 3);
    r.cyclesUsed = type == 1 ? 2 : type == 0 ? 1 : 0;
    // With bit 14 clear the last cycle isn't computed, so a two-cycle mode leaves one and a
    // one-cycle mode leaves none.
    r.cyclesComputed = (low & (1u << 14)) != 0 ? r.cyclesUsed : (r.cyclesUsed > 0 ? r.cyclesUsed - 1 : 0);
    for (std::uint32_t i = 0; i < 2; ++i) {
        BlenderCycle& c = r.cycles[i];
        // The second cycle's selectors sit two bits below the first's, so p moves from bit 30 to
        // bit 28.
        const int shift = i == 0 ? 0 : -2;
        c.p = field(low, 30 + shift, 2), c.a = field(low, 26 + shift, 2), c.m = field(low, 22 + shift, 2),
        c.b = field(low, 18 + shift, 2);
        // Selectors are decoded for both cycles, but the flags of a cycle that isn't computed keep
        // their defaults.
        if (i >= r.cyclesComputed) continue;
        // The blend reduces to one input when either weight is zero, or when p and m are the same
        // color and the weights add up to one.
        c.passthrough = c.a == 3 || c.b == 3 || (c.p == c.m && c.b == 0);
        // A b of 0, ONE_MINUS_A, keeps the two weights summing to one; with FRAMEBUFFER_ALPHA or
        // ONE the sum can pass it.
        c.numeratorCanOverflow = !c.passthrough && c.b != 0;
        c.usesFramebufferColor = c.p == 1 || c.m == 1;
    }
    const BlenderCycle& c0 = r.cycles[0];
    const BlenderCycle& c1 = r.cycles[1];
    const bool two = r.cyclesComputed == 2;
    const bool firstOverflows = c0.numeratorCanOverflow && c0.usesFramebufferColor;
    // A first cycle that may overflow with the framebuffer color rules out simple emulation by
    // itself. With a single cycle there is no pair to classify, so the approximation keeps its
    // default.
    if (firstOverflows) {
        r.simpleEmulation = false;
        if (!two) return r;
    } else if (two && ((c0.usesFramebufferColor && !c0.passthrough) || (c1.numeratorCanOverflow && c1.usesFramebufferColor))) {
        r.simpleEmulation = false;
    } else {
        return r;
    }
    const std::uint32_t P0 = c0.p, A0 = c0.a, M0 = c0.m, B0 = c0.b, P1 = c1.p, A1 = c1.a, M1 = c1.m, B1 = c1.b;
    // Gives 2 only when B1 is 0 and one of two patterns holds: P0 and A0 are 0 with A1 nonzero, or
    // B0 and P1 are 0 with M1 equal to 1. Otherwise it gives 0.
    auto finalTest = [&] {
        return (((P0 != 0 || A0 != 0 || A1 == 0) && (B0 != 0 || P1 != 0 || M1 != 1)) || B1 != 0) ? 0u : 2u;
    };
    if (P0 != 0) {
        r.approximation = (P0 == 1 || M0 != 1) ? 0u : finalTest();
    } else if (M0 != 1) {
        r.approximation = 0;
    } else if (A0 == 0) {
        if (B0 != 0 || P1 != 0 || M1 != 1) {
            r.approximation = 0;
        } else if (A1 == 0) {
            // Reached when both cycles blend CC_OR_BLENDER with FRAMEBUFFER_COLOR by CC_ALPHA and
            // the first uses ONE_MINUS_A. If the second does too, the result is 1.
            r.approximation = B1 != 0 ? 0u : 1u;
        } else {
            r.approximation = finalTest();
        }
    } else {
        r.approximation = finalTest();
    }
    return r;
}

}  // namespace Opal
