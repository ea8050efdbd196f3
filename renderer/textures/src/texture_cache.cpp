/*
 * Turns queued TMEM uploads into GPU textures on one upload thread and attaches replacement images
 * from packs to them. Each pass takes a batch, registers streamed images, records copies, runs
 * replacement checks, records compute decodes, waits for the GPU and only then publishes to the
 * texture map. replacementMutex guards packs, low-mip textures and waiting checks, textureMapMutex
 * the map and its images, uploadQueueMutex the queues between threads; they are taken in that
 * order. The methods that ReplacementPacks calls back, such as dropReplacementTextures, rely on
 * the caller holding the first two.
 */
#include "opal/textures/texture_cache.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "opal/textures/texture_hash.hpp"
#include "opal/textures/texture_uploads.hpp"
#include "platform/thread.hpp"

namespace Opal {

namespace {

// Size of each reusable upload buffer. recordUploads cuts longer TMEM data to this length.
constexpr std::uint32_t kUploadBufferBytes = 4096;

// The RGBA8 texels that hold byteCount raw TMEM bytes, four to a texel.
std::uint32_t rawTMEMTexels(std::uint32_t byteCount) { return (byteCount + 3u) / 4u; }

// recordUploads fills the sets by position in this table: 0 is the TMEM texture the shader reads,
// 1 the image it writes.
const rhi::DescriptorRange kDecodeRanges[] = {
    {rhi::DescriptorRangeType::TEXTURE, 1, 1, nullptr},             // TMEM
    {rhi::DescriptorRangeType::READ_WRITE_TEXTURE, 1, 2, nullptr},  // RGBA32
};

std::atomic<std::uint64_t> tmemTextureCounter{0};
std::atomic<std::uint64_t> decodedTextureCounter{0};

}  // namespace

// What one iteration of the upload thread works on.
struct TextureCache::Batch {
    // uploads[i] belongs with newTextures[i], uploadBuffers[i] and decodeDescriptorSets[i], so the
    // order must not change within a batch.
    std::vector<TextureUpload> uploads;
    std::vector<ReplacementResolvedPath> checks;
    std::vector<ReplacementStreamResult> streamed;
    // The value of replacementGeneration when the batch was taken. A different value later means
    // that the packs were cleared in between.
    std::uint64_t generation = 0;
    std::vector<std::pair<std::uint64_t, std::unique_ptr<Texture>>> newTextures;
    std::vector<ReplacementResult> replacements;
    // Layout changes happen in three steps: before the copies, between copies and decodes, and at
    // the end, when the images become readable by shaders.
    std::vector<rhi::TextureBarrier> copyBarriers;
    std::vector<rhi::TextureBarrier> preDecodeBarriers;
    std::vector<rhi::TextureBarrier> finalBarriers;
    // Source buffers of replacement images. The GPU reads them until submitAndWait returns, so
    // they must live that long.
    std::vector<std::unique_ptr<rhi::RenderBuffer>> staging;
    std::vector<std::uint8_t> readBuffer;

    // A streamed image that no check waits for still leaves a final barrier, so its recorded copy
    // counts as work and is submitted.
    bool empty() const { return uploads.empty() && checks.empty() && finalBarriers.empty(); }
};

void TextureCache::Worker::create(rhi::RenderDevice& device) {
    queue = device.create_command_queue(rhi::CommandListType::DIRECT);
    list = queue->create_command_list();
    fence = device.create_command_fence();
}

// Blocks until the GPU has run the list. This is what lets callers free staging buffers, rewrite
// the upload buffers and begin the same list again.
void TextureCache::Worker::submitAndWait() {
    const rhi::RenderCommandList* lists[] = {list.get()};
    queue->execute_command_lists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    queue->wait_for_command_fence(fence.get());
}

// The upload thread starts last because its loop uses the worker, the streamer and the packs. The
// streamer is made before the packs, which keep a reference to it.
TextureCache::TextureCache(rhi::RenderDevice& device, unsigned streamThreadCount, TextureDecodePipeline decode)
    : device(device), decode(decode) {
    replacementWorker.create(device);
    uploadWorker.create(device);
    streamer = std::make_unique<ReplacementStreamer>(streamThreadCount, *this);
    packs = std::make_unique<ReplacementPacks>(*this, *streamer);
    uploadThread = std::thread([this] { uploadThreadLoop(); });
}

// The upload thread is joined while packs and streamer still exist, because its last batch may use
// both and even queue new streams. The destructor of ReplacementPacks drains the streamer, so the
// packs go before it. Stream threads deliver into this object, so they are joined before its
// queues and mutexes are destroyed.
TextureCache::~TextureCache() {
    streamer->waitForStreaming(true);
    {
        std::lock_guard lock(uploadQueueMutex);
        uploadThreadRunning = false;
    }
    uploadQueueChanged.notify_all();
    uploadThread.join();  // it finishes the batch it is processing
    packs.reset();
    streamer.reset();
    // The queues, slot table, replacement images and low-mip textures go with the members.
}

void TextureCache::queueUpload(TextureUpload upload) {
    {
        std::lock_guard lock(uploadQueueMutex);
        uploadQueue.push_back(std::move(upload));
    }
    uploadQueueChanged.notify_all();
}

// A request leaves uploadQueue only after its batch is published, so an empty queue means that the
// textures are in the map. Replacement checks and streamed images are not waited for. Calling this
// with replacementMutex or textureMapMutex held would deadlock, as the upload thread needs both to
// finish a batch.
void TextureCache::waitForUploads() {
    std::unique_lock lock(uploadQueueMutex);
    uploadQueueFinished.wait(lock, [this] { return uploadQueue.empty() || !uploadThreadRunning; });
}

bool TextureCache::useTexture(std::uint64_t hash, std::uint64_t frame, TextureUse& use) {
    std::lock_guard lock(textureMapMutex);
    return textureMap.use(hash, frame, use);
}

bool TextureCache::useTextureIndex(std::uint64_t hash, std::uint64_t frame, std::uint32_t& slot) {
    TextureUse use;
    const bool found = useTexture(hash, frame, use);
    slot = use.slot;
    return found;
}

// Null for a slot that is out of range or empty.
const Texture* TextureCache::getTexture(std::uint32_t slot) {
    std::lock_guard lock(textureMapMutex);
    return slot < textureMap.slotCount() ? textureMap.textures[slot].get() : nullptr;
}

bool TextureCache::evictUnused(std::uint64_t frame, std::vector<std::uint64_t>& evicted) {
    std::lock_guard lock(textureMapMutex);
    return textureMap.evict(frame, evicted);
}

// While the counter is above zero, textures parked in evictedTextures are not deleted, so their
// pointers stay valid for a user between incrementLock and decrementLock.
void TextureCache::incrementLock() {
    std::lock_guard lock(textureMapMutex);
    lockCounter++;
}

void TextureCache::decrementLock() {
    std::vector<std::unique_ptr<Texture>> deleted;
    {
        std::lock_guard lock(textureMapMutex);
        // Only the step from 1 to 0 takes the list. With two holders, the first release leaves 1
        // and deletes nothing.
        if (lockCounter-- == 1) deleted.swap(textureMap.evictedTextures);
    }
    // Deleted outside the lock: nothing can reach them any more.
}

void TextureCache::setReplacementsEnabled(bool enabled) {
    std::lock_guard lock(textureMapMutex);
    textureMap.replacementsEnabled = enabled;
}

bool TextureCache::hasReplacement(std::uint64_t hash) {
    // Every writer of the resolved maps holds the texture map lock too.
    std::lock_guard lock(textureMapMutex);
    return packs->findReplacement(hash) != nullptr;
}

std::uint64_t TextureCache::averageStreamReadTime() const { return streamer->averageStreamReadTime(); }

// A smaller budget frees nothing by itself; images are evicted when publish next runs.
void TextureCache::setReplacementMemoryBudget(std::uint64_t bytes) {
    std::lock_guard lock(textureMapMutex);
    textureMap.replacementMap.memoryBudget = bytes;
}

void TextureCache::getMemoryStats(std::uint64_t& inUseBytes, std::uint64_t& totalBytes, std::uint64_t& budget) {
    std::lock_guard lock(textureMapMutex);
    inUseBytes = textureMap.replacementMap.inUseBytes;
    totalBytes = textureMap.replacementMap.totalBytes;
    budget = textureMap.replacementMap.memoryBudget;
}

// ---- Packs -------------------------------------------------------------------------------

bool TextureCache::loadReplacements(const std::vector<ReplacementSource>& sources) {
    // Both locks are held for the whole load, so the upload thread cannot work with packs that are
    // half replaced. Stream threads deliver through uploadQueueMutex alone, which is why the load
    // can wait for them in here without a deadlock.
    std::lock_guard replacementLock(replacementMutex);
    std::lock_guard mapLock(textureMapMutex);
    const bool loaded = packs->loadReplacements(sources);
    // One empty waiting list per pack. The load has already queued checks, and runChecks skips a
    // pack without a list, so this must happen before the upload thread can get replacementMutex.
    waitingChecks.assign(packs->packCount(), {});
    return loaded;
}

void TextureCache::clearReplacements() {
    std::lock_guard replacementLock(replacementMutex);
    std::lock_guard mapLock(textureMapMutex);
    packs->clearReplacements();
}

void TextureCache::waitForStreaming(bool clearQueue) { streamer->waitForStreaming(clearQueue); }

bool TextureCache::addReplacement(std::uint64_t hash, const std::string& relativePath, ReplacementShift shift) {
    // Both waits come before the locks: the upload thread takes these mutexes to finish a batch,
    // so waiting for it while holding them would never end.
    streamer->waitForStreaming(false);
    waitForUploads();
    std::lock_guard replacementLock(replacementMutex);
    std::lock_guard mapLock(textureMapMutex);
    return packs->addReplacement(hash, relativePath, shift);
}

// Like the other edits below, this needs both locks: replacementMutex keeps a running batch from
// reading the packs during the change, and textureMapMutex keeps hasReplacement out and covers the
// slots that are checked again.
void TextureCache::setReplacementOperation(std::uint64_t hash, ReplacementOperation operation) {
    std::lock_guard replacementLock(replacementMutex);
    std::lock_guard mapLock(textureMapMutex);
    packs->setReplacementOperation(hash, operation);
}

void TextureCache::setReplacementShift(std::uint64_t hash, ReplacementShift shift) {
    std::lock_guard replacementLock(replacementMutex);
    std::lock_guard mapLock(textureMapMutex);
    packs->setReplacementShift(hash, shift);
}

void TextureCache::setDefaultOperation(ReplacementOperation operation) {
    std::lock_guard replacementLock(replacementMutex);
    std::lock_guard mapLock(textureMapMutex);
    packs->setDefaultOperation(operation);
}

void TextureCache::setDefaultShift(ReplacementShift shift) {
    std::lock_guard replacementLock(replacementMutex);
    std::lock_guard mapLock(textureMapMutex);
    packs->setDefaultShift(shift);
}

void TextureCache::pruneDatabase() {
    std::lock_guard replacementLock(replacementMutex);
    std::lock_guard mapLock(textureMapMutex);
    packs->pruneDatabase();
}

bool TextureCache::saveReplacementDatabase() {
    std::lock_guard replacementLock(replacementMutex);
    std::lock_guard mapLock(textureMapMutex);
    return packs->saveReplacementDatabase();
}

// Returns the bytes of the textures it created, which count as permanent and so are never evicted
// for the budget. A record that cannot be uploaded is skipped without failing the rest. It runs
// inside a load, with both outer locks held.
std::uint64_t TextureCache::uploadLowMipTextures(std::vector<LowMipUpload> uploads) {
    // One upload buffer per cache file, shared by its records. The buffers live until the function
    // returns, when the GPU has finished reading them.
    std::unordered_map<const std::vector<std::uint8_t>*, std::unique_ptr<rhi::RenderBuffer>> files;
    std::vector<std::pair<std::string, std::unique_ptr<Texture>>> created;
    replacementWorker.list->begin();
    for (const LowMipUpload& upload : uploads) {
        std::unique_ptr<rhi::RenderBuffer>& file = files[upload.file.get()];
        if (file == nullptr) file = createFilledUploadBuffer(device, upload.file->data(), upload.file->size());
        if (file == nullptr) continue;
        std::unique_ptr<Texture> texture =
            recordLowMipUpload(device, *replacementWorker.list, upload.record, *file);
        if (texture != nullptr) created.emplace_back(upload.record.path, std::move(texture));
    }
    replacementWorker.list->end();
    // The list is already closed here, so it can begin again next time although nothing was
    // submitted.
    if (created.empty()) return 0;
    replacementWorker.submitAndWait();
    std::uint64_t bytes = 0;
    for (auto& [path, texture] : created) {
        bytes += texture->memorySize;
        // The flag says that the texture is not yet in the SHADER_READ layout; runChecks adds that
        // barrier on first use.
        lowMipTextures[path] = {std::move(texture), false};
    }
    textureMap.replacementMap.addPermanentBytes(bytes);
    return bytes;
}

// Called with both outer locks held. The textures are moved to evictedTextures instead of being
// destroyed, since someone between incrementLock and decrementLock may still use them.
void TextureCache::dropReplacementTextures() {
    {
        std::lock_guard lock(uploadQueueMutex);
        streamResults.clear();
        replacementChecks.clear();
        // A batch that the upload thread has already taken cannot be emptied from here. The new
        // number makes that thread discard the checks and images in it.
        replacementGeneration++;
    }
    for (auto& checks : waitingChecks) checks.clear();
    // The slots let go of their replacements before the images move away, or they would keep
    // pointers to textures about to be deleted.
    textureMap.detachReplacements();
    textureMap.replacementMap.clear(textureMap.evictedTextures);
    for (auto& [path, lowMip] : lowMipTextures) textureMap.evictedTextures.push_back(std::move(lowMip.texture));
    lowMipTextures.clear();
}

// Queues a check for each cached texture that a pack replaces. clearPending first drops the checks
// already queued, as a load does; onlyHash limits the work to one hash, and an edit keeps the
// pending checks of other textures. The caller holds textureMapMutex, which covers the slots read
// here.
void TextureCache::reevaluateReplacements(bool clearPending, std::optional<std::uint64_t> onlyHash) {
    {
        std::lock_guard lock(uploadQueueMutex);
        if (clearPending) replacementChecks.clear();
        for (std::uint32_t slot = 0; slot < textureMap.slotCount(); slot++) {
            const Texture* texture = textureMap.textures[slot].get();
            if (texture == nullptr) continue;
            findReplacementPath(textureMap.hashes[slot], *texture, replacementChecks, onlyHash);
        }
    }
    uploadQueueChanged.notify_all();
}

bool TextureCache::hasLoadedImage(std::uint32_t packIndex, const std::string& relativePath) {
    return textureMap.replacementMap.findLoaded(packIndex, relativePath) != nullptr;
}

// With a decoded image, the image travels as if it had been streamed and the record waits under
// its path, so registerStreamResults uploads the one and releases the other in the same batch.
// Without an image the file is already loaded, and the check can run directly.
void TextureCache::replacementAdded(const ReplacementResolvedPath& record, std::optional<ReplacementImage> image) {
    {
        std::lock_guard lock(uploadQueueMutex);
        if (image) {
            streamResults.push_back({std::move(*image), record.packIndex, record.relativePath, false});
            if (record.packIndex < waitingChecks.size()) {
                waitingChecks[record.packIndex].emplace(record.relativePath, record);
            }
        } else {
            replacementChecks.push_back(record);
        }
    }
    uploadQueueChanged.notify_all();
}

// Runs on a stream thread. It takes only uploadQueueMutex, so it can finish while a load holds the
// other locks and waits for it.
void TextureCache::streamed(ReplacementStreamResult result) {
    {
        std::lock_guard lock(uploadQueueMutex);
        streamResults.push_back(std::move(result));
    }
    uploadQueueChanged.notify_all();
}

// Appends the record of the last pack in the list that replaces this texture, or nothing. Packs
// can be keyed by older hash versions, so the stored TMEM is hashed again for each version in use.
// The results are kept by version: packs on versions 1, 2 and 1 cost at most two hashes per
// texture, not three.
void TextureCache::findReplacementPath(std::uint64_t hash, const Texture& texture,
                                       std::vector<ReplacementResolvedPath>& out,
                                       std::optional<std::uint64_t> onlyHash) {
    std::uint64_t candidates[kNewestTextureHashVersion + 1] = {};
    for (std::uint32_t version : packs->hashVersions()) {
        if (version > kNewestTextureHashVersion) continue;
        // For a texture that is not decoded, or whose stored TMEM is shorter than kTMEMBytes, the
        // slot's own hash is used for the older versions too.
        const bool rehash = texture.decodeTMEM && version < kNewestTextureHashVersion &&
                            texture.bytesTMEM.size() >= kTMEMBytes;
        candidates[version] = rehash ? hashTMEM(texture.bytesTMEM.data(), texture.loadTile,
                                                static_cast<std::uint16_t>(texture.width),
                                                static_cast<std::uint16_t>(texture.height), texture.tlut, version)
                                     : hash;
    }
    for (std::size_t pack = packs->packCount(); pack-- > 0;) {
        const std::uint32_t version = packs->packHashVersion(static_cast<std::uint32_t>(pack));
        if (version > kNewestTextureHashVersion) continue;
        const std::uint64_t candidate = candidates[version];
        // Compared with the hash in the pack's own version, not the slot's, because an edit names
        // the texture by the key of the resolved map.
        if (onlyHash && *onlyHash != candidate) continue;
        const ReplacementResolvedMap& resolved = packs->resolvedMap(static_cast<std::uint32_t>(pack));
        auto found = resolved.find(candidate);
        if (found != resolved.end()) {
            ReplacementResolvedPath record = found->second;
            record.hash = hash;  // the slot's own hash, under which the replacement is attached
            out.push_back(std::move(record));
            return;
        }
    }
}

// ---- The upload thread -------------------------------------------------------------------

void TextureCache::uploadThreadLoop() {
    platform::set_current_thread_name("Opal Texture");
    for (;;) {
        Batch batch;
        {
            std::unique_lock lock(uploadQueueMutex);
            uploadQueueChanged.wait(lock, [this] {
                return !uploadThreadRunning || !uploadQueue.empty() || !replacementChecks.empty() ||
                       !streamResults.empty();
            });
            // Tested before any work is taken, so what is still queued at shutdown is dropped.
            if (!uploadThreadRunning) return;
            batch.uploads = uploadQueue;  // the requests stay queued until they are published
            batch.checks = std::move(replacementChecks);
            replacementChecks.clear();
            batch.streamed = std::move(streamResults);
            streamResults.clear();
            // Read under the same lock as the queues, so the number belongs to exactly these
            // checks and images.
            batch.generation = replacementGeneration;
        }
        const std::size_t taken = batch.uploads.size();
        {
            // The whole batch runs under the replacement lock: no load or clear changes the packs,
            // the low-mip textures or the waiting checks before its results are published.
            std::lock_guard replacementLock(replacementMutex);
            bool current;
            {
                std::lock_guard lock(uploadQueueMutex);
                // A load or clear may have run between taking the batch and getting
                // replacementMutex. Uploads do not depend on the packs and are kept either way.
                current = batch.generation == replacementGeneration;
            }
            if (!current) {
                // Checks and images of packs cleared since they were taken.
                batch.checks.clear();
                batch.streamed.clear();
            }
            uploadWorker.list->begin();
            // The order matters: streamed images come first because they release waiting checks,
            // uploads then add checks for the new textures, runChecks handles both kinds, and
            // recordDecodes comes last because it issues the final barriers for all of them.
            registerStreamResults(batch);
            if (!batch.empty()) {
                recordUploads(batch);
                runChecks(batch);
                recordDecodes(batch);
                uploadWorker.list->end();
                uploadWorker.submitAndWait();
                batch.staging.clear();
                // The GPU work is complete by now, so no other thread can obtain a texture that is
                // only partly written.
                publish(batch);
            } else {
                // Reached, for example, when the streamed images were already loaded and no check
                // was waiting for them. The list is closed without being submitted.
                uploadWorker.list->end();
            }
        }
        {
            std::lock_guard lock(uploadQueueMutex);
            // New requests are only appended, so the first ones are still those of this batch:
            // with 3 taken and 2 added meanwhile, 5 are queued and 2 remain.
            uploadQueue.erase(uploadQueue.begin(), uploadQueue.begin() + static_cast<std::ptrdiff_t>(taken));
        }
        uploadQueueFinished.notify_all();
    }
}

// Uploads each streamed image unless its path is already loaded, then moves the checks waiting for
// that path into the batch, where runChecks now finds the image.
void TextureCache::registerStreamResults(Batch& batch) {
    for (ReplacementStreamResult& result : batch.streamed) {
        Texture* texture;
        {
            std::lock_guard lock(textureMapMutex);
            texture = textureMap.replacementMap.findLoaded(result.packIndex, result.relativePath);
        }
        if (texture == nullptr) {
            std::unique_ptr<rhi::RenderBuffer> staging;
            std::unique_ptr<Texture> created =
                recordReplacementImageUpload(device, *uploadWorker.list, result.image, staging);
            if (created == nullptr) continue;
            batch.staging.push_back(std::move(staging));
            batch.finalBarriers.push_back({created->texture.get(), rhi::TextureLayout::SHADER_READ});
            std::lock_guard lock(textureMapMutex);
            texture = textureMap.replacementMap.addLoaded(std::move(created), result.packIndex, result.relativePath,
                                                          !result.preload);
            // addLoaded leaves images that are not evictable out of the totals, so their bytes are
            // added here.
            if (result.preload) textureMap.replacementMap.addPermanentBytes(texture->memorySize);
        }
        if (result.packIndex >= waitingChecks.size()) continue;
        auto& waiting = waitingChecks[result.packIndex];
        // Several texture hashes can use the same file, so more than one check may be waiting for
        // the path.
        auto [begin, end] = waiting.equal_range(result.relativePath);
        for (auto it = begin; it != end; ++it) batch.checks.push_back(std::move(it->second));
        waiting.erase(begin, end);
    }
}

// Buffers and descriptor sets grow to the largest batch so far and are reused by index, which
// works because each batch waits for the GPU before the next one writes to them. The first loop
// creates the textures and fills the buffers, the second records the copies, so one barrier call
// covers all copy targets.
void TextureCache::recordUploads(Batch& batch) {
    const std::size_t count = batch.uploads.size();
    while (uploadBuffers.size() < count) {
        uploadBuffers.push_back(device.create_buffer(rhi::BufferDescription::UploadBuffer(kUploadBufferBytes)));
    }
    while (decode.pipeline != nullptr && decodeDescriptorSets.size() < count) {
        rhi::DescriptorSetDescription description;
        description.descriptorRanges = kDecodeRanges;
        description.descriptorRangesCount = 2;
        decodeDescriptorSets.push_back(device.create_descriptor_set(description));
    }
    rhi::RenderCommandList& list = *uploadWorker.list;
    for (std::size_t i = 0; i < count; i++) {
        TextureUpload& upload = batch.uploads[i];
        if (upload.bytesTMEM.size() > kUploadBufferBytes) upload.bytesTMEM.resize(kUploadBufferBytes);
        const auto byteCount = static_cast<std::uint32_t>(upload.bytesTMEM.size());
        auto texture = std::make_unique<Texture>();
        texture->creationFrame = upload.creationFrame;
        // An upload without bytes still gets a TMEM texture, one texel wide, because a texture
        // cannot have width 0. Nothing is copied into it.
        rhi::TextureDescription tmem = rhi::TextureDescription::Texture2D(std::max(byteCount, 1u), 1, 1,
                                                                          rhi::PixelFormat::R8_UINT);
        tmem.dimension = rhi::TextureDimension::TEXTURE_1D;
        texture->tmem = device.create_texture(tmem);
        texture->tmem->set_name("Texture Cache TMEM #" + std::to_string(tmemTextureCounter++));
        texture->format = rhi::PixelFormat::R8_UINT;
        texture->width = upload.width;
        texture->height = upload.height;
        texture->tlut = upload.tlut;
        texture->loadTile = upload.loadTile;
        texture->decodeTMEM = upload.decodeTMEM;
        // Kept in CPU memory so that findReplacementPath can hash it again for packs with an older
        // hash version.
        texture->bytesTMEM = upload.bytesTMEM;
        if (byteCount != 0) {
            auto* mapped = static_cast<std::uint8_t*>(uploadBuffers[i]->map());
            std::memcpy(mapped, upload.bytesTMEM.data(), byteCount);
            // Fills up the last texel: 10 bytes make 3 texels, so 2 zero bytes follow. The full
            // 4096 bytes make 1024 texels and need no padding, so this does not write past the
            // buffer.
            std::memset(mapped + byteCount, 0, rawTMEMTexels(byteCount) * 4u - byteCount);
            uploadBuffers[i]->unmap();
        }
        batch.copyBarriers.push_back({texture->tmem.get(), rhi::TextureLayout::COPY_DEST});
        if (!upload.decodeTMEM && byteCount != 0) {
            // Raw TMEM: the raster shader reads the bytes as one row of RGBA8 texels (byte 4i + c
            // in channel c of texel i), the view the texture array gives every slot.
            texture->texture = device.create_texture(rhi::TextureDescription::Texture2D(
                rawTMEMTexels(byteCount), 1, 1, rhi::PixelFormat::R8G8B8A8_UNORM));
            texture->texture->set_name("Texture Cache raw TMEM #" + std::to_string(decodedTextureCounter++));
            batch.copyBarriers.push_back({texture->texture.get(), rhi::TextureLayout::COPY_DEST});
        }
        batch.newTextures.emplace_back(upload.hash, std::move(texture));
    }
    if (!batch.copyBarriers.empty()) {
        list.barriers(rhi::BarrierStage::COPY, nullptr, 0, batch.copyBarriers.data(),
                      static_cast<std::uint32_t>(batch.copyBarriers.size()));
    }
    for (std::size_t i = 0; i < count; i++) {
        Texture& texture = *batch.newTextures[i].second;
        const auto byteCount = static_cast<std::uint32_t>(texture.bytesTMEM.size());
        if (byteCount != 0) {
            list.copy_texture_region(rhi::TextureCopyLocation::Subresource(texture.tmem.get()),
                                     rhi::TextureCopyLocation::PlacedFootprint(uploadBuffers[i].get(),
                                                                               rhi::PixelFormat::R8_UINT, byteCount,
                                                                               1, 1, byteCount, 0));
        }
        batch.preDecodeBarriers.push_back({texture.tmem.get(), rhi::TextureLayout::SHADER_READ});
        if (!texture.decodeTMEM && texture.texture != nullptr) {
            const std::uint32_t texels = rawTMEMTexels(byteCount);
            // Reads the same buffer as RGBA8 texels, including the zero padding, where the copy
            // above reads single bytes.
            list.copy_texture_region(rhi::TextureCopyLocation::Subresource(texture.texture.get()),
                                     rhi::TextureCopyLocation::PlacedFootprint(uploadBuffers[i].get(),
                                                                               rhi::PixelFormat::R8G8B8A8_UNORM, texels,
                                                                               1, 1, texels, 0));
            batch.finalBarriers.push_back({texture.texture.get(), rhi::TextureLayout::SHADER_READ});
        }
        // Without a pipeline, or with a width or height of 0, no image is created. recordDecodes
        // recognises this by the null texture and skips the entry.
        if (texture.decodeTMEM && decode.pipeline != nullptr && texture.width != 0 && texture.height != 0) {
            texture.format = rhi::PixelFormat::R8G8B8A8_UNORM;
            texture.texture = device.create_texture(rhi::TextureDescription::Texture2D(
                texture.width, texture.height, 1, rhi::PixelFormat::R8G8B8A8_UNORM, rhi::TextureFlag::STORAGE));
            texture.texture->set_name("Texture Cache RGBA32 #" + std::to_string(decodedTextureCounter++));
            // The set is dispatched in recordDecodes under the same index. The layouts named here
            // are the ones the barriers before the decode establish.
            decodeDescriptorSets[i]->set_texture(0, texture.tmem.get(), rhi::TextureLayout::SHADER_READ);
            decodeDescriptorSets[i]->set_texture(1, texture.texture.get(), rhi::TextureLayout::GENERAL);
            batch.preDecodeBarriers.push_back({texture.texture.get(), rhi::TextureLayout::GENERAL});
        }
        // The texture is not in the map yet; publish adds it before it attaches what this check
        // finds.
        findReplacementPath(batch.newTextures[i].first, texture, batch.checks, std::nullopt);
    }
}

// Decides what each check attaches. An image already loaded is used at once. A Stream check uses
// the low-mip texture, if there is one, and waits for the full image, whose arrival runs the check
// again through registerStreamResults. With another operation the file is read and decoded right
// here, and the whole batch waits for it.
void TextureCache::runChecks(Batch& batch) {
    for (const ReplacementResolvedPath& check : batch.checks) {
        if (check.packIndex >= packs->packCount() || check.packIndex >= waitingChecks.size()) continue;
        Texture* found;
        {
            std::lock_guard lock(textureMapMutex);
            found = textureMap.replacementMap.findLoaded(check.packIndex, check.relativePath);
        }
        Texture* lowMip = nullptr;
        if (found == nullptr && check.resolvedOperation == ReplacementOperation::Stream) {
            auto low = lowMipTextures.find(check.relativePath);
            if (low != lowMipTextures.end() && low->second.texture != nullptr) {
                lowMip = low->second.texture.get();
                // The barrier is needed once per low-mip texture; later checks find the flag set
                // and reuse the texture as it is.
                if (!low->second.transitioned) {
                    batch.finalBarriers.push_back({lowMip->texture.get(), rhi::TextureLayout::SHADER_READ});
                    low->second.transitioned = true;
                }
            }
            // Only the first check for a path queues the file: three hashes sharing one file give
            // one request and three waiting checks.
            if (packs->requestedPaths(check.packIndex).insert(check.relativePath).second) {
                streamer->queue({{check.packIndex, check.relativePath, false}});
            }
            // The check waits even when the path was requested earlier, since that stream may
            // still be under way.
            waitingChecks[check.packIndex].emplace(check.relativePath, check);
            found = lowMip;
        } else if (found == nullptr) {
            if (!readWholeFile(packs->fileSystem(check.packIndex), check.relativePath, batch.readBuffer)) continue;
            std::optional<ReplacementImage> image = decodeReplacementImage(batch.readBuffer, check.relativePath);
            if (!image) continue;
            std::unique_ptr<rhi::RenderBuffer> staging;
            std::unique_ptr<Texture> created = recordReplacementImageUpload(device, *uploadWorker.list, *image, staging);
            if (created == nullptr) continue;
            batch.staging.push_back(std::move(staging));
            batch.finalBarriers.push_back({created->texture.get(), rhi::TextureLayout::SHADER_READ});
            const bool preload = check.resolvedOperation == ReplacementOperation::Preload;
            std::lock_guard lock(textureMapMutex);
            found = textureMap.replacementMap.addLoaded(std::move(created), check.packIndex, check.relativePath,
                                                        !preload);
            if (preload) textureMap.replacementMap.addPermanentBytes(found->memorySize);
        }
        if (found != nullptr) {
            // The last value is false for preloaded and low-mip textures: they are permanent and
            // are not reference counted.
            batch.replacements.push_back({check.hash, found, check.resolvedShift == ReplacementShift::Half,
                                          check.forceNearestFiltering,
                                          check.resolvedOperation != ReplacementOperation::Preload && found != lowMip});
        }
    }
}

void TextureCache::recordDecodes(Batch& batch) {
    rhi::RenderCommandList& list = *uploadWorker.list;
    // The TMEM textures must be readable and the decoded images writable before the first
    // dispatch.
    if (!batch.preDecodeBarriers.empty()) {
        list.barriers(rhi::BarrierStage::GRAPHICS_AND_COMPUTE, nullptr, 0, batch.preDecodeBarriers.data(),
                      static_cast<std::uint32_t>(batch.preDecodeBarriers.size()));
    }
    for (std::size_t i = 0; i < batch.newTextures.size(); i++) {
        Texture& texture = *batch.newTextures[i].second;
        if (texture.texture == nullptr || !texture.decodeTMEM) continue;
        TextureDecodeCB constants{{texture.width, texture.height},
                                  texture.loadTile.fmt,
                                  texture.loadTile.siz,
                                  std::uint32_t{texture.loadTile.tmem} * 8u,
                                  std::uint32_t{texture.loadTile.line} * 8u,
                                  texture.tlut,
                                  texture.loadTile.palette};
        list.set_pipeline(decode.pipeline);
        list.set_compute_pipeline_layout(decode.layout);
        list.set_compute_push_constants(0, &constants, 0, sizeof(constants));
        list.set_compute_descriptor_set(decodeDescriptorSets[i].get(), 0);
        // Rounded up so that a partial block of 8 texels is covered: a width of 32 gives 4 groups,
        // 33 gives 5.
        list.dispatch((texture.width + 7) / 8, (texture.height + 7) / 8, 1);
        batch.finalBarriers.push_back({texture.texture.get(), rhi::TextureLayout::SHADER_READ});
    }
    // Also holds the barriers for raw textures and replacement images from the earlier steps, so
    // it runs even when nothing was decoded.
    if (!batch.finalBarriers.empty()) {
        list.barriers(rhi::BarrierStage::GRAPHICS_AND_COMPUTE, nullptr, 0, batch.finalBarriers.data(),
                      static_cast<std::uint32_t>(batch.finalBarriers.size()));
    }
}

// Makes the whole batch visible under one lock. The textures are added first, because replacements
// are attached by hash and may belong to textures of this same batch.
void TextureCache::publish(Batch& batch) {
    std::lock_guard lock(textureMapMutex);
    for (auto& [hash, texture] : batch.newTextures) {
        // Read before the call, since function arguments have no fixed order of evaluation and the
        // pointer may already have been moved from.
        const std::uint64_t frame = texture->creationFrame;
        textureMap.add(hash, frame, std::move(texture));
    }
    for (const ReplacementResult& result : batch.replacements) {
        textureMap.setReplacement(result.hash, result.texture, result.shiftHalf, result.forceNearest,
                                  result.holdsReference);
    }
    // Eviction comes after the replacements are attached: an evictable image loaded in this batch
    // starts in the unused list and could otherwise be dropped before its first use.
    textureMap.replacementMap.evictOverBudget(textureMap.evictedTextures,
                                              [this](std::uint32_t pack, const std::string& path) {
                                                  // With the request forgotten, a later check on this
                                                  // path can queue the file for streaming again.
                                                  if (pack < packs->packCount()) packs->requestedPaths(pack).erase(path);
                                              });
}

}  // namespace Opal
