#pragma once

// The loaded texture packs of the texture cache: opening a list of pack sources (folders and zip
// files, a later pack taking precedence), reading each pack's database and low-mip cache,
// queuing its preloads to the stream threads, clearing everything again, and the editing of a
// pack loaded as a single folder.
//
// The GPU side stays with the texture cache, reached through ReplacementTextureCache: it creates
// the low-mip textures, drops the replacement textures of its slots and re-checks its textures
// against the packs.
// Threads: the texture cache calls every operation with its texture map's lock held (lock
// order: that lock, then the streamer's queue mutex). The stream threads read the packs' file
// systems without a lock; a load replaces them only after the streamer has gone idle.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "opal/textures/file_system.hpp"
#include "opal/textures/low_mip_cache.hpp"
#include "opal/textures/replacement_database.hpp"
#include "opal/textures/replacement_image.hpp"

namespace Opal {

class ReplacementStreamer;

struct ReplacementSource {
    std::filesystem::path path;  // a folder or a zip file
    std::string basePath;        // for a zip pack, the folder inside it that is the pack's root
};

// One low-mip record to upload; the copies read the level data in place from the file's bytes.
struct LowMipUpload {
    std::uint32_t packIndex = 0;
    LowMipRecord record;
    std::shared_ptr<const std::vector<std::uint8_t>> file;
};

// What the pack loading needs of the texture cache.
class ReplacementTextureCache {
public:
    virtual ~ReplacementTextureCache() = default;
    // Creates and uploads the low-mip textures of one load (one per path, already chosen) and
    // returns their bytes.
    virtual std::uint64_t uploadLowMipTextures(std::vector<LowMipUpload> uploads) = 0;
    // Drops the replacement of every slot and retires every replacement and low-mip texture.
    virtual void dropReplacementTextures() = 0;
    // Re-checks the cached textures against the packs; onlyHash limits it to one hash.
    virtual void reevaluateReplacements(bool clearPending, std::optional<std::uint64_t> onlyHash) = 0;
    // Whether the image of a pack file is loaded already.
    virtual bool hasLoadedImage(std::uint32_t packIndex, const std::string& relativePath) = 0;
    // An image added by editing: the decoded image (none when it was loaded already) and the
    // record that now replaces the hash.
    virtual void replacementAdded(const ReplacementResolvedPath& record, std::optional<ReplacementImage> image) = 0;
};

class ReplacementPacks {
public:
    ReplacementPacks(ReplacementTextureCache& cache, ReplacementStreamer& streamer);
    ~ReplacementPacks();

    // True when every source opened. Clears first; on a source that cannot be opened prints one
    // message, loads nothing and returns false.
    bool loadReplacements(const std::vector<ReplacementSource>& sources);
    bool loadReplacementDirectory(const ReplacementSource& source) { return loadReplacements({source}); }
    void clearReplacements();

    // Editing of a single folder pack; each does nothing (false) unless editable().
    bool addReplacement(std::uint64_t hash, const std::string& relativePath, ReplacementShift shift);
    void setReplacementOperation(std::uint64_t hash, ReplacementOperation operation);
    void setReplacementShift(std::uint64_t hash, ReplacementShift shift);
    void setDefaultOperation(ReplacementOperation operation);
    void setDefaultShift(ReplacementShift shift);
    void pruneDatabase();
    bool saveReplacementDatabase();

    bool editable() const { return isEditable; }
    const ReplacementDatabase& database() const { return editableDatabase; }
    const std::vector<ReplacementSource>& sources() const { return loadedSources; }
    const std::vector<std::uint32_t>& hashVersions() const { return versionsInUse; }
    std::size_t packCount() const { return fileSystems.size(); }
    FileSystem& fileSystem(std::uint32_t pack) { return *fileSystems.at(pack); }
    const ReplacementResolvedMap& resolvedMap(std::uint32_t pack) const { return resolvedMaps.at(pack); }
    std::uint32_t packHashVersion(std::uint32_t pack) const { return packHashVersions.at(pack); }
    // Paths queued to the stream threads or loaded by them, per pack (the preloads at first).
    std::unordered_set<std::string>& requestedPaths(std::uint32_t pack) { return requested.at(pack); }
    // The replacement of a hash: the record of the last pack that resolves it.
    const ReplacementResolvedPath* findReplacement(std::uint64_t hash) const;
    std::uint64_t inUseBytes() const { return bytesInUse; }
    std::uint64_t totalBytes() const { return bytesTotal; }

private:
    void applyReplacementEntry(std::uint64_t hash, const ReplacementTexture& entry);

    ReplacementTextureCache& cache;
    ReplacementStreamer& streamer;
    std::vector<ReplacementSource> loadedSources;
    std::vector<std::unique_ptr<FileSystem>> fileSystems;
    std::vector<ReplacementResolvedMap> resolvedMaps;
    std::vector<std::uint32_t> packHashVersions;
    std::vector<std::unordered_set<std::string>> requested;
    std::vector<std::uint32_t> versionsInUse;
    ReplacementDatabase editableDatabase;
    bool isEditable = false;
    std::uint64_t bytesInUse = 0;
    std::uint64_t bytesTotal = 0;
};

}  // namespace Opal
