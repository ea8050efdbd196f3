/*
 * Opens a list of texture packs, merges their databases and low-mip caches, and answers which
 * replacement file belongs to a texture hash. A load clears the old state, resolves each pack into
 * its own map, gives the open file systems to the streamer, waits for the preloaded images and
 * then has the cache check its textures again. A pack later in the list wins over an earlier one.
 * The edit methods work on pack 0 and need the load to have been a single folder. No mutex is
 * locked here, so callers serialise access, as TextureCache does.
 */
#include "opal/textures/replacement_packs.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "opal/textures/replacement_editing.hpp"
#include "opal/textures/replacement_streaming.hpp"

namespace Opal {

namespace {

namespace fs = std::filesystem;

// The whole file, when the pack holds it with a size other than 0 and it reads completely.
std::optional<std::vector<std::uint8_t>> readPackFile(FileSystem& fileSystem, const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(fileSystem, path, bytes)) return std::nullopt;
    return bytes;
}

// The source as a message names it: its path, and the folder inside a zip that is the pack's root.
std::string packName(const ReplacementSource& source) {
    // UTF-8 whatever the native path encoding is. A zip hd.zip with the basePath textures is named
    // "hd.zip (folder textures)".
    const std::u8string path = source.path.u8string();
    std::string name(path.begin(), path.end());
    if (!source.basePath.empty()) name += " (folder " + source.basePath + ")";
    return name;
}

}  // namespace

ReplacementPacks::ReplacementPacks(ReplacementTextureCache& cache, ReplacementStreamer& streamer)
    : cache(cache), streamer(streamer) {}

// The streamer reads through raw pointers into fileSystems, so its queue is emptied, running reads
// finish and its pointers are dropped before the members are destroyed. The streamer must
// therefore outlive this object.
ReplacementPacks::~ReplacementPacks() {
    streamer.waitForStreaming(true);
    streamer.setPacks({});
}

// Returns false as soon as one source is neither a zip that opens nor a folder. A pack with a
// missing, broken or too new opal.json does not fail the load: it keeps an empty map and hash
// version 0, and its low-mip cache is still used.
bool ReplacementPacks::loadReplacements(const std::vector<ReplacementSource>& sources) {
    clearReplacements();
    loadedSources = sources;

    std::vector<std::unique_ptr<FileSystem>> opened;
    bool singleFolder = false;
    for (const ReplacementSource& source : sources) {
        fs::file_status status = fs::status(source.path);  // errors other than "not found" propagate
        if (fs::is_regular_file(status)) {
            std::unique_ptr<FileSystem> zip = FileSystemZip::create(source.path, source.basePath);
            if (!zip) {
                std::fprintf(stderr, "Failed to load file system as a pack for replacements.\n");
                return false;
            }
            opened.push_back(std::move(zip));
        } else if (fs::is_directory(status)) {
            opened.push_back(std::make_unique<FileSystemDirectory>(source.path));
            singleFolder = sources.size() == 1;
        } else {
            std::fprintf(stderr, "Failed to identify what type of filesystem the path is.\n");
            return false;
        }
    }
    // Edits go to pack 0 and are saved to a folder, so a zip, or a list of two or more sources, is
    // read-only.
    isEditable = singleFolder;

    const std::size_t packs = opened.size();
    std::vector<ReplacementResolvedMap> maps(packs);
    std::vector<ReplacementPreloadSet> preloads(packs);
    std::vector<std::uint32_t> versions(packs, 0);
    std::set<std::uint32_t> inUse;
    std::vector<LowMipUpload> lowMips;
    std::unordered_set<std::string> lowMipPaths;
    // Last to first, so that the pack with the highest precedence claims its low-mip paths before
    // the others. findReplacement searches in the same direction.
    for (std::size_t n = packs; n-- > 0;) {
        FileSystem& pack = *opened[n];
        const auto packIndex = static_cast<std::uint32_t>(n);
        if (auto bytes = readPackFile(pack, "opal.json")) {
            ReplacementDatabase database;
            bool read = true;
            try {
                database.fromJson(nlohmann::json::parse(*bytes));
            } catch (const std::exception& error) {
                std::fprintf(stderr, "JSON parsing error: %s (opal.json of the pack %s)\n", error.what(),
                             packName(sources[n]).c_str());
                read = false;
            }
            if (read && database.configuration.hashVersion <= newestReplacementHashVersion) {
                database.resolvePaths(pack, packIndex, maps[n], preloads[n]);
                versions[n] = database.configuration.hashVersion;
                inUse.insert(database.configuration.hashVersion);
                // Moved last, since the map and the version are taken from the database first. An
                // editable load has a single pack, so this runs at most once.
                if (isEditable) editableDatabase = std::move(database);
            }
        }
        if (auto bytes = readPackFile(pack, "opal-low-mip-cache.bin")) {
            std::vector<LowMipRecord> records;
            std::string reason;
            if (!readLowMipCache(*bytes, records, reason)) {
                std::fprintf(stderr, "Failed to load low mip cache.\n");
                continue;
            }
            // Shared by the records of this file: uploadLowMipTextures keys its upload buffers by
            // this pointer, so 500 records of one file need one buffer.
            auto file = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
            for (LowMipRecord& record : records) {
                // A pack later in the list was read first and keeps its own texture of the path.
                if (!lowMipPaths.insert(record.path).second) continue;
                lowMips.push_back({packIndex, std::move(record), file});
            }
        }
    }
    if (!lowMips.empty()) {
        std::uint64_t bytes = cache.uploadLowMipTextures(std::move(lowMips));
        bytesInUse += bytes;
        bytesTotal += bytes;
    }

    versionsInUse.assign(inUse.begin(), inUse.end());
    // This destroys the previous file systems while the streamer still has their pointers. It
    // relies on clearReplacements having drained the streamer and on nothing being queued before
    // setPacks below.
    fileSystems = std::move(opened);
    resolvedMaps = std::move(maps);
    packHashVersions = std::move(versions);
    // Preloaded paths count as requested from the start, so a later Stream check on one of them
    // does not queue the file a second time.
    requested.assign(preloads.begin(), preloads.end());
    std::vector<FileSystem*> packPointers;
    for (auto& pack : fileSystems) packPointers.push_back(pack.get());
    streamer.setPacks(std::move(packPointers));

    std::vector<ReplacementStreamRequest> requests;
    for (std::size_t n = 0; n < packs; n++) {
        for (const std::string& path : preloads[n]) requests.push_back({static_cast<std::uint32_t>(n), path, true});
    }
    if (!requests.empty()) {
        streamer.queue(std::move(requests));
        // The preloaded images reach the cache before the checks below are queued, so the upload
        // thread registers them first and runChecks finds them instead of reading the files again.
        streamer.waitForStreaming(false);
    }
    cache.reevaluateReplacements(true, std::nullopt);
    return true;
}

// The streams are drained first, because a result delivered after dropReplacementTextures would
// bring back an image of a cleared pack.
void ReplacementPacks::clearReplacements() {
    streamer.waitForStreaming(true);
    streamer.resetStatistics();
    for (auto& paths : requested) paths.clear();
    cache.dropReplacementTextures();
    loadedSources.clear();
    versionsInUse.clear();
    bytesInUse = 0;
    bytesTotal = 0;
    isEditable = false;
    editableDatabase = ReplacementDatabase{};
}

// With packs 0, 1 and 2, a hash present in 0 and 1 gives the record of 1. The pointer refers into
// the map and is valid only while that record stays there; null means that no pack has the hash.
const ReplacementResolvedPath* ReplacementPacks::findReplacement(std::uint64_t hash) const {
    for (std::size_t n = resolvedMaps.size(); n-- > 0;) {
        auto found = resolvedMaps[n].find(hash);
        if (found != resolvedMaps[n].end()) return &found->second;
    }
    return nullptr;
}

// Makes one file of the editable folder the replacement of hash, taking the place of an earlier
// record of that hash. What can be refused is tested before the database changes, so a false
// result leaves database and map as they were.
bool ReplacementPacks::addReplacement(std::uint64_t hash, const std::string& relativePath, ReplacementShift shift) {
    streamer.waitForStreaming(false);
    if (!isEditable || fileSystems.empty()) return false;
    std::string path = normalizePathSeparators(relativePath);
    if (!isPackRelativePath(path)) return false;
    std::optional<std::vector<std::uint8_t>> bytes = readPackFile(*fileSystems[0], relativePath);
    if (!bytes) return false;
    std::optional<ReplacementImage> image;
    // An image already in the cache is not decoded again. The optional then stays empty, which
    // tells replacementAdded to queue a check at once.
    bool loaded = cache.hasLoadedImage(0, path);
    if (!loaded) {
        image = decodeReplacementImage(*bytes, path);
        if (!image) return false;
    }

    ReplacementTexture entry;
    entry.path = stripImageExtension(path);
    entry.hashes.opal = hashToString(hash);
    entry.shift = shift;
    editableDatabase.addTexture(entry);
    // Tested against the entry's path without its extension, as the inspector's edit always was.
    ReplacementResolvedPath record{0,
                                   hash,
                                   path,
                                   editableDatabase.resolveOperation(entry.path, ReplacementOperation::Auto),
                                   ReplacementOperation::Auto,
                                   editableDatabase.resolveShift(entry.path, shift),
                                   shift,
                                   editableDatabase.configuration.forceNearestFiltering};
    resolvedMaps[0][hash] = record;
    cache.replacementAdded(record, std::move(image));
    return true;
}

// Stores the edited entry, then brings the resolved record in line, since the cache works from the
// record. A hash without a record in pack 0 changes the database alone. Pending checks are kept,
// and only textures matching this hash are checked again.
void ReplacementPacks::applyReplacementEntry(std::uint64_t hash, const ReplacementTexture& entry) {
    editableDatabase.addTexture(entry);
    // There is no end() to ask for without a map, so a placeholder iterator is used, and the test
    // below stops before comparing it.
    auto found = resolvedMaps.empty() ? ReplacementResolvedMap::iterator{} : resolvedMaps[0].find(hash);
    if (resolvedMaps.empty() || found == resolvedMaps[0].end()) return;
    ReplacementResolvedPath& record = found->second;
    record.operation = entry.operation;
    record.shift = entry.shift;
    record.resolvedOperation = editableDatabase.resolveOperation(record.relativePath, entry.operation);
    record.resolvedShift = editableDatabase.resolveShift(record.relativePath, entry.shift);
    cache.reevaluateReplacements(false, hash);
}

// Works on a copy of the entry. An empty opal hash in that copy means there is nothing to edit,
// and the call changes nothing.
void ReplacementPacks::setReplacementOperation(std::uint64_t hash, ReplacementOperation operation) {
    if (!isEditable) return;
    ReplacementTexture entry = editableDatabase.findTexture(hash);
    if (entry.hashes.opal.empty()) return;
    entry.operation = operation;
    applyReplacementEntry(hash, entry);
}

void ReplacementPacks::setReplacementShift(std::uint64_t hash, ReplacementShift shift) {
    if (!isEditable) return;
    ReplacementTexture entry = editableDatabase.findTexture(hash);
    if (entry.hashes.opal.empty()) return;
    entry.shift = shift;
    applyReplacementEntry(hash, entry);
}

// The default can affect any record of pack 0, so they are all resolved again and every cached
// texture is checked, not just one hash.
void ReplacementPacks::setDefaultOperation(ReplacementOperation operation) {
    if (!isEditable || resolvedMaps.empty()) return;
    editableDatabase.configuration.defaultOperation = operation;
    editableDatabase.reresolveOperations(resolvedMaps[0]);
    cache.reevaluateReplacements(false, std::nullopt);
}

void ReplacementPacks::setDefaultShift(ReplacementShift shift) {
    if (!isEditable || resolvedMaps.empty()) return;
    editableDatabase.configuration.defaultShift = shift;
    editableDatabase.reresolveShifts(resolvedMaps[0]);
    cache.reevaluateReplacements(false, std::nullopt);
}

void ReplacementPacks::pruneDatabase() {
    if (!isEditable || resolvedMaps.empty()) return;
    pruneReplacementDatabase(editableDatabase, resolvedMaps[0]);
}

// Writes to the folder the pack was loaded from: isEditable holds only for a single directory, so
// loadedSources[0] is that folder.
bool ReplacementPacks::saveReplacementDatabase() {
    if (!isEditable || loadedSources.empty()) return false;
    return saveReplacementDatabaseToFolder(editableDatabase, loadedSources[0].path);
}

}  // namespace Opal
