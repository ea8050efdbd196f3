// The RDP colour combiner, (A - B) * C + D for colour and alpha, one or two cycles, and the
// blender with its three emulation modes, alpha compare and dithering.
#ifndef RASTER_COMBINER_HLSLI
#define RASTER_COMBINER_HLSLI

#include "raster_interface.hlsli"

struct CombinerInputs {
    float4 texel0;
    float4 texel1;
    float4 prim;
    float4 shade;
    float4 env;
    float4 keyCenter;
    float4 keyScale;
    float4 noise;
    float lodFraction;
    float primLodFraction;
    float convertK4;
    float convertK5;
};

struct CombinerCycle {
    uint a;
    uint b;
    uint c;
    uint d;
    uint aa;
    uint ab;
    uint ac;
    uint ad;
};

// The selectors of cycle k (0 or 1) in the SetCombine words.
CombinerCycle combinerCycle(uint ccL, uint ccH, uint k) {
    CombinerCycle cc;
    if (k == 0u) {
        cc.a = (ccL >> 20) & 15u;
        cc.c = (ccL >> 15) & 31u;
        cc.aa = (ccL >> 12) & 7u;
        cc.ac = (ccL >> 9) & 7u;
        cc.b = (ccH >> 28) & 15u;
        cc.d = (ccH >> 15) & 7u;
        cc.ab = (ccH >> 12) & 7u;
        cc.ad = (ccH >> 9) & 7u;
    } else {
        cc.a = (ccL >> 5) & 15u;
        cc.c = ccL & 31u;
        cc.aa = (ccH >> 21) & 7u;
        cc.ac = (ccH >> 18) & 7u;
        cc.b = (ccH >> 24) & 15u;
        cc.d = (ccH >> 6) & 7u;
        cc.ab = (ccH >> 3) & 7u;
        cc.ad = ccH & 7u;
    }
    return cc;
}

// The inputs shared by several selectors: 0 combined, 1 texel 0, 2 texel 1, 3 primitive,
// 4 shade, 5 environment.
float4 commonInput(uint sel, float4 combined, CombinerInputs i) {
    float4 v = float4(0.0, 0.0, 0.0, 0.0);
    switch (sel) {
    case 0: v = combined; break;
    case 1: v = i.texel0; break;
    case 2: v = i.texel1; break;
    case 3: v = i.prim; break;
    case 4: v = i.shade; break;
    case 5: v = i.env; break;
    default: break;
    }
    return v;
}

float3 colorA(uint sel, float4 combined, CombinerInputs i) {
    float3 v = float3(0.0, 0.0, 0.0);
    if (sel < 6u) {
        v = commonInput(sel, combined, i).rgb;
    } else if (sel == 6u) {
        v = float3(1.0, 1.0, 1.0);
    } else if (sel == 7u) {
        v = i.noise.rgb;
    }
    return v;
}

float3 colorB(uint sel, float4 combined, CombinerInputs i) {
    float3 v = float3(0.0, 0.0, 0.0);
    if (sel < 6u) {
        v = commonInput(sel, combined, i).rgb;
    } else if (sel == 6u) {
        v = i.keyCenter.rgb;
    } else if (sel == 7u) {
        v = float3(i.convertK4, i.convertK4, i.convertK4);
    }
    return v;
}

float3 colorC(uint sel, float4 combined, CombinerInputs i) {
    float3 v = float3(0.0, 0.0, 0.0);
    switch (sel) {
    case 6: v = i.keyScale.rgb; break;
    case 7: v = combined.aaa; break;
    case 8: v = i.texel0.aaa; break;
    case 9: v = i.texel1.aaa; break;
    case 10: v = i.prim.aaa; break;
    case 11: v = i.shade.aaa; break;
    case 12: v = i.env.aaa; break;
    case 13: v = float3(i.lodFraction, i.lodFraction, i.lodFraction); break;
    case 14: v = float3(i.primLodFraction, i.primLodFraction, i.primLodFraction); break;
    case 15: v = float3(i.convertK5, i.convertK5, i.convertK5); break;
    default:
        if (sel < 6u) {
            v = commonInput(sel, combined, i).rgb;
        }
        break;
    }
    return v;
}

float3 colorD(uint sel, float4 combined, CombinerInputs i) {
    float3 v = float3(0.0, 0.0, 0.0);
    if (sel < 6u) {
        v = commonInput(sel, combined, i).rgb;
    } else if (sel == 6u) {
        v = float3(1.0, 1.0, 1.0);
    }
    return v;
}

// Alpha A, B and D: 0 combined, 1 texel 0, 2 texel 1, 3 primitive, 4 shade, 5 environment, 6 one.
float alphaABD(uint sel, float4 combined, CombinerInputs i) {
    float v = 0.0;
    if (sel < 6u) {
        v = commonInput(sel, combined, i).a;
    } else if (sel == 6u) {
        v = 1.0;
    }
    return v;
}

// Alpha C: 0 LOD fraction, 1 to 5 as above, 6 primitive LOD fraction.
float alphaC(uint sel, float4 combined, CombinerInputs i) {
    float v = 0.0;
    if (sel == 0u) {
        v = i.lodFraction;
    } else if (sel < 6u) {
        v = commonInput(sel, combined, i).a;
    } else if (sel == 6u) {
        v = i.primLodFraction;
    }
    return v;
}

float4 combineCycle(CombinerCycle cc, float4 combined, CombinerInputs i) {
    const float3 rgb = (colorA(cc.a, combined, i) - colorB(cc.b, combined, i)) * colorC(cc.c, combined, i) +
                       colorD(cc.d, combined, i);
    const float a = (alphaABD(cc.aa, combined, i) - alphaABD(cc.ab, combined, i)) * alphaC(cc.ac, combined, i) +
                    alphaABD(cc.ad, combined, i);
    return saturate(float4(rgb, a));
}

// One cycle runs the second cycle's selectors; two cycles run both, the second with the texels
// exchanged (its texel 0 is the pixel's texel 1).
float4 combine(uint ccL, uint ccH, bool twoCycles, CombinerInputs inputs) {
    float4 result = float4(0.0, 0.0, 0.0, 0.0);
    if (twoCycles) {
        const float4 first = combineCycle(combinerCycle(ccL, ccH, 0u), float4(0.0, 0.0, 0.0, 0.0), inputs);
        CombinerInputs swapped = inputs;
        swapped.texel0 = inputs.texel1;
        swapped.texel1 = inputs.texel0;
        result = combineCycle(combinerCycle(ccL, ccH, 1u), first, swapped);
    } else {
        result = combineCycle(combinerCycle(ccL, ccH, 1u), float4(0.0, 0.0, 0.0, 0.0), inputs);
    }
    return result;
}

// Blender selectors of cycle k: P and M (0 pixel, 1 memory, 2 blend colour, 3 fog colour), A (0
// pixel alpha, 1 fog alpha, 2 shade alpha, 3 zero), B (0 one minus A, 1 memory alpha, 2 one,
// 3 zero).
struct BlenderCycle {
    uint p;
    uint a;
    uint m;
    uint b;
};

BlenderCycle blenderCycle(uint omL, uint k) {
    BlenderCycle bc;
    const uint shift = k == 0u ? 0u : 2u;
    bc.p = (omL >> (30u - shift)) & 3u;
    bc.a = (omL >> (26u - shift)) & 3u;
    bc.m = (omL >> (22u - shift)) & 3u;
    bc.b = (omL >> (18u - shift)) & 3u;
    return bc;
}

float3 blenderColor(uint sel, float3 pixel, float4 blend, float4 fog) {
    float3 v = pixel;
    if (sel == 2u) {
        v = blend.rgb;
    } else if (sel == 3u) {
        v = fog.rgb;
    }
    return v;
}

float blenderAlpha(uint sel, float pixelAlpha, float shadeAlpha, float4 fog) {
    float v = 0.0;
    if (sel == 0u) {
        v = pixelAlpha;
    } else if (sel == 1u) {
        v = fog.a;
    } else if (sel == 2u) {
        v = shadeAlpha;
    }
    return v;
}

float blenderWeightB(uint sel, float a) {
    float v = 1.0 - a;
    if (sel == 2u) {
        v = 1.0;
    } else if (sel == 3u) {
        v = 0.0;
    }
    return v;
}

// One blender cycle over `c` (the pixel, or the first cycle's result). A cycle without the memory
// colour is evaluated here (w stays 1); a cycle with it leaves the fixed-function stage
// color * w + memory * (1 - w): M memory gives color P and w = A, P memory gives color M and
// w = B. Without FORCE_BL a covered pixel takes P alone (memory: w = 0). The memory alpha as B
// reads as 1 - A.
void blendCycle(BlenderCycle bc, bool forceBlend, float pixelAlpha, float shadeAlpha, float4 blendColor,
                float4 fog, inout float3 c, inout float w) {
    const float a = blenderAlpha(bc.a, pixelAlpha, shadeAlpha, fog);
    const float b = blenderWeightB(bc.b, a);
    if (!forceBlend) {
        if (bc.p == 1u) {
            w = 0.0;
        } else {
            c = blenderColor(bc.p, c, blendColor, fog);
        }
    } else if (bc.m == 1u && bc.p != 1u) {
        c = blenderColor(bc.p, c, blendColor, fog);
        w = a;
    } else if (bc.p == 1u && bc.m != 1u) {
        c = blenderColor(bc.m, c, blendColor, fog);
        w = b;
    } else if (bc.p == 1u) {
        w = 0.0;
    } else {
        c = blenderColor(bc.p, c, blendColor, fog) * a + blenderColor(bc.m, c, blendColor, fog) * b;
    }
}

// The blender for `cycles` (0 none, 1 or 2), writing the colour and the weight of the
// fixed-function blend (see blendCycle). With two cycles only one can meet the memory colour:
// emulation modes 0 and 1 give it to the second cycle (the first reads memory as the pixel),
// mode 2 to the first (the second cycle is left out).
void blend(uint omL, uint cycles, uint emulationMode, float4 pixel, float shadeAlpha, float4 blendColor,
           float4 fog, out float3 color, out float weight) {
    const bool forceBlend = ((omL >> 14) & 1u) != 0u;
    float3 c = pixel.rgb;
    float w = 1.0;
    if (cycles == 1u) {
        blendCycle(blenderCycle(omL, 0u), forceBlend, pixel.a, shadeAlpha, blendColor, fog, c, w);
    } else if (cycles == 2u) {
        BlenderCycle first = blenderCycle(omL, 0u);
        if (emulationMode == 2u) {
            blendCycle(first, forceBlend, pixel.a, shadeAlpha, blendColor, fog, c, w);
        } else {
            first.p = first.p == 1u ? 0u : first.p;
            first.m = first.m == 1u ? 0u : first.m;
            float ignored = 1.0;
            blendCycle(first, true, pixel.a, shadeAlpha, blendColor, fog, c, ignored);
            blendCycle(blenderCycle(omL, 1u), forceBlend, pixel.a, shadeAlpha, blendColor, fog, c, w);
        }
    }
    color = c;
    weight = w;
}

// The 4x4 dither patterns (values 0 to 7).
float ditherValue(uint pattern, uint2 pixel, float noise) {
    const uint x = pixel.x & 3u;
    const uint y = pixel.y & 3u;
    float v = 0.0;
    if (pattern == 0u) {
        // Magic square.
        const uint magic = (y == 0u) ? (x == 0u ? 0u : (x == 1u ? 6u : (x == 2u ? 1u : 7u)))
                         : (y == 1u) ? (x == 0u ? 4u : (x == 1u ? 2u : (x == 2u ? 5u : 3u)))
                         : (y == 2u) ? (x == 0u ? 3u : (x == 1u ? 5u : (x == 2u ? 2u : 4u)))
                                     : (x == 0u ? 7u : (x == 1u ? 1u : (x == 2u ? 6u : 0u)));
        v = float(magic);
    } else if (pattern == 1u) {
        // Bayer.
        const uint bayer = (y == 0u) ? (x == 0u ? 0u : (x == 1u ? 4u : (x == 2u ? 1u : 5u)))
                         : (y == 1u) ? (x == 0u ? 6u : (x == 1u ? 2u : (x == 2u ? 7u : 3u)))
                         : (y == 2u) ? (x == 0u ? 1u : (x == 1u ? 5u : (x == 2u ? 0u : 4u)))
                                     : (x == 0u ? 7u : (x == 1u ? 3u : (x == 2u ? 6u : 2u)));
        v = float(bayer);
    } else if (pattern == 2u) {
        v = floor(noise * 7.999);
    }
    return v;
}

#endif
