#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "opal/textures/replacement_database.hpp"
#include "opal/textures/replacement_packs.hpp"

// What the developer windows read and change of the texture cache: its loaded packs, the database
// of a pack loaded as a single directory, and the TMEM bytes of a cached texture. Called on the
// display-list interpreter's thread inside an inspector frame; each call takes the cache's locks
// itself. Tests replace the cache with a fake.
namespace Opal {

class TextureCache;

struct TexturePackState {
    std::vector<std::filesystem::path> sources;  // in load order
    bool editable = false;                       // the sources are a single directory
    ReplacementOperation defaultOperation = ReplacementOperation::Stream;
    ReplacementShift defaultShift = ReplacementShift::Half;
    std::uint32_t hashVersion = newestReplacementHashVersion;
};

// The replacement of a hash in the last loaded pack that has one, with its configured values.
struct TexturePackEntry {
    std::string relativePath;
    ReplacementOperation operation = ReplacementOperation::Auto;
    ReplacementShift shift = ReplacementShift::Auto;
};

class TexturePackControl {
public:
    virtual ~TexturePackControl() = default;
    virtual TexturePackState state() = 0;
    virtual std::optional<TexturePackEntry> findEntry(std::uint64_t hash) = 0;
    // Loads the sources in order in place of whatever was loaded.
    virtual bool load(const std::vector<ReplacementSource>& sources) = 0;
    virtual bool saveDatabase() = 0;
    virtual void pruneDatabase() = 0;
    virtual void clear() = 0;
    virtual void setDefaultShift(ReplacementShift shift) = 0;
    virtual void setDefaultOperation(ReplacementOperation operation) = 0;
    virtual bool addReplacement(std::uint64_t hash, const std::string& relativePath, ReplacementShift shift) = 0;
    virtual void setOperation(std::uint64_t hash, ReplacementOperation operation) = 0;
    virtual void setShift(std::uint64_t hash, ReplacementShift shift) = 0;
    // The TMEM bytes of the cached texture of a hash (marked used at frame); false when the
    // cache no longer holds it.
    virtual bool readTMEM(std::uint64_t hash, std::uint64_t frame, std::vector<std::uint8_t>& bytes) = 0;
};

// The real texture cache behind the control; the cache outlives it.
class TextureCachePackControl final : public TexturePackControl {
public:
    explicit TextureCachePackControl(TextureCache& cache) : cache(cache) {}
    TexturePackState state() override;
    std::optional<TexturePackEntry> findEntry(std::uint64_t hash) override;
    bool load(const std::vector<ReplacementSource>& sources) override;
    bool saveDatabase() override;
    void pruneDatabase() override;
    void clear() override;
    void setDefaultShift(ReplacementShift shift) override;
    void setDefaultOperation(ReplacementOperation operation) override;
    bool addReplacement(std::uint64_t hash, const std::string& relativePath, ReplacementShift shift) override;
    void setOperation(std::uint64_t hash, ReplacementOperation operation) override;
    void setShift(std::uint64_t hash, ReplacementShift shift) override;
    bool readTMEM(std::uint64_t hash, std::uint64_t frame, std::vector<std::uint8_t>& bytes) override;

private:
    TextureCache& cache;
};

}  // namespace Opal
