#pragma once

// The frame renderer's side of the texture cache: a per-frame copy of the cache's texture list,
// the resolution of each draw-call tile into the texture it samples (its GPU tile record), and the
// descriptor sets through which the raster draws reach those textures.
//
// Two ways of binding, fixed per device by rasterTexturesIndexed (the pipelines follow the same
// answer):
// - the texture array: one set, indexed by the cache's texture index, grown to half again the
//   texture count when too small; a descriptor is written only when the cache's texture at that
//   index changed (its version), or when the array was recreated or replacements were toggled;
// - per draw: kBoundedTextureSlots textures per set, tile t of the frame at slot t mod 8, one set
//   per distinct combination of a frame's draws. Sets are kept and rewritten frame after frame.
//
// Threads and lifetime: one owner thread (the renderer's). Per frame: snapshot, resolve, then
// writeDescriptors before the command list that binds the sets is recorded; that list must have
// completed (its fence waited for) before the next frame's writeDescriptors rewrites the sets.
// The snapshot's textures are the cache's: the caller holds the cache's texture lock
// (incrementLock) from the snapshot until the frame's GPU work is done.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "opal/frame_records.hpp"
#include "opal/raster_pipeline_layout.hpp"
#include "opal/textures/texture_map.hpp"
#include "rhi/render_interface.hpp"

namespace Opal {

class FramebufferManager;
class TextureCache;

// The cache's texture list as one frame sees it.
struct TextureSnapshot {
    std::vector<std::uint32_t> versions;                 // per texture index
    std::vector<const rhi::RenderTexture*> textures;     // the cache's sampled textures (null: none)
    std::vector<const rhi::RenderTexture*> replacements;  // null where no replacement stands
    std::vector<std::uint32_t> freeSlots;                // the last is taken first
    std::uint32_t textureCount = 0;
    std::uint32_t listVersion = 0;
    bool replacementsEnabled = true;

    // What the draws sample at an index: the replacement when replacements are enabled and the
    // index has one, else the cache's texture; null beyond the list or without a texture.
    const rhi::RenderTexture* textureAt(std::uint32_t index) const;
};

// (hash, use) -> whether the cache holds the texture (the cache's useTexture for the frame); use
// is filled either way. Of its flags the GPU tile takes replaced, hasMipmaps, shiftHalf and
// forceNearest (the last three only for a replaced texture).
using TextureLookup = std::function<bool(std::uint64_t hash, TextureUse& use)>;

// The GPU tile flag bits resolveTextures writes.
namespace GPUTileFlag {
inline constexpr std::uint32_t kNotReinterpreted = 1u << 0;
inline constexpr std::uint32_t kFiltered = 1u << 1;
inline constexpr std::uint32_t kFramebufferTexture = 1u << 2;
inline constexpr std::uint32_t kRawTMEM = 1u << 3;
inline constexpr std::uint32_t kMipmaps = 1u << 4;
inline constexpr std::uint32_t kShiftHalf = 1u << 5;
inline constexpr std::uint32_t kForceNearest = 1u << 6;
}  // namespace GPUTileFlag

// The array's capacity for a texture count: half again the count, rounded up, at most the
// layout's array.
std::uint32_t textureArrayCapacity(std::uint32_t textureCount);

class RasterTextureBindings {
public:
    // empty stands in for every slot no texture fills; it outlives the bindings.
    RasterTextureBindings(rhi::RenderDevice& device, bool indexed, const rhi::RenderTexture* empty);
    ~RasterTextureBindings();
    RasterTextureBindings(const RasterTextureBindings&) = delete;
    RasterTextureBindings& operator=(const RasterTextureBindings&) = delete;

    bool indexed() const { return arrayMode; }

    // The frame's copy, taken under the cache's texture map lock; the pending temporary
    // descriptors and barriers are emptied.
    void snapshot(TextureCache& cache);
    // Tests and callers that copy the list themselves fill it here (pending lists are emptied).
    TextureSnapshot& beginSnapshot();
    const TextureSnapshot& current() const { return snap; }

    // Fills the GPU tile of every valid tile (count of each list): tile copies from the
    // framebuffer manager's textures (a free or new index, a queued descriptor and barrier),
    // other tiles through the cache lookup. framebuffers may be null (no tile copies resolve).
    void resolve(const DrawCallTile* tiles, std::size_t count, GPUTile* gpuTiles, const FramebufferManager* framebuffers,
                 const TextureLookup& lookup);

    // The array: created or grown for the texture count, then the changed indices and the frame's
    // temporary descriptors written. Per draw: one set per distinct texture combination of the
    // frame's draws, given as each draw's tile range (first tile, tile count).
    void writeDescriptors(const std::vector<std::array<std::uint32_t, 2>>& drawTileRanges);

    // The set a draw binds at sets 1 and 2: the array, or the draw's own (drawIndex as given to
    // writeDescriptors). Null before the first writeDescriptors.
    rhi::RenderDescriptorSet* setForDraw(std::uint32_t drawIndex) const;
    // Barriers of the frame's framebuffer textures to the shader-read layout.
    const std::vector<rhi::TextureBarrier>& pendingBarriers() const { return barriers; }

    // For inspection: the array's capacity (0 when none), the number of per-draw sets made so far.
    std::uint32_t arrayCapacity() const { return capacity; }
    std::size_t drawSetCount() const { return drawSets.size(); }

private:
    struct Temporary {
        const rhi::RenderTexture* texture;
        std::uint32_t index;
    };
    struct KeyHash {
        std::size_t operator()(const std::array<const rhi::RenderTexture*, kBoundedTextureSlots>& key) const;
    };
    using DrawKey = std::array<const rhi::RenderTexture*, kBoundedTextureSlots>;

    void writeArray();
    void writeDrawSets(const std::vector<std::array<std::uint32_t, 2>>& drawTileRanges);

    rhi::RenderDevice& device;
    const bool arrayMode;
    const rhi::RenderTexture* emptyTexture;
    TextureSnapshot snap;
    std::vector<Temporary> temporaries;
    std::vector<rhi::TextureBarrier> barriers;
    std::vector<const rhi::RenderTexture*> tileTextures;  // per tile of the frame: what it samples

    // The array and its bookkeeping.
    std::unique_ptr<RasterTextureDescriptorSet> arraySet;
    std::uint32_t capacity = 0;
    std::vector<std::uint32_t> writtenVersions;
    std::uint32_t writtenListVersion = 0;
    bool writtenReplacements = true;

    // Per-draw sets: made on demand and kept; drawSets[setOfDraw[d]] is draw d's.
    std::vector<std::unique_ptr<RasterTextureDescriptorSet>> drawSets;
    std::vector<std::uint32_t> setOfDraw;
    std::unordered_map<DrawKey, std::uint32_t, KeyHash> frameKeys;
};

}  // namespace Opal
