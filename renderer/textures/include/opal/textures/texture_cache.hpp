#pragma once

// The texture cache: every texture the emulated RDP loads into TMEM as a GPU texture, one per
// texture hash, with the replacement image a loaded pack offers for it.
//
// Threads and ownership. The application owns the cache; the constructor starts the upload
// thread "Opal Texture" and the stream threads, the destructor joins them. Callers:
// - the graphics state's thread: queueUpload (through the texture manager), waitForUploads,
//   evictUnused, the lock, hasReplacement;
// - the workload thread: the lock, useTexture, getTexture and readTextureMap;
// - the thread of the renderer context or inspector: loading, clearing and editing packs.
// Locks, in the order they may nest: replacementMutex (held by loads, clears and edits, and by
// the upload thread for the whole of each batch, so a load or clear never changes pack state
// under a running batch and waits for it instead), textureMapMutex (the slot table, its
// replacement map and the lock counter), uploadQueueMutex (the three queues of the upload
// thread), then the streamer's queue mutex. Every public operation takes what it needs itself.
//
// Textures removed from the slot table (evicted, or replacements cleared or over the memory
// budget) are deleted only when the lock counter falls from 1 to 0, so that recorded GPU work
// never samples a freed texture.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "opal/shader_constants.hpp"
#include "opal/texture_replacements.hpp"
#include "opal/textures/replacement_packs.hpp"
#include "opal/textures/replacement_streaming.hpp"
#include "opal/textures/texture.hpp"
#include "opal/textures/texture_map.hpp"
#include "rhi/render_interface.hpp"

namespace Opal {

// The texture-decode compute pipeline of the shader library (not owned). Without one, uploads
// that ask for decoding keep only their raw TMEM texture.
struct TextureDecodePipeline {
    const rhi::RenderPipeline* pipeline = nullptr;
    const rhi::RenderPipelineLayout* layout = nullptr;
};

class TextureCache final : public TextureUploadQueue,
                           public ReplacementTextureCache,
                           public ReplacementStreamSink,
                           public TextureReplacementLookup {
public:
    // device outlives the cache.
    TextureCache(rhi::RenderDevice& device, unsigned streamThreadCount, TextureDecodePipeline decode = {});
    ~TextureCache() override;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Queues an upload and wakes the upload thread.
    void queueUpload(TextureUpload upload) override;
    // Returns once every upload queued so far is in the slot table with its GPU work done.
    void waitForUploads();

    bool useTexture(std::uint64_t hash, std::uint64_t frame, TextureUse& use);
    bool useTextureIndex(std::uint64_t hash, std::uint64_t frame, std::uint32_t& slot);
    // The texture of a slot from useTexture; null for a free slot or one beyond the table. Valid
    // while the caller holds the texture lock.
    const Texture* getTexture(std::uint32_t slot);
    bool evictUnused(std::uint64_t frame, std::vector<std::uint64_t>& evicted) override;
    void incrementLock();
    void decrementLock();
    // Runs read(const TextureMap&) under the texture map lock (the frame renderer's snapshots).
    template <typename Read>
    void readTextureMap(Read&& read) {
        std::lock_guard lock(textureMapMutex);
        read(static_cast<const TextureMap&>(textureMap));
    }
    void setReplacementsEnabled(bool enabled);

    // TextureReplacementLookup: whether a loaded pack lists this exact hash (whatever its hash
    // version). Takes the texture map lock.
    bool hasReplacement(std::uint64_t hash) override;

    std::uint64_t averageStreamReadTime() const;
    void setReplacementMemoryBudget(std::uint64_t bytes);
    void getMemoryStats(std::uint64_t& inUseBytes, std::uint64_t& totalBytes, std::uint64_t& budget);

    // Packs: see ReplacementPacks; each takes the cache's locks itself.
    bool loadReplacements(const std::vector<ReplacementSource>& sources);
    bool loadReplacementDirectory(const ReplacementSource& source) { return loadReplacements({source}); }
    void clearReplacements();
    void waitForStreaming(bool clearQueue);
    bool addReplacement(std::uint64_t hash, const std::string& relativePath, ReplacementShift shift);
    void setReplacementOperation(std::uint64_t hash, ReplacementOperation operation);
    void setReplacementShift(std::uint64_t hash, ReplacementShift shift);
    void setDefaultOperation(ReplacementOperation operation);
    void setDefaultShift(ReplacementShift shift);
    void pruneDatabase();
    bool saveReplacementDatabase();
    // Runs read(const ReplacementPacks&) under the replacement and texture map locks (the
    // inspector's pack views).
    template <typename Read>
    void readReplacementPacks(Read&& read) {
        std::lock_guard lock(replacementMutex);
        std::lock_guard mapLock(textureMapMutex);
        read(static_cast<const ReplacementPacks&>(*packs));
    }

    // ReplacementTextureCache: called by the packs with replacementMutex and textureMapMutex held.
    std::uint64_t uploadLowMipTextures(std::vector<LowMipUpload> uploads) override;
    void dropReplacementTextures() override;
    void reevaluateReplacements(bool clearPending, std::optional<std::uint64_t> onlyHash) override;
    bool hasLoadedImage(std::uint32_t packIndex, const std::string& relativePath) override;
    void replacementAdded(const ReplacementResolvedPath& record, std::optional<ReplacementImage> image) override;
    // ReplacementStreamSink: called on a stream thread.
    void streamed(ReplacementStreamResult result) override;

private:
    struct Worker {
        std::unique_ptr<rhi::RenderCommandQueue> queue;
        std::unique_ptr<rhi::RenderCommandList> list;
        std::unique_ptr<rhi::RenderCommandFence> fence;
        void create(rhi::RenderDevice& device);
        void submitAndWait();
    };
    struct LowMipTexture {
        std::unique_ptr<Texture> texture;
        bool transitioned = false;
    };
    struct ReplacementResult {
        std::uint64_t hash;
        Texture* texture;
        bool shiftHalf;
        bool forceNearest;
        bool holdsReference;
    };
    struct Batch;

    void uploadThreadLoop();
    // Appends to out the replacement of the last pack that resolves the texture. Needs
    // replacementMutex.
    void findReplacementPath(std::uint64_t hash, const Texture& texture, std::vector<ReplacementResolvedPath>& out,
                             std::optional<std::uint64_t> onlyHash);
    void registerStreamResults(Batch& batch);
    void recordUploads(Batch& batch);
    void runChecks(Batch& batch);
    void recordDecodes(Batch& batch);
    void publish(Batch& batch);

    rhi::RenderDevice& device;
    TextureDecodePipeline decode;

    std::mutex replacementMutex;
    std::unordered_map<std::string, LowMipTexture> lowMipTextures;  // also under textureMapMutex
    std::vector<std::unordered_multimap<std::string, ReplacementResolvedPath>> waitingChecks;
    Worker replacementWorker;  // synchronous low-mip uploads, under replacementMutex

    std::mutex textureMapMutex;
    TextureMap textureMap;
    int lockCounter = 0;

    std::mutex uploadQueueMutex;
    std::condition_variable uploadQueueChanged;
    std::condition_variable uploadQueueFinished;
    std::vector<TextureUpload> uploadQueue;
    std::vector<ReplacementResolvedPath> replacementChecks;
    std::vector<ReplacementStreamResult> streamResults;
    std::uint64_t replacementGeneration = 0;  // changes with every clear; also under replacementMutex
    bool uploadThreadRunning = true;

    // The upload thread's own.
    Worker uploadWorker;
    std::vector<std::unique_ptr<rhi::RenderBuffer>> uploadBuffers;  // 4096 bytes each; only grows
    std::vector<std::unique_ptr<rhi::RenderDescriptorSet>> decodeDescriptorSets;  // only grows

    std::unique_ptr<ReplacementStreamer> streamer;
    std::unique_ptr<ReplacementPacks> packs;  // under replacementMutex
    std::thread uploadThread;
};

}  // namespace Opal
