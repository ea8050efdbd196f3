/*
 * Gives the texture panels their view of the texture cache's replacement packs. Reading goes
 * through readReplacementPacks, whose callback copies what is needed into plain result values, so
 * callers hold no reference into the packs afterwards. Changes are forwarded to the cache as they
 * are, and readTMEM copies a texture's bytes while it holds the cache's texture lock.
 */
#include "opal/inspector/texture_pack_control.hpp"

#include "opal/textures/texture_cache.hpp"

namespace Opal {

TexturePackState TextureCachePackControl::state() {
    TexturePackState result;
    cache.readReplacementPacks([&](const ReplacementPacks& packs) {
        // Keeps the packs' own order, which matters to callers that take the first source as the
        // pack folder.
        for (const ReplacementSource& source : packs.sources()) result.sources.push_back(source.path);
        result.editable = packs.editable();
        const ReplacementConfiguration& configuration = packs.database().configuration;
        result.defaultOperation = configuration.defaultOperation;
        result.defaultShift = configuration.defaultShift;
        result.hashVersion = configuration.hashVersion;
    });
    return result;
}

// An unknown hash leaves the result empty. record points into the packs, so its fields are copied
// before the callback returns.
std::optional<TexturePackEntry> TextureCachePackControl::findEntry(std::uint64_t hash) {
    std::optional<TexturePackEntry> result;
    cache.readReplacementPacks([&](const ReplacementPacks& packs) {
        if (const ReplacementResolvedPath* record = packs.findReplacement(hash)) {
            result = TexturePackEntry{record->relativePath, record->operation, record->shift};
        }
    });
    return result;
}

bool TextureCachePackControl::load(const std::vector<ReplacementSource>& sources) {
    return cache.loadReplacements(sources);
}
bool TextureCachePackControl::saveDatabase() { return cache.saveReplacementDatabase(); }
void TextureCachePackControl::pruneDatabase() { cache.pruneDatabase(); }
void TextureCachePackControl::clear() { cache.clearReplacements(); }
void TextureCachePackControl::setDefaultShift(ReplacementShift shift) { cache.setDefaultShift(shift); }
void TextureCachePackControl::setDefaultOperation(ReplacementOperation operation) {
    cache.setDefaultOperation(operation);
}
bool TextureCachePackControl::addReplacement(std::uint64_t hash, const std::string& relativePath,
                                             ReplacementShift shift) {
    return cache.addReplacement(hash, relativePath, shift);
}
void TextureCachePackControl::setOperation(std::uint64_t hash, ReplacementOperation operation) {
    cache.setReplacementOperation(hash, operation);
}
void TextureCachePackControl::setShift(std::uint64_t hash, ReplacementShift shift) {
    cache.setReplacementShift(hash, shift);
}

bool TextureCachePackControl::readTMEM(std::uint64_t hash, std::uint64_t frame, std::vector<std::uint8_t>& bytes) {
    // The texture lock keeps the record alive while its bytes are copied.
    cache.incrementLock();
    std::uint32_t slot = 0;
    bool found = false;
    if (cache.useTextureIndex(hash, frame, slot)) {
        if (const Texture* texture = cache.getTexture(slot)) {
            bytes = texture->bytesTMEM;
            found = true;
        }
    }
    // Reached on success and failure alike, since an early return above would leave the lock count
    // raised. On failure bytes keeps what the caller had in it.
    cache.decrementLock();
    return found;
}

}  // namespace Opal
