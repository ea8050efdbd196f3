// The raster shaders of the game's draws. One source serves the uber shader (SPECIALIZED 0: the
// draw's RenderParams are read from DynamicRenderParams) and the specialisable modules
// (SPECIALIZED 1: the RenderParams are specialisation constants 0 to 4, folded away per shader;
// SMOOTH 1 leaves out the flat-colour interpolant). Loop-free, as the specialisation requires.
//
// Vertex input: position (already projected; xy scaled by screenScale and offset by screenOffset
// times w), texture coordinate in texels, colour. Pixel output: SV_TARGET0 the colour, the alpha
// of SV_TARGET1 the weight the fixed-function blend gives it against the memory colour.
#ifndef SPECIALIZED
#define SPECIALIZED 0
#endif
#ifndef SMOOTH
#define SMOOTH 0
#endif

#include "raster_texture.hlsli"
#include "raster_combiner.hlsli"

#if SPECIALIZED
[[vk::constant_id(0)]] const uint rpOtherModeL = 0;
[[vk::constant_id(1)]] const uint rpOtherModeH = 0;
#ifndef VERTEX_STAGE
[[vk::constant_id(2)]] const uint rpColorCombinerL = 0;
[[vk::constant_id(3)]] const uint rpColorCombinerH = 0;
#endif
[[vk::constant_id(4)]] const uint rpFlagsValue = 0;
#endif

#ifdef VERTEX_STAGE
struct VertexOutput {
    float4 position : SV_POSITION;
    float2 uv : TEXCOORD0;
    float4 smoothColor : COLOR0;
#if !SMOOTH
    nointerpolation float4 flatColor : COLOR1;
#endif
};

VertexOutput VSMain(float4 iPosition : POSITION, float2 iUV : TEXCOORD0, float4 iColor : COLOR0) {
#if SPECIALIZED
    uint omL = rpOtherModeL;
    uint omH = rpOtherModeH;
    uint flags = rpFlagsValue;
#else
    const RenderParams rp = DynamicRenderParams[instanceRenderIndices[gRasterParams.renderIndex].instanceIndex];
    uint omL = rp.omL;
    uint omH = rp.omH;
    uint flags = rp.flags;
#endif
    VertexOutput o;
    // Positions are screen positions with the clip w: the screen scale and offset place them in
    // normalised coordinates, and the products with w make the rasteriser's divide by w restore
    // them (w is 1 for rectangles and 2D triangles).
    const float2 xy = (iPosition.xy * gRasterParams.screenScale + gRasterParams.screenOffset) * iPosition.w;
    // With the primitive's depth the pixel stage writes the depth; the vertex depth must not clip.
    float z = iPosition.z * iPosition.w;
    if (((omL >> 2) & 1u) != 0u) {
        z = 0.0;
    }
    o.position = float4(xy, z, iPosition.w);
    o.uv = iUV;
    // Copy and fill rectangles have no shade.
    o.smoothColor = iColor;
    if (((omH >> 20) & 3u) >= 2u && (flags & 1u) != 0u) {
        o.smoothColor = float4(1.0, 1.0, 1.0, 1.0);
    }
#if !SMOOTH
    o.flatColor = iColor;
#endif
    return o;
}
#else

RenderParams getRenderParams() {
    RenderParams rp;
#if SPECIALIZED
    rp.ccL = rpColorCombinerL;
    rp.ccH = rpColorCombinerH;
    rp.omL = rpOtherModeL;
    rp.omH = rpOtherModeH;
    rp.flags = rpFlagsValue;
#else
    rp = DynamicRenderParams[instanceRenderIndices[gRasterParams.renderIndex].instanceIndex];
#endif
    return rp;
}

float hashNoise(uint2 pixel, uint frame, uint salt) {
    uint h = pixel.x * 0x8da6b343u ^ pixel.y * 0xd8163841u ^ (frame + salt) * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return float(h & 0xFFFFu) / 65535.0;
}

// The two texels of the draw (tile 0 and tile 1 of its range, or the LOD pair).
void sampleTexels(RenderParams rp, RenderIndices ri, float2 uv, float2 uvDx, float2 uvDy, out float4 texel0,
                  out float4 texel1, out float lodFraction) {
    texel0 = float4(0.0, 0.0, 0.0, 0.0);
    texel1 = float4(0.0, 0.0, 0.0, 0.0);
    lodFraction = 0.0;
    const uint cycle = (rp.omH >> 20) & 3u;
    const bool dynamicTiles = (rp.flags & 0x80u) != 0u;
    const bool rawTMEM = (rp.flags & 0x100u) != 0u;
    const uint filterMode = (rp.omH >> 12) & 3u;
    uint filter = 0u;
    if (cycle < 2u && filterMode != 0u) {
        filter = (rp.flags & 0x10u) != 0u ? 1u : 2u;
    }
    uint first = 0u;
    uint second = ri.rdpTileCount > 1u ? 1u : 0u;
    const bool lodOn = ((rp.omH >> 16) & 1u) != 0u && cycle == 1u;
    const bool lodLevels = lodOn && ri.rdpTileCount > 1u;
    if (lodLevels) {
        // The LOD tiles: the level from the texel footprint (texels per pixel), the fraction
        // between it and the next one. A magnified texture reads level 0 with fraction 0; a
        // footprint that reaches the last level reads only it, with fraction 1.
        const float footprint = max(max(length(uvDx), length(uvDy)), 1.0 / 1024.0);
        const float level = floor(log2(max(footprint, 1.0)));
        const uint last = ri.rdpTileCount - 1u;
        if (level >= float(last)) {
            first = last;
            second = last;
            lodFraction = 1.0;
        } else {
            first = uint(level);
            second = first + 1u;
            lodFraction = footprint < 1.0 ? 0.0 : saturate(footprint / exp2(level) - 1.0);
        }
    }
    const bool wantTexel0 = (rp.flags & 0x20000u) != 0u;
    const bool wantTexel1 = (rp.flags & 0x40000u) != 0u;
    if (wantTexel0 && ri.rdpTileCount > 0u) {
        const RDPTile tile = RDPTiles[ri.rdpTileIndex + first];
        const GPUTile gpuTile = GPUTiles[ri.rdpTileIndex + first];
        const uint2 cm = dynamicTiles ? uint2(tile.cms, tile.cmt) : uint2((rp.flags >> 9) & 3u, (rp.flags >> 11) & 3u);
        // The LOD levels share T0's code in the flags; each level's own fit is its tile's.
        const uint native = dynamicTiles || lodLevels ? tile.nativeSampler : (rp.flags >> 19) & 15u;
        texel0 = sampleTile(gpuTile, tile, uv, cm, rawTMEM, filter, rp.omH, native);
    }
    if (wantTexel1 && ri.rdpTileCount > 0u) {
        const RDPTile tile = RDPTiles[ri.rdpTileIndex + second];
        const GPUTile gpuTile = GPUTiles[ri.rdpTileIndex + second];
        const uint2 cm = dynamicTiles ? uint2(tile.cms, tile.cmt) : uint2((rp.flags >> 13) & 3u, (rp.flags >> 15) & 3u);
        const uint native = dynamicTiles || lodLevels ? tile.nativeSampler : (rp.flags >> 23) & 15u;
        texel1 = sampleTile(gpuTile, tile, uv, cm, rawTMEM, filter, rp.omH, native);
    }
}

// The draw's pixel: false when it is discarded (alpha compare, decal depth).
bool RasterPS(const RenderParams rp, float4 vertexPosition, float2 vertexUV, float4 vertexSmoothColor,
              float4 vertexFlatColor, bool unused, out float4 resultColor, out float4 resultAlpha, out float depth) {
    const RenderIndices ri = instanceRenderIndices[gRasterParams.renderIndex];
    const RDPParams rdp = instanceRDPParams[ri.instanceIndex];
    const uint2 pixel = uint2(vertexPosition.xy);
    const uint cycle = (rp.omH >> 20) & 3u;
    const float2 uvDx = ddx(vertexUV);
    const float2 uvDy = ddy(vertexUV);
    depth = vertexPosition.z;
    if (((rp.omL >> 2) & 1u) != 0u) {
        depth = rdp.primDepth.x;
    }
    bool keep = true;
    // Decal: only where the background depth is the draw's own.
    if (((rp.omL >> 10) & 3u) == 3u && ((rp.omL >> 4) & 1u) != 0u) {
#if MULTISAMPLE
        const float background = gBackgroundDepth.Load(int2(pixel), 0);
#else
        const float background = gBackgroundDepth.Load(int3(int2(pixel), 0));
#endif
        keep = abs(background - depth) <= 1.0 / 4096.0;
    }

    CombinerInputs inputs;
    float lodFraction = 0.0;
    sampleTexels(rp, ri, vertexUV, uvDx, uvDy, inputs.texel0, inputs.texel1, lodFraction);
    inputs.prim = rdp.primColor;
    inputs.shade = (rp.flags & 8u) != 0u ? vertexSmoothColor : vertexFlatColor;
    inputs.env = rdp.envColor;
    inputs.keyCenter = float4(rdp.keyCenter, 0.0);
    inputs.keyScale = float4(rdp.keyScale, 0.0);
    const float n = hashNoise(pixel, FrParams.frameCount, 0u);
    inputs.noise = float4(n, n, n, n);
    inputs.lodFraction = lodFraction;
    inputs.primLodFraction = rdp.primLOD.x;
    inputs.convertK4 = float(rdp.convertK4) / 255.0;
    inputs.convertK5 = float(rdp.convertK5) / 255.0;

    float4 combined = float4(0.0, 0.0, 0.0, 0.0);
    uint blenderCycles = 0u;
    if (cycle == 2u) {
        combined = inputs.texel0;  // copy: the texel as it is
    } else if (cycle == 3u) {
        combined = rdp.primColor;  // fill draws carry their colour as the primitive colour
    } else {
        combined = combine(rp.ccL, rp.ccH, cycle == 1u, inputs);
        blenderCycles = cycle == 1u ? 2u : 1u;
    }

    // Alpha compare: 1 against the blend colour's alpha, 3 against noise; copy cycles compare
    // with zero.
    const uint alphaCompare = rp.omL & 3u;
    if (cycle == 2u) {
        if (alphaCompare != 0u && combined.a <= 0.0) {
            keep = false;
        }
    } else if (alphaCompare == 1u) {
        keep = keep && combined.a >= rdp.blendColor.a;
    } else if (alphaCompare == 3u) {
        keep = keep && combined.a >= hashNoise(pixel, FrParams.frameCount, 1u);
    }
    // Coverage times alpha and alpha as coverage with full coverage.
    float outAlpha = combined.a;
    if (((rp.omL >> 13) & 1u) != 0u && ((rp.omL >> 12) & 1u) == 0u) {
        outAlpha = 1.0;
    }

    float3 color;
    float weight;
    const uint emulationMode = (rp.flags >> 5) & 3u;
    blend(rp.omL, blenderCycles, emulationMode, float4(combined.rgb, outAlpha), inputs.shade.a, rdp.blendColor,
          rdp.fogColor, color, weight);

    // Colour dither (other-mode high bits 6-7: magic square, Bayer, noise, none): the console's
    // write of a 16-bit pixel, the pattern's value (0 to 7) added to each 8-bit channel before it
    // is cut to five bits, shown widened again; the dither noise strength blends it with the
    // undithered colour. White stays white and black black, as on the console.
    const uint rgbDither = (rp.omH >> 6) & 3u;
    if (rgbDither != 3u && cycle < 2u && (rp.flags & 0x20000000u) == 0u) {
        const float d = ditherValue(rgbDither, pixel, n);
        const float3 q = floor(min(round(saturate(color) * 255.0) + d, 255.0) / 8.0);
        const float3 written = (q * 8.0 + floor(q / 4.0)) / 255.0;
        color = saturate(lerp(color, written, FrParams.ditherNoiseStrength));
    }
#if !SPECIALIZED
    // "Ubershaders Visible": what the uber pipelines draw shows with a magenta cast.
    if (FrParams.viewUbershaders != 0u) {
        color = color * 0.5 + float3(0.5, 0.0, 0.5);
    }
#endif
    resultColor = float4(color, outAlpha);
    resultAlpha = float4(0.0, 0.0, 0.0, weight);
    return keep;
}

// The second target is the second source of the one render target's blend (the build moves it to
// location 0, index 1).
struct PixelOutput {
    float4 color : SV_TARGET0;
    float4 alphaSecondSource : SV_TARGET1;
    float depth : SV_DEPTH;
};

PixelOutput PSMain(float4 vertexPosition : SV_POSITION, float2 vertexUV : TEXCOORD0,
                   float4 vertexSmoothColor : COLOR0
#if !SMOOTH
                   , nointerpolation float4 vertexFlatColor : COLOR1
#endif
) {
#if SMOOTH
    const float4 vertexFlatColor = vertexSmoothColor;
#endif
    PixelOutput o;
    float4 resultColor;
    float4 resultAlpha;
    float depth;
    const bool keep = RasterPS(getRenderParams(), vertexPosition, vertexUV, vertexSmoothColor, vertexFlatColor, false,
                               resultColor, resultAlpha, depth);
    if (!keep || !insideScissor(uint2(vertexPosition.xy))) {
        discard;
    }
    o.color = resultColor;
    o.alphaSecondSource = resultAlpha;
    o.depth = depth;
    return o;
}
#endif
