#pragma once

// The replacement database of a texture pack ("opal.json" at the pack's root): the pack's
// configuration, its replaced textures by texture hash, the wildcard filters that choose each
// image's operation and shift, and the resolution of the entries to the pack's image files.
//
// Threads: a database is plain data. The texture cache keeps the loaded one under its texture
// map's lock; the pack loader and the editing operations are its only writers.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Opal {

class FileSystem;

enum class ReplacementOperation : std::uint32_t { Preload = 0, Stream = 1, Stall = 2, Auto = 3 };
enum class ReplacementShift : std::uint32_t { None = 0, Half = 1, Auto = 2 };
enum class ReplacementAutoPath : std::uint32_t { Opal = 0, Rice = 1 };

struct ReplacementConfiguration {
    ReplacementAutoPath autoPath = ReplacementAutoPath::Opal;
    ReplacementOperation defaultOperation = ReplacementOperation::Stream;
    ReplacementShift defaultShift = ReplacementShift::Half;
    bool forceNearestFiltering = false;
    std::uint32_t configurationVersion = 3;
    std::uint32_t hashVersion = 5;
};

// The newest texture hash version a pack may use.
constexpr std::uint32_t newestReplacementHashVersion = 5;

struct ReplacementHashes {
    std::string opal;  // the 64-bit texture hash, sixteen lower-case hexadecimal digits
    std::string rice;  // the texture's name in the Rice naming scheme
};

struct ReplacementTexture {
    std::string path;  // relative to the pack root, "/" separators, normally without extension
    ReplacementHashes hashes;
    ReplacementOperation operation = ReplacementOperation::Auto;
    ReplacementShift shift = ReplacementShift::Auto;
};

struct ReplacementOperationFilter {
    std::string wildcard;
    ReplacementOperation operation = ReplacementOperation::Stream;
};

struct ReplacementShiftFilter {
    std::string wildcard;
    ReplacementShift shift = ReplacementShift::Half;
};

// One replacement of one texture hash in one pack.
struct ReplacementResolvedPath {
    std::uint32_t packIndex = 0;
    std::uint64_t hash = 0;
    std::string relativePath;  // "/" separators, with its extension
    ReplacementOperation resolvedOperation = ReplacementOperation::Auto;
    ReplacementOperation operation = ReplacementOperation::Auto;
    ReplacementShift resolvedShift = ReplacementShift::Auto;
    ReplacementShift shift = ReplacementShift::Auto;
    bool forceNearestFiltering = false;
};

using ReplacementResolvedMap = std::unordered_map<std::uint64_t, ReplacementResolvedPath>;
using ReplacementPreloadSet = std::unordered_set<std::string>;

struct ReplacementDatabase {
    ReplacementConfiguration configuration;
    std::vector<ReplacementTexture> textures;
    std::vector<ReplacementOperationFilter> operationFilters;
    std::vector<ReplacementShiftFilter> shiftFilters;
    std::vector<std::string> extraFiles;
    std::unordered_map<std::uint64_t, std::uint32_t> textureIndex;

    // Replaces the whole database with the document's content. Throws the JSON library's error
    // when a key holds a value of the wrong type ("configurationVersion" and "hashVersion": any
    // value that is not a whole number from 0 to 4294967295, naming the key) or the document is
    // not an object; the database is then left as it was.
    void fromJson(const nlohmann::json& document);
    nlohmann::json toJson() const;

    // Overwrites the entry of the same hash in place, or appends; returns the entry's position.
    std::uint32_t addTexture(const ReplacementTexture& texture);
    // A copy of the entry of the hash, or a blank entry.
    ReplacementTexture findTexture(std::uint64_t hash) const;
    void rebuildIndex();

    // The last matching filter decides an "auto" value, else the configuration's default.
    ReplacementOperation resolveOperation(const std::string& path, ReplacementOperation operation) const;
    ReplacementShift resolveShift(const std::string& path, ReplacementShift shift) const;
    void reresolveOperations(ReplacementResolvedMap& resolvedMap) const;
    void reresolveShifts(ReplacementResolvedMap& resolvedMap) const;

    // Resolves the entries to image files of the pack. An entry whose path is absolute or holds
    // a ".." component is refused with one message and resolves nothing.
    void resolvePaths(FileSystem& fileSystem, std::uint32_t packIndex, ReplacementResolvedMap& resolvedMap,
                      ReplacementPreloadSet& preloadSet) const;
};

// Writes the database as four-space indented JSON with a final newline. False (with a message)
// when the JSON cannot be built or the stream fails.
bool saveReplacementDatabaseToStream(const ReplacementDatabase& database, std::ostream& stream);

std::string hashToString(std::uint64_t hash);
// Base 16 after leading white space and an optional "0x"; no digits give 0, too many the
// largest value.
std::uint64_t parseReplacementHash(const std::string& text);
std::string stripImageExtension(const std::string& path);
std::string normalizePathSeparators(std::string path);
std::string toLowerString(std::string text);
// Case-sensitive match of "?" (any one byte) and "*" (any run, even empty).
bool matchWildcard(const std::string& wildcard, const std::string& path);
// True when the "/"-separated path stays inside its root: no root, no drive, no ".." part.
bool isPackRelativePath(const std::string& path);

}  // namespace Opal
