/*
 * Ends a frame in flush(), which closes the last framebuffer pair, settles how each tile is
 * sampled, and fills in the render flags of every draw call. It then replays the recorded TMEM
 * loads in draw order, so that each tile is hashed against the memory contents its draw call saw.
 * The tile pass comes before the flags, which depend on its result, and the flags come before the
 * replay. When rendering to RAM, replay alternates with rendering, since later pairs may read what
 * earlier ones wrote. The finished workload is queued, and only then is the per-frame state reset.
 */
#include "opal/frame_flush.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>

#include <xxhash.h>

#include "opal/display_list_interpreter.hpp"
#include "opal/graphics_state.hpp"

// The full sync: finishes the frame's draw calls and texture tiles, replays its TMEM loads to hash
// its textures, publishes it and starts the next one.
namespace Opal {

namespace {

std::uint32_t word_bits(std::uint32_t word, unsigned shift, unsigned width) { return (word >> shift) & ((1u << width) - 1u); }

struct BlenderCycle {
    bool passthrough = false;
    bool overflow = false;
    bool usesFramebuffer = false;
};

struct BlenderSelectors {
    std::uint32_t p = 0, a = 0, m = 0, b = 0;
};

// The first cycle's selectors each sit two bits above those of the second, so the two sets
// interleave in the same half of the word.
BlenderSelectors selectors(std::uint32_t oml, std::uint32_t cycle) {
    return cycle == 0 ? BlenderSelectors{word_bits(oml, 30, 2), word_bits(oml, 26, 2), word_bits(oml, 22, 2), word_bits(oml, 18, 2)}
                      : BlenderSelectors{word_bits(oml, 28, 2), word_bits(oml, 24, 2), word_bits(oml, 20, 2), word_bits(oml, 16, 2)};
}

BlenderCycle analyse(const BlenderSelectors& s) {
    BlenderCycle c;
    // The blender computes p*a + m*b. Selector 3 makes a or b zero, leaving no mix of two colours.
    // With b at 0 the weights are a and 1 - a, so equal p and m give that same colour back.
    c.passthrough = s.a == 3 || s.b == 3 || (s.p == s.m && s.b == 0);
    // With b other than 0 the weights need not add up to one, so the sum can leave the normal
    // range.
    c.overflow = !c.passthrough && s.b != 0;
    // Colour selector 1 is the framebuffer's current colour.
    c.usesFramebuffer = s.p == 1 || s.m == 1;
    return c;
}

// Returns the number of a known substitute for a two-cycle blend, or 0 if none fits. 1 means both
// cycles blend their input over the framebuffer with plain alpha. 2 also has the framebuffer as
// second colour in both cycles, but with a different first term.
std::uint32_t findApproximation(const BlenderSelectors& c0, const BlenderSelectors& c1) {
    if (c0.p == 0 && c0.a == 0 && c0.m == 1 && c0.b == 0 && c1.p == 0 && c1.m == 1 && c1.a == 0 && c1.b == 0) {
        return 1;
    }
    // The case p=0, a=0 in both cycles has already returned 1, so when the other conditions hold,
    // this rejects only p=1, where the first colour is the framebuffer too.
    const bool firstTerm = c0.p == 2 || c0.p == 3 || (c0.p == 0 && c0.a != 0) || (c0.p == 0 && c0.a == 0 && c1.a != 0);
    if (c0.m == 1 && c0.b == 0 && c1.p == 0 && c1.m == 1 && c1.b == 0 && firstTerm) {
        return 2;
    }
    return 0;
}

// Sampled extent of one axis of a tile that a tile copy or raw TMEM may serve.
std::int32_t sampledExtent(std::int32_t minCoord, std::int32_t maxCoord, std::uint8_t shift, std::uint16_t ul,
                           std::uint16_t lr, std::uint8_t mask, std::uint8_t cm) {
    // With max below min no coordinates were recorded, and the range stays unbounded until clamp
    // or mask limits it. The 64-bit type leaves room for the scaled values and the subtractions.
    std::int64_t first = INT_MIN;
    std::int64_t last = INT_MAX;
    if (maxCoord >= minCoord) {
        const double k = shiftScale(shift);
        // Tile corners are in quarter texels, so ul / 4 moves the coordinate to the tile's own
        // origin.
        first = static_cast<std::int64_t>(std::trunc(minCoord * k)) - ul / 4;
        last = static_cast<std::int64_t>(std::ceil(maxCoord * k)) - ul / 4;
    }
    // A tile without a mask is treated as clamped even if the clamp bit is clear. The far edge is
    // rounded up to whole texels: lr - ul = 125 gives 128 >> 2 = 32.
    if ((cm & 2) != 0 || mask == 0) {
        first = std::max<std::int64_t>(first, 0);
        last = std::min<std::int64_t>(last, (static_cast<std::int32_t>(lr) - ul + 3) >> 2);
    }
    const std::int64_t maskExtent = std::int64_t{1} << std::min<std::uint8_t>(mask, 15);
    // A range that stays inside one mask period needs only its far end; one that wraps needs the
    // whole period. With mask 5 and no clamp, 0 to 20 gives 20, but -3 to 20 gives 32.
    const std::int64_t extent = (mask == 0 || (first >= 0 && maskExtent >= last)) ? last : maskExtent;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(extent, INT_MIN, INT_MAX));
}

// An extent as the tile records keep it: at least one texel, at most 16 bits.
std::uint16_t recordedExtent(std::int32_t extent) { return static_cast<std::uint16_t>(std::clamp(extent, 1, 0xFFFF)); }

void addWarning(Workload& w, std::uint32_t kind, const char* message, std::array<std::uint32_t, 3> indices) {
    w.warnings.push_back({kind, message, indices});
}

// The format must contain exactly one unsigned conversion, which receives the tile index.
void addTileWarning(Workload& w, const char* format, std::uint32_t index) {
    char text[256];
    std::snprintf(text, sizeof(text), format, index);
    addWarning(w, kWarningTextureTile, text, {index, 0, 0});
}


// Calls visit(pair, projection, {pair, projection, call index}, call) for every draw call of the
// frame, in pair, projection and call order.
template <typename Visit>
void forEachDrawCall(Workload& w, Visit&& visit) {
    for (std::uint32_t p = 0; p < w.framebufferPairCount; ++p) {
        FramebufferPair& pair = w.framebufferPairs[p];
        for (std::uint32_t j = 0; j < pair.projectionCount; ++j) {
            Projection& projection = pair.projections[j];
            for (std::uint32_t k = 0; k < projection.drawCallCount; ++k) {
                visit(pair, projection, std::array<std::uint32_t, 3>{p, j, k}, projection.drawCalls[k]);
            }
        }
    }
}

// Steps have ten fraction bits, so 1024 is one texel per pixel, and 0xFC00 is -1024, the same
// scale mirrored.
bool isUnitScale(std::int16_t step) {
    const auto u = static_cast<std::uint16_t>(step);
    return u == 1024 || u == 0xFC00;
}

}  // namespace

// Decides for each valid tile whether it keeps its tile copy, reads raw TMEM, or becomes an
// ordinary texture. It must run before finishDrawCalls, which reads usesTileCopy and rawTMEM. The
// developer flag only adds warnings and does not change the decision.
void checkTextureTiles(Workload& w, bool developer) {
    std::vector<DrawCallTile>& tiles = w.drawData.drawCallTiles;
    for (std::uint32_t i = 0; i < tiles.size(); ++i) {
        DrawCallTile& D = tiles[i];
        if (!D.valid) continue;
        const TileDescriptor& t = D.tile;
        if (developer) {
            if (((t.cms & 2) != 0 || t.masks == 0) && t.uls > t.lrs) {
                addTileWarning(w,
                               "Texture tile #%u: The tile uses horizontal clamp, but the left coordinate is a higher "
                               "value than the right coordinate. Only one column of pixels can be used.",
                               i);
            }
            if (((t.cmt & 2) != 0 || t.maskt == 0) && t.ult > t.lrt) {
                addTileWarning(w,
                               "Texture tile #%u: The tile uses vertical clamp, but the top coordinate is a higher "
                               "value than the bottom coordinate. Only one row of pixels can be used.",
                               i);
            }
        }
        if (D.usesTileCopy || D.rawTMEM) {
            const std::int32_t width =
                sampledExtent(D.minTexcoord[0], D.maxTexcoord[0], t.shifts, t.uls, t.lrs, t.masks, t.cms);
            const std::int32_t height =
                sampledExtent(D.minTexcoord[1], D.maxTexcoord[1], t.shiftt, t.ult, t.lrt, t.maskt, t.cmt);
            if (D.usesTileCopy) {
                // A copy that covers the sampled area replaces the raw TMEM path. One that is too
                // small is dropped, and rawTMEM keeps its earlier value as the fallback.
                if (D.tileCopyWidth >= width && D.tileCopyHeight >= height) {
                    D.rawTMEM = false;
                } else {
                    D.usesTileCopy = false;
                }
            }
            // For an oversized tile, the size is cut to what the draw call really samples and the
            // TMEM test is repeated, so a large mask alone does not force the raw path.
            if (D.rawTMEM && (D.sampleWidth > 4096 || D.sampleHeight > 4096)) {
                D.sampleWidth = recordedExtent(width);
                D.sampleHeight = recordedExtent(height);
                D.rawTMEM = tileExceedsTMEM(t, D.sampleWidth, D.sampleHeight, D.tlut != 0);
            }
        }
        // Checked after the steps above, so the warning covers only tiles that remain on the raw
        // path.
        if (developer && D.rawTMEM) {
            addTileWarning(w,
                           "Texture tile #%u: The tile can sample more bytes than what TMEM can hold due to using a "
                           "big mask or big clamp coordinates. Unable to provide a fast path for texture sampling.",
                           i);
        }
    }
}

// Reports whether ordinary blending can express the mode and, if not, which approximation to use.
// Modes that blend in no cycle return the default result.
BlenderApproximation approximateBlender(std::uint32_t oml, std::uint32_t omh) {
    const std::uint32_t cycleType = word_bits(omh, 20, 2);
    // Two-cycle mode counts 2, one-cycle mode 1, and copy and fill 0. When bit 0x4000, which
    // forces blending, is clear, the last cycle is left out: a two-cycle mode is then judged by
    // its first cycle alone.
    std::uint32_t cycles = cycleType == 1 ? 2 : (cycleType == 0 ? 1 : 0);
    if ((oml & 0x4000) == 0 && cycles > 0) --cycles;
    const BlenderSelectors s0 = selectors(oml, 0);
    const BlenderSelectors s1 = selectors(oml, 1);
    const BlenderCycle c0 = cycles > 0 ? analyse(s0) : BlenderCycle{};
    const BlenderCycle c1 = cycles > 1 ? analyse(s1) : BlenderCycle{};
    BlenderApproximation result;
    if (cycles == 0) return result;
    // An overflowing first cycle that reads the framebuffer is not simple. With two cycles,
    // neither is a first cycle that really mixes in the framebuffer, because the second works on
    // its result, nor an overflowing second cycle that reads it. An approximation is looked up
    // only when both cycles count.
    if (c0.overflow && c0.usesFramebuffer) {
        result.simple = false;
        if (cycles == 2) result.approximation = findApproximation(s0, s1);
    } else if (cycles == 2 && ((c0.usesFramebuffer && !c0.passthrough) || (c1.overflow && c1.usesFramebuffer))) {
        result.simple = false;
        result.approximation = findApproximation(s0, s1);
    }
    return result;
}

// Packs what the shader must know about a draw call into one word. It relies on rawTMEM as settled
// by checkTextureTiles, and on the blender approximation computed by the caller.
std::uint32_t renderFlags(const DrawCall& call, std::uint32_t projectionType, const WorkloadDrawData& data,
                          std::uint32_t approximation, const RenderFlagOptions& options) {
    const std::uint32_t oml = call.otherMode[0];
    const std::uint32_t omh = call.otherMode[1];
    const std::uint32_t gm = call.geometryMode;
    const std::uint32_t cycle = word_bits(omh, 20, 2);
    const bool rectangle = projectionType == kProjectionRectangle;
    const bool lod = (omh & 0x10000) != 0;
    std::uint32_t f = rectangle ? 1u : 0u;
    const std::uint32_t filterFlags = call.extendedFlags & 6;
    // Bit 4 turns three-point filtering off. An extended value of 4 does so outright, while 2 does
    // so only if the mode word selects the bilinear filter.
    if (!options.threePointFiltering || filterFlags == 4 || (filterFlags == 2 && (omh & 0x3000) == 0x2000)) {
        f |= 1u << 4;
    }
    const OtherMode mode{oml, omh};
    if (usesTexel(call.colorCombiner[0], call.colorCombiner[1], mode, 0, cycle == 0)) f |= 1u << 17;
    if (usesTexel(call.colorCombiner[0], call.colorCombiner[1], mode, 1, cycle == 0)) f |= 1u << 18;
    f |= (approximation & 3) << 5;
    if (options.highPrecisionColor) f |= 1u << 29;
    f |= (options.msaaIndex & 3) << 30;
    if (lod && (options.scaleLOD || (call.extendedFlags & 8) != 0)) f |= 1u << 28;
    // Bit 27 is set for everything but rectangles. A rectangle gets it in mode 2, by its own
    // extended flag, or in mode 1 when either texture step is not unit scale; an unscaled
    // rectangle in mode 1 stays without it.
    if (!rectangle || options.upscale2DMode == 2 || (call.extendedFlags & 1) != 0 ||
        (options.upscale2DMode == 1 && !(isUnitScale(call.rectDsdx) && isUnitScale(call.rectDtdy)))) {
        f |= 1u << 27;
    }
    if (projectionType == kProjectionPerspective || projectionType == kProjectionOrthographic) {
        // The masks come from the call because the same geometry mode bit can mean different
        // things between microcode families.
        if ((call.cullMask & gm) != 0) f |= 1u << 2;
        if ((call.smoothShadingMask & gm) != 0) f |= 1u << 3;
        if (call.NoN) f |= 1u << 1;
    } else {
        // Rectangles and other projection types without a geometry mode test get bits 1 and 3
        // unconditionally.
        f |= (1u << 1) | (1u << 3);
    }
    const auto tileCount = static_cast<std::size_t>(call.tileCount);
    const std::size_t first = call.tileIndex;
    // A call with no tiles, or with tiles beyond the recorded ones, returns without sampler bits,
    // so t0 below is a valid element.
    if (tileCount == 0 || first + tileCount > data.rdpTiles.size()) {
        return f;
    }
    for (std::size_t i = first; i < first + tileCount && i < data.drawCallTiles.size(); ++i) {
        if (data.drawCallTiles[i].rawTMEM) f |= 1u << 8;
    }
    const RDPTile& t0 = data.rdpTiles[first];
    // Packs two tiles side by side: address modes in bits 9 to 16 and native samplers in bits 19
    // to 26. The first tile takes the lower half of each group, so a.cms = 2 becomes 0x400.
    const auto sampler = [](const RDPTile& a, const RDPTile& b) {
        return (static_cast<std::uint32_t>(a.cms & 3) << 9) | (static_cast<std::uint32_t>(a.cmt & 3) << 11) |
               (static_cast<std::uint32_t>(b.cms & 3) << 13) | (static_cast<std::uint32_t>(b.cmt & 3) << 15) |
               ((a.nativeSampler & 15) << 19) | ((b.nativeSampler & 15) << 23);
    };
    if (lod && tileCount > 1) {
        // Level of detail can pick any of the call's tiles, so one sampler serves only if all of
        // them match the first. Otherwise bit 7 is set and the sampler bits stay zero.
        const bool uniform = std::all_of(data.rdpTiles.begin() + static_cast<std::ptrdiff_t>(first + 1),
                                         data.rdpTiles.begin() + static_cast<std::ptrdiff_t>(first + tileCount),
                                         [&](const RDPTile& t) {
                                             return t.cms == t0.cms && t.cmt == t0.cmt && t.fmt == t0.fmt &&
                                                    t.siz == t0.siz;
                                         });
        f |= uniform ? sampler(t0, t0) : (1u << 7);
    } else {
        // With a single tile, the second half repeats the first one's sampler.
        f |= sampler(t0, tileCount > 1 ? data.rdpTiles[first + 1] : t0);
    }
    return f;
}

// Completes every draw call in frame order and appends its parameters to the arrays for upload.
// Missing configuration objects leave the option defaults in place.
void GraphicsState::finishDrawCalls(Workload& w, bool developer) {
    WorkloadDrawData& data = w.drawData;
    const UserConfiguration* user = setupObjects.userConfiguration;
    const HostOptions* enhancement = setupObjects.hostOptions;
    RenderFlagOptions options;
    if (user != nullptr) {
        options.threePointFiltering = user->threePointFiltering;
        options.upscale2DMode = static_cast<std::uint32_t>(user->upscale2D);
    }
    if (enhancement != nullptr) options.scaleLOD = enhancement->textureScaleLOD;
    options.highPrecisionColor = highPrecisionColor;
    options.msaaIndex = msaaIndex;
    // Start positions count on from what is already uploaded. With 300 face indices uploaded, a
    // first 3D call of 10 triangles starts at 300 and the next at 330. Raw positions are divided
    // by 4 because a vertex takes four values.
    auto faceCounter = static_cast<std::uint32_t>(data.ranges[kRangeFaceIndices].uploaded);
    auto rawCounter = static_cast<std::uint32_t>(data.ranges[kRangeRawPositions].uploaded / 4);
    forEachDrawCall(w, [&](FramebufferPair& pair, const Projection& projection, std::array<std::uint32_t, 3> at,
                       DrawCall& call) {
        call.interpolationEnabled = true;
        call.highlightColor = 0;
        if (projection.is3D()) {
            call.faceIndicesStart = faceCounter;
            faceCounter += 3 * call.triangleCount;
        } else {
            call.rawVertexStart = rawCounter;
            rawCounter += 3 * call.triangleCount;
        }
        const BlenderApproximation blender = approximateBlender(call.otherMode[0], call.otherMode[1]);
        if (developer && !blender.simple && blender.approximation == 0) {
            addWarning(w, kWarningBlender,
                       "Unable to provide a fast rendering path for blender with non-standard behavior. The "
                       "render mode might not be intentional.",
                       at);
        }
        call.renderParams.ccL = call.colorCombiner[0];
        call.renderParams.ccH = call.colorCombiner[1];
        call.renderParams.omL = call.otherMode[0];
        call.renderParams.omH = call.otherMode[1];
        call.renderParams.flags = renderFlags(call, projection.type, data, blender.approximation, options);
        for (std::uint32_t i = call.tileIndex;
             i < call.tileIndex + call.tileCount && i < data.drawCallTiles.size(); ++i) {
            const DrawCallTile& D = data.drawCallTiles[i];
            // A tile that reads the framebuffer without a tile copy needs the earlier pairs
            // finished first; renderFrameToRAM acts on this mark.
            if (D.readsFramebuffer && !D.usesTileCopy) pair.syncRequired = true;
        }
        // Cycle type 3 is fill, which runs no colour combiner, so no shader is requested for it.
        if (setupObjects.shaderRequests != nullptr && word_bits(call.otherMode[1], 20, 2) != 3) {
            setupObjects.shaderRequests->request(call.renderParams);
        }
        // One entry is added per draw call in visiting order, so an entry's position matches its
        // call. applyPresets fills materials in the same order.
        data.rdpParams.push_back(call.rdpParams);
        data.renderParams.push_back(call.renderParams);
    });
}

// Brings TMEM to the state each draw call saw and then identifies its tiles. The cursors belong to
// the caller and carry over between pairs, so pairs must be replayed in ascending order.
void GraphicsState::replayPairTextures(Workload& w, std::uint32_t pairIndex, ReplayCursors& cursors) {
    WorkloadDrawData& data = w.drawData;
    FramebufferPair& pair = w.framebufferPairs[pairIndex];
    TextureUploadSink* textures = setupObjects.textureUploads;
    for (std::uint32_t j = 0; j < pair.projectionCount; ++j) {
        const Projection& projection = pair.projections[j];
        for (std::uint32_t k = 0; k < projection.drawCallCount; ++k) {
            const DrawCall& call = projection.drawCalls[k];
            const std::size_t loadEnd = std::min<std::size_t>(std::size_t{call.loadIndex} + call.loadCount,
                                                              data.loadOperations.size());
            // The cursor only moves forward, so a load shared by several calls is replayed once.
            // All loads of a call must be done before its tiles are read below.
            for (; cursors.load < loadEnd; ++cursors.load) {
                rdp.replayLoad(data.loadOperations[cursors.load]);
            }
            const std::size_t tileEnd = std::min<std::size_t>(std::size_t{call.tileIndex} + call.tileCount,
                                                              data.drawCallTiles.size());
            for (; cursors.tile < tileEnd; ++cursors.tile) {
                DrawCallTile& D = data.drawCallTiles[cursors.tile];
                if (!D.valid) continue;
                // A tile copy takes its texels from a framebuffer texture, so it needs no upload,
                // only a conversion if the formats differ.
                if (D.usesTileCopy) {
                    if (D.tileCopyReinterpret) reinterpretTileCopy(D, call, pair, w.id);
                    continue;
                }
                if (textures == nullptr) continue;
                // A tile with a known hash only passes it on. The others get one here, from the
                // whole of TMEM for a raw tile or from the tile's own texels.
                if (D.tmemHash != 0) {
                    textures->uploadHash(D.tmemHash, D.sampleWidth, D.sampleHeight, w.id);
                } else if (D.rawTMEM) {
                    D.tmemHash = textures->uploadRawTMEM(rdp.TMEM.data(), 0, RDP::kTMEMSize, w.id);
                } else {
                    D.tmemHash = textures->uploadTMEM(rdp.TMEM.data(), D.tile, D.sampleWidth, D.sampleHeight, D.tlut,
                                                      w.id);
                }
            }
        }
    }
}

// Handles rectangles that step over several texels of a copy whose texels are wider than the
// tile's. A step of 4096 gives n = 4; with uls = 24 the tile starts at texel 6, so step is -4 and
// offset is 6 % 4 = 2. Steps below 2048, fractional ones, counts that are no power of two and a
// fractional uls keep the default result.
TileCopyTexelStep tileCopyTexelStep(const DrawCallTile& D, std::int16_t rectDsdx, bool fixULS) {
    const std::uint32_t s = D.tile.siz;
    const std::uint32_t c = D.tileCopySiz;
    const std::int32_t dsdx = rectDsdx;
    const std::uint32_t n = dsdx >= 2048 && dsdx % 1024 == 0 ? static_cast<std::uint32_t>(dsdx / 1024) : 0;
    TileCopyTexelStep result;
    if (fixULS && s < c && n != 0 && std::has_single_bit(n) && D.tile.uls % 4 == 0) {
        const std::uint32_t texels = D.tile.uls / 4u;
        result.ulScaleS = (1u << (c - s)) < texels;
        result.step = -static_cast<std::int32_t>(n);
        result.offset = static_cast<std::int32_t>(texels % n);
    }
    return result;
}

// Points the tile at a version of its copy converted to the tile's format, reusing an earlier
// conversion when the key matches.
void GraphicsState::reinterpretTileCopy(DrawCallTile& D, const DrawCall& call, FramebufferPair& pair,
                                        std::uint64_t frameId) {
    const HostOptions* enhancements = setupObjects.hostOptions;
    const TileCopyTexelStep texel =
        tileCopyTexelStep(D, call.rectDsdx, enhancements != nullptr && enhancements->reinterpretationFixULS);
    std::uint64_t paletteHash = 0;
    if (D.tlut != 0 && setupObjects.textureUploads != nullptr) {
        // A 4-bit tile's palette is its 128-byte slice of the upper half; the last palette's
        // 256-byte read is cut where TMEM ends.
        const std::uint32_t start = RDP::kTMEMSize / 2 + (D.tile.siz == 0 ? D.tile.palette * 128u : 0u);
        // With 4096 bytes of TMEM, palette 15 starts at 2048 + 15 * 128 = 3968, which leaves 128
        // bytes. Other texel sizes read the whole upper half.
        const std::uint32_t size = std::min<std::uint32_t>(D.tile.siz == 0 ? 256u : 2048u, RDP::kTMEMSize - start);
        paletteHash = setupObjects.textureUploads->uploadRawTMEM(rdp.TMEM.data(), start, size, frameId);
    }
    // The key is hashed as raw bytes, so its gaps are named fields set to zero; implicit padding
    // would hold arbitrary bytes and break the match. The size assertion catches a new field that
    // adds padding or length.
    struct ReinterpretKey {
        std::uint64_t copyId;
        std::uint8_t fmt;
        std::uint8_t siz;
        std::uint8_t zero[2];
        std::int32_t step;
        std::int32_t offset;
        std::uint32_t zero2;
        std::uint64_t paletteHash;
    };
    static_assert(sizeof(ReinterpretKey) == 32);
    const ReinterpretKey key{D.tmemHash, D.tileCopyFmt, D.tileCopySiz, {0, 0}, texel.step, texel.offset, 0, paletteHash};
    const std::uint64_t keyHash = XXH3_64bits(&key, sizeof(key));
    std::unordered_map<std::uint64_t, std::uint64_t>& cache = framebufferManager.reinterpretCache;
    // On a hit no operation is queued, and the tile simply takes the texture made earlier.
    if (const auto cached = cache.find(keyHash); cached != cache.end()) {
        D.tmemHash = cached->second;
        return;
    }
    const std::uint64_t id = framebufferManager.getTextureId(D.tileCopyWidth, D.tileCopyHeight);
    // Queued among the pair's start operations, so the conversion precedes its draw calls. It
    // names the source by D.tmemHash, so it has to be built before that field is overwritten with
    // the new id.
    pair.startOperations.push_back(makeFramebufferReinterpretOperation(
        D.tmemHash, D.tileCopySiz, D.tileCopyFmt, id, D.tile.siz, D.tile.fmt, texel.ulScaleS, true,
        {texel.step, 0}, {texel.offset, -1}, paletteHash, D.tlut));
    cache.emplace(keyHash, id);
    D.tmemHash = id;
}

// Adds the lights of enabled presets to the scene, then builds each draw call's material from its
// default and the presets that match it.
void GraphicsState::applyPresets(Workload& w) {
    for (const auto& [name, preset] : lightPresets) {
        if (!preset.enabled) continue;
        for (const PresetLight& light : preset.lights) {
            if (light.enabled) w.sceneLights.push_back(light.fields);
        }
    }
    WorkloadDrawData& data = w.drawData;
    forEachDrawCall(w, [&](FramebufferPair&, const Projection&, std::array<std::uint32_t, 3>, DrawCall& call) {
        call.materialAttributes = defaultMaterial(call.otherMode[0]);
        const DrawCallKey key = buildDrawCallKey(call, data.drawCallTiles);
        // Matches are applied in the order returned, so a later preset overrides what an earlier
        // one set, including the interpolation switch.
        for (std::uint32_t index : drawCallPresets.match(key, materialPresets)) {
            const PresetMaterial& material = drawCallPresets.materials[index];
            applyMaterial(call.materialAttributes, material.attributes);
            call.interpolationEnabled = material.interpolationEnabled;
            if (material.lightPresetName.empty()) continue;
            // An unknown light preset name is skipped. The preset's own enabled switch is not
            // consulted here, only that of each light.
            const auto lights = lightPresets.find(material.lightPresetName);
            if (lights == lightPresets.end()) continue;
            std::array<float, 3> translation{};
            // The light is placed relative to the object, using the fourth row of its world matrix
            // as translation. An index past the recorded matrices leaves the translation at zero.
            if (call.maxWorldMatrix < data.worldTransforms.size()) {
                const float4& row = data.worldTransforms[call.maxWorldMatrix][3];
                translation = {row[0], row[1], row[2]};
            }
            for (const PresetLight& light : lights->second.lights) {
                if (!light.enabled) continue;
                w.sceneLights.push_back(placePresetLight(light, material, translation,
                                                         call.rdpParams.primColor, call.rdpParams.envColor));
            }
        }
        data.materials.push_back(call.materialAttributes);
    });
}

// A missing renderer wins over everything, so a true result guarantees a renderer for
// renderFrameToRAM. The override comes next, with 0xFF meaning none, and the debug toggle decides
// last.
bool GraphicsState::rendersToRAM() const {
    if (setupObjects.renderToRAMRenderer == nullptr) return false;
    if (renderToRAMOverride != 0xFF) return renderToRAMOverride != 0;
    const DebugToggles* emulator = setupObjects.debugToggles;
    return emulator != nullptr && emulator->renderToRAM;
}

void GraphicsState::renderFrameToRAM(Workload& w, ReplayCursors& cursors) {
    RenderToRAMRenderer& renderer = *setupObjects.renderToRAMRenderer;
    const DebugToggles* emulator = setupObjects.debugToggles;
    const bool copyWithGPU = emulator != nullptr && emulator->copyWithGPU;
    renderer.beginFrame(w, true);
    std::uint32_t rendered = 0;
    for (std::uint32_t i = 0; i < w.framebufferPairCount; ++i) {
        FramebufferPair& pair = w.framebufferPairs[i];
        // Without GPU copies every later pair reads what the earlier ones wrote back.
        if (!copyWithGPU) pair.syncRequired = i != 0;
        // Earlier pairs are rendered before this one's textures are replayed, so that it can read
        // their output. With three pairs and a sync on the last, pairs 0 and 1 are rendered here
        // and pair 2 after the loop. The test i > rendered avoids an empty batch.
        if (pair.syncRequired && i > rendered) {
            renderer.renderPairs(w, rendered, i);
            rendered = i;
            renderer.beginFrame(w, false);
        }
        replayPairTextures(w, i, cursors);
    }
    renderer.renderPairs(w, rendered, w.framebufferPairCount);
}

// Shows a finished framebuffer without waiting for the video interface to switch to it. This
// applies only in presentation mode 2 and when the queue does not present from RDRAM.
void GraphicsState::presentEarly(const Workload& w) {
    const HostOptions* enhancements = setupObjects.hostOptions;
    if ((presentQueue != nullptr && presentQueue->presentsFromRDRAM()) || enhancements == nullptr ||
        enhancements->presentationMode != 2) {
        return;
    }
    std::vector<std::uint32_t> seen;
    // Walks backwards, so the first pair met for a colour address is the last one drawn to it. The
    // address is marked as seen before the blender check, so if that pair fails, older pairs at
    // the address are not tried.
    for (std::uint32_t p = w.framebufferPairCount; p-- > 0;) {
        const FramebufferPair& pair = w.framebufferPairs[p];
        if (std::find(seen.begin(), seen.end(), pair.colorAddress) != seen.end()) continue;
        seen.push_back(pair.colorAddress);
        if (!pair.passesBlenderCheck()) continue;
        for (const VideoInterfaceHistory::Entry& snapshot : viHistory.entries) {
            const VideoInterfaceRegisters& vi = snapshot.registers;
            // The address alone is not enough: width and pixel size must also match a recorded
            // screen setup, and the first match ends the search.
            if (vi.framebufferAddress() == pair.colorAddress && snapshot.framebufferWidth == pair.colorWidth &&
                vi.pixelSize() == pair.colorSiz) {
                const VideoInterfaceRegisters shown = vi;  // updateScreen may push to the history
                updateScreen(shown, true);
                return;
            }
        }
    }
}

// Runs the whole end-of-frame sequence; the order of its steps matters throughout.
void GraphicsState::flush() {
    // The pending draw call has to be submitted while its framebuffer pair is still open.
    submitPendingDrawCall();
    closeFramebufferPair(kFlushEndOfLists);
    Workload& frame = workload();
    if (!pendingOperations.empty() || !pendingDiscards.empty()) {
        // Operations need a pair to belong to. A frame without one gets an empty pair for the
        // current colour and depth images.
        if (frame.framebufferPairCount == 0) {
            frame.addFramebufferPair(rdp.colorImage.address, rdp.colorImage.fmt, rdp.colorImage.siz,
                                     rdp.colorImage.width, rdp.depthImageAddress);
        }
        movePendingOperations(frame.currentFramebufferPair());
    }
    frame.ditherNoiseStrength = ditherNoiseStrength;
    frame.extendedPoint = {std::bit_cast<std::uint32_t>(extendedPoint[0]), std::bit_cast<std::uint32_t>(extendedPoint[1]),
                           0, 0};
    frame.texcoordWrap = extendedPoint;
    const UserConfiguration* user = setupObjects.userConfiguration;
    const bool developer = user != nullptr && user->developerMode;
    checkTextureTiles(frame, developer);
    finishDrawCalls(frame, developer);
    WorkloadDrawData& data = frame.drawData;
    data.gpuTiles.resize(data.drawCallTiles.size());
    data.countElements();
    if (setupObjects.drawDataUploader != nullptr) {
        data.upload(*setupObjects.drawDataUploader);
    }
    if (setupObjects.renderDevice != nullptr) {
        frame.reserveTransformOutputs(*setupObjects.renderDevice);
    }
    // Replay starts at the first load and tile of this frame that was not uploaded before. The
    // positions are read before markUploaded updates the ranges.
    ReplayCursors cursors{static_cast<std::size_t>(data.ranges[kRangeLoads].uploaded),
                          static_cast<std::size_t>(data.ranges[kRangeRDPTiles].uploaded)};
    frame.markUploaded();
    if (setupObjects.waitForUberPipelines) {
        setupObjects.waitForUberPipelines();
    }
    const bool toRAM = rendersToRAM();
    if (toRAM) {
        renderFrameToRAM(frame, cursors);
    } else {
        for (std::uint32_t p = 0; p < frame.framebufferPairCount; ++p) {
            replayPairTextures(frame, p, cursors);
        }
    }
    if (setupObjects.textureUploads != nullptr) {
        // Runs after the replay, whose uploads carry this frame's id, so textures used in this
        // frame are already marked as current.
        setupObjects.textureUploads->evictUnused(frame.id);
    }
    if (toRAM) {
        setupObjects.renderToRAMRenderer->endFrame();
        // Done after endFrame, once the rendered pixels are in RDRAM, so that the region check
        // compares the final contents.
        framebufferManager.checkRegionChanges({rdram, rdramSize});
        ramMayHaveChanged = true;
    }
    // 0xFFFF means no override, and the rate measured from the screen history is used.
    frame.refreshRate = refreshRateOverride != 0xFFFF ? refreshRateOverride : viHistory.measuredRefreshRate();
    const VideoInterfaceRegisters& shown = viHistory.current().registers;
    if (shown.isVisible()) {
        frame.viFramebufferSize = shown.framebufferSize();
    }
    if (wantsInspectorFrames()) {
        drawInspector();
    }
    // Comes after the inspector is drawn and before the push, so the queued workload includes the
    // preset materials and lights.
    applyPresets(frame);
    fillWorkloadHeader(frame, false);
    if (workloadQueue != nullptr) {
        workloadQueue->push();
    }
    presentEarly(frame);
    // Asks workload() again instead of using frame, which still refers to the workload just
    // queued.
    workload().restart(++workloadId);
    framebufferManager.resetFrame();
    framebufferManager.resetTrackedRegions();
    clearExtendedOpcode(this);
    rsp.resetExtended();
    rdp.resetExtendedState();
    restoreExtendedDefaults();
    vertexTestActive = false;
    // Raised last, so the game learns that the frame is done only after the state for the next one
    // has been reset.
    raiseDPInterrupt();
}

}  // namespace Opal
