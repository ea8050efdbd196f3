/*
 * Converts a replacement database to and from JSON and resolves its textures to the files of a
 * pack. textureIndex maps the parsed opal hash to a position in textures, so whoever removes or
 * reorders textures must call rebuildIndex() afterwards. resolvePaths() pairs the textures with
 * one pack's files and adds them to a map owned by the caller, where the first entry for a hash
 * stays. Operations and shifts left at Auto are settled by the filters and then by the
 * configuration's default. The functions at the end handle the path, wildcard and hash text that
 * these steps rely on.
 */
#include "opal/textures/replacement_database.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "opal/textures/file_system.hpp"
#include "platform/json_number.hpp"

namespace Opal {

namespace {

using json = nlohmann::json;

// The (value, string) tables of the enumerations; reading an unknown string or a value that is
// not a string gives the first row, writing an unknown value writes the first row's string.
template <typename Enum>
struct EnumName {
    Enum value;
    const char* name;
};

// Row order matters: the first row is what an unknown string reads as, so "fast" gives Preload
// here.
constexpr EnumName<ReplacementOperation> operationNames[] = {{ReplacementOperation::Preload, "preload"},
                                                             {ReplacementOperation::Stream, "stream"},
                                                             {ReplacementOperation::Stall, "stall"},
                                                             {ReplacementOperation::Auto, "auto"}};
constexpr EnumName<ReplacementShift> shiftNames[] = {
    {ReplacementShift::None, "none"}, {ReplacementShift::Half, "half"}, {ReplacementShift::Auto, "auto"}};
constexpr EnumName<ReplacementAutoPath> autoPathNames[] = {{ReplacementAutoPath::Opal, "opal"},
                                                           {ReplacementAutoPath::Rice, "rice"}};

// A missing key and an unknown value differ: the first gives the caller's `missing`, the second
// the table's first row. For "operation" in a texture these are Auto and Preload.
template <typename Enum, std::size_t N>
Enum readEnum(const json& object, const char* key, Enum missing, const EnumName<Enum> (&table)[N]) {
    auto found = object.find(key);
    if (found == object.end()) return missing;
    if (found->is_string()) {
        for (const auto& row : table) {
            if (found->template get_ref<const std::string&>() == row.name) return row.value;
        }
    }
    return table[0].value;
}

template <typename Enum, std::size_t N>
const char* enumName(Enum value, const EnumName<Enum> (&table)[N]) {
    for (const auto& row : table) {
        if (row.value == value) return row.name;
    }
    return table[0].name;
}

// Each reader throws the JSON library's type error when the key holds a value of another type.
std::string readString(const json& object, const char* key, const std::string& missing) {
    // A present key of another type throws instead of falling back to `missing`.
    auto found = object.find(key);
    return found == object.end() ? missing : found->get_ref<const std::string&>();
}

bool readBoolean(const json& object, const char* key, bool missing) {
    auto found = object.find(key);
    return found == object.end() ? missing : found->get<bool>();
}

// An unsigned 32-bit field of "configuration": a value that is not a whole number from 0 to
// 4294967295 fails the read with the key named (the JSON library's out_of_range error).
std::uint32_t readConfigurationNumber(const json& object, const char* key, std::uint32_t missing) {
    auto found = object.find(key);
    if (found == object.end()) return missing;
    // An empty result means that the value is no whole number in range, so it goes on to the throw
    // below.
    if (const auto number = platform::whole_json_number<std::uint32_t>(*found)) return *number;
    throw json::out_of_range::create(406,
                                     std::string("\"configuration\".\"") + key + "\" must be a whole number from 0 to " +
                                         std::to_string(UINT32_MAX) + ", not " + found->dump(),
                                     &*found);
}

// Null means that the key is absent; an array yields a pointer into the document, which must
// outlive its use. Another type throws.
const json::array_t* readArray(const json& object, const char* key) {
    auto found = object.find(key);
    return found == object.end() ? nullptr : &found->get_ref<const json::array_t&>();
}

// get_ref() is called for its type check alone, which throws for anything but an object. Returning
// the value lets the check wrap an argument.
const json& requireObject(const json& value) {
    (void)value.get_ref<const json::object_t&>();
    return value;
}

ReplacementConfiguration readConfiguration(const json& object) {
    ReplacementConfiguration configuration;
    configuration.autoPath = readEnum(object, "autoPath", ReplacementAutoPath::Opal, autoPathNames);
    configuration.configurationVersion = readConfigurationNumber(object, "configurationVersion", 1);
    configuration.defaultOperation =
        readEnum(object, "defaultOperation", ReplacementOperation::Stream, operationNames);
    // The version has to be read before this line, as it picks the default: without
    // "defaultShift", version 2 gives None and version 3 gives Half. A missing version counts as
    // 1.
    configuration.defaultShift = readEnum(object, "defaultShift",
                                          configuration.configurationVersion >= 3 ? ReplacementShift::Half
                                                                                   : ReplacementShift::None,
                                          shiftNames);
    configuration.forceNearestFiltering = readBoolean(object, "forceNearestFiltering", false);
    configuration.hashVersion = readConfigurationNumber(object, "hashVersion", 1);
    return configuration;
}

ReplacementTexture readTexture(const json& object) {
    ReplacementTexture texture;
    texture.path = readString(object, "path", {});
    auto hashes = object.find("hashes");
    if (hashes != object.end()) {
        requireObject(*hashes);
        // "opalv1" stands in when "opal" is absent. It is read first, as an argument, so a value
        // of the wrong type there throws even if "opal" is present.
        texture.hashes.opal = readString(*hashes, "opal", readString(*hashes, "opalv1", {}));
        texture.hashes.rice = readString(*hashes, "rice", {});
    }
    // Auto for a missing key leaves the choice to the filters and the default at resolve time.
    texture.operation = readEnum(object, "operation", ReplacementOperation::Auto, operationNames);
    texture.shift = readEnum(object, "shift", ReplacementShift::Auto, shiftNames);
    return texture;
}

template <typename Value>
Value resolve(const std::vector<std::pair<const std::string*, Value>>& filters, const std::string& path,
              Value value, Value automatic, Value fallback) {
    if (value != automatic) return value;
    Value result = fallback;
    // The loop runs to its end on purpose: stopping at the first match would turn the precedence
    // of the filters around.
    for (const auto& [wildcard, filterValue] : filters) {
        if (matchWildcard(*wildcard, path)) result = filterValue;
    }
    return result;
}

// The extension as a file-system path computes it: from the last "." of the last component,
// none for "." and ".." and for a name whose only "." is its first byte.
std::string extensionOf(const std::string& fileName) {
    if (fileName == "." || fileName == "..") return {};
    // Just the last dot counts: "a.b.dds" gives ".dds".
    std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    return fileName.substr(dot);
}

// Looks for "/" alone, so the path must have been through normalizePathSeparators().
std::string fileNameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Everything is read into a separate database that replaces this one at the end. A type or range
// error thrown on the way leaves the current contents as they were.
void ReplacementDatabase::fromJson(const json& document) {
    requireObject(document);
    ReplacementDatabase read;
    auto configurationObject = document.find("configuration");
    if (configurationObject != document.end()) read.configuration = readConfiguration(requireObject(*configurationObject));
    if (const auto* textures = readArray(document, "textures")) {
        for (const json& texture : *textures) read.textures.push_back(readTexture(requireObject(texture)));
    }
    if (const auto* filters = readArray(document, "operationFilters")) {
        for (const json& filter : *filters) {
            requireObject(filter);
            // Wildcards get "/" separators because the paths they are matched against have them
            // too.
            read.operationFilters.push_back({normalizePathSeparators(readString(filter, "wildcard", {})),
                                             readEnum(filter, "operation", ReplacementOperation::Stream, operationNames)});
        }
    }
    if (const auto* filters = readArray(document, "shiftFilters")) {
        for (const json& filter : *filters) {
            requireObject(filter);
            read.shiftFilters.push_back({normalizePathSeparators(readString(filter, "wildcard", {})),
                                         readEnum(filter, "shift", ReplacementShift::Half, shiftNames)});
        }
    }
    if (const auto* extraFiles = readArray(document, "extraFiles")) {
        for (const json& file : *extraFiles) read.extraFiles.push_back(file.get_ref<const std::string&>());
    }
    // Set after readConfiguration() has used the document's own version to choose the default
    // shift. An old document's None is thus kept as an explicit value and is written out with
    // version 3.
    read.configuration.configurationVersion = 3;
    // The index holds positions, not pointers, so it stays valid when the database is moved.
    read.rebuildIndex();
    *this = std::move(read);
}

// Writes the form that fromJson() reads back. The four arrays are written even when empty, and the
// version is fixed at 3, as the default shift is spelled out beside it.
json ReplacementDatabase::toJson() const {
    json document = json::object();
    document["configuration"] = {
        {"autoPath", enumName(configuration.autoPath, autoPathNames)},
        {"configurationVersion", 3u},
        {"defaultOperation", enumName(configuration.defaultOperation, operationNames)},
        {"defaultShift", enumName(configuration.defaultShift, shiftNames)},
        {"forceNearestFiltering", configuration.forceNearestFiltering},
        {"hashVersion", configuration.hashVersion},
    };
    json texturesArray = json::array();
    for (const ReplacementTexture& texture : textures) {
        // A braced list of pairs that each start with a string becomes a JSON object, not an
        // array.
        json entry = {{"path", texture.path}, {"hashes", {{"opal", texture.hashes.opal}, {"rice", texture.hashes.rice}}}};
        // Auto is left out, since a missing key reads back as Auto.
        if (texture.operation != ReplacementOperation::Auto) entry["operation"] = enumName(texture.operation, operationNames);
        if (texture.shift != ReplacementShift::Auto) entry["shift"] = enumName(texture.shift, shiftNames);
        texturesArray.push_back(std::move(entry));
    }
    document["textures"] = std::move(texturesArray);
    json operationArray = json::array();
    for (const auto& filter : operationFilters) {
        operationArray.push_back({{"wildcard", filter.wildcard}, {"operation", enumName(filter.operation, operationNames)}});
    }
    document["operationFilters"] = std::move(operationArray);
    json shiftArray = json::array();
    for (const auto& filter : shiftFilters) {
        shiftArray.push_back({{"wildcard", filter.wildcard}, {"shift", enumName(filter.shift, shiftNames)}});
    }
    document["shiftFilters"] = std::move(shiftArray);
    document["extraFiles"] = extraFiles;
    return document;
}

// A texture whose hash is already indexed is overwritten in place, so positions handed out earlier
// stay valid. Otherwise it is appended. The return value is its position in textures.
std::uint32_t ReplacementDatabase::addTexture(const ReplacementTexture& texture) {
    // The parsed number is the key, so "0x1F" and "1f" name the same texture.
    std::uint64_t hash = parseReplacementHash(texture.hashes.opal);
    auto found = textureIndex.find(hash);
    if (found != textureIndex.end()) {
        textures[found->second] = texture;
        return found->second;
    }
    auto position = static_cast<std::uint32_t>(textures.size());
    textures.push_back(texture);
    textureIndex[hash] = position;
    return position;
}

// Returns a copy. An unknown hash gives a default texture, whose path and hashes are empty.
ReplacementTexture ReplacementDatabase::findTexture(std::uint64_t hash) const {
    auto found = textureIndex.find(hash);
    return found == textureIndex.end() ? ReplacementTexture{} : textures[found->second];
}

void ReplacementDatabase::rebuildIndex() {
    textureIndex.clear();
    for (std::size_t i = 0; i < textures.size(); i++) {
        // Textures without an opal hash stay out of the index, because their empty text would
        // parse as 0.
        if (!textures[i].hashes.opal.empty()) {
            // When two textures share a hash, the later position replaces the earlier one.
            textureIndex[parseReplacementHash(textures[i].hashes.opal)] = static_cast<std::uint32_t>(i);
        }
    }
}

ReplacementOperation ReplacementDatabase::resolveOperation(const std::string& path, ReplacementOperation operation) const {
    std::vector<std::pair<const std::string*, ReplacementOperation>> filters;
    // The list borrows the wildcards by address, which is enough because it does not outlive this
    // call.
    for (const auto& filter : operationFilters) filters.emplace_back(&filter.wildcard, filter.operation);
    return resolve(filters, path, operation, ReplacementOperation::Auto, configuration.defaultOperation);
}

// Works as resolveOperation() does, with the shift filters and the default shift.
ReplacementShift ReplacementDatabase::resolveShift(const std::string& path, ReplacementShift shift) const {
    std::vector<std::pair<const std::string*, ReplacementShift>> filters;
    for (const auto& filter : shiftFilters) filters.emplace_back(&filter.wildcard, filter.shift);
    return resolve(filters, path, shift, ReplacementShift::Auto, configuration.defaultShift);
}

// Starts from the operation stored in the record, not from its last resolved value, so it can be
// repeated after each change of the filters or the default. A preload set filled by resolvePaths()
// is not updated.
void ReplacementDatabase::reresolveOperations(ReplacementResolvedMap& resolvedMap) const {
    for (auto& [hash, record] : resolvedMap) record.resolvedOperation = resolveOperation(record.relativePath, record.operation);
}

// Also starts from the stored shift, so that a shift resolved earlier does not pass for an
// explicit one.
void ReplacementDatabase::reresolveShifts(ReplacementResolvedMap& resolvedMap) const {
    for (auto& [hash, record] : resolvedMap) record.resolvedShift = resolveShift(record.relativePath, record.shift);
}

// Runs in two passes: the pack's images are first listed by the key in their names, then each
// texture is looked up by its path or, if it has none, by its hash. Textures without a file are
// passed over.
void ReplacementDatabase::resolvePaths(FileSystem& fileSystem, std::uint32_t packIndex,
                                       ReplacementResolvedMap& resolvedMap, ReplacementPreloadSet& preloadSet) const {
    // Automatic paths: every image of the pack under the key its file name gives.
    std::unordered_map<std::string, std::string> autoPaths;
    for (auto file = fileSystem.begin(), end = fileSystem.end(); !(file == end); ++file) {
        std::string relativePath = normalizePathSeparators(*file);
        std::string fileName = fileNameOf(relativePath);
        std::string extension = toLowerString(extensionOf(fileName));
        if (extension != ".dds" && extension != ".png") continue;
        std::string key;
        // The Rice key lies between the first "#" and the last "_": "GAME#1A2B#0#2_all.png" gives
        // "1A2B#0#2". Names without that pattern are skipped.
        if (configuration.autoPath == ReplacementAutoPath::Rice) {
            std::size_t hashMark = fileName.find('#'), underscore = fileName.rfind('_');
            if (hashMark == std::string::npos || underscore == std::string::npos || hashMark > underscore) continue;
            key = fileName.substr(hashMark + 1, underscore - hashMark - 1);
        } else {
            // The key ends at the first dot, so "1a2b.extra.dds" gives "1a2b".
            std::size_t dot = fileName.find('.');
            if (dot == std::string::npos) continue;
            key = fileName.substr(0, dot);
        }
        // Keys are stored in lower case. If several files give the same key, the one iterated last
        // is kept.
        autoPaths[toLowerString(key)] = relativePath;
    }

    for (const ReplacementTexture& texture : textures) {
        std::string found;
        if (!texture.path.empty()) {
            // The extension is dropped because the file is searched under both types: a path of
            // "ui/a.png" can resolve to "ui/a.dds".
            std::string stem = stripImageExtension(normalizePathSeparators(texture.path));
            // A path such as "../a" could reach outside the pack, so the texture is dropped before
            // the file system sees it.
            if (!isPackRelativePath(stem)) {
                std::fprintf(stderr, "Replacement path %s leaves its pack and is ignored.\n", texture.path.c_str());
                continue;
            }
            // DDS is tried first, so it is preferred where both files exist.
            for (const char* extension : {".dds", ".png"}) {
                std::string canonical = normalizePathSeparators(fileSystem.makeCanonical(stem + extension));
                // Checked again, since makeCanonical() may return a different path from the one
                // tested above.
                if (!canonical.empty() && isPackRelativePath(canonical) && fileSystem.exists(canonical)) {
                    found = canonical;
                    break;
                }
            }
        } else {
            const std::string& key =
                configuration.autoPath == ReplacementAutoPath::Rice ? texture.hashes.rice : texture.hashes.opal;
            auto mapped = autoPaths.find(key);
            if (mapped != autoPaths.end()) found = mapped->second;
        }
        if (found.empty()) continue;
        // The map is keyed by the opal hash, even when the file was found through the Rice hash.
        std::uint64_t hash = parseReplacementHash(texture.hashes.opal);
        // An entry that is already there stays, be it from an earlier call or an earlier texture.
        // Packs therefore have to be resolved in order of precedence, highest first.
        if (resolvedMap.count(hash) != 0) continue;
        // Both the resolved and the requested values are stored; the reresolve methods need the
        // requested ones.
        ReplacementResolvedPath record{packIndex,
                                       hash,
                                       found,
                                       resolveOperation(found, texture.operation),
                                       texture.operation,
                                       resolveShift(found, texture.shift),
                                       texture.shift,
                                       configuration.forceNearestFiltering};
        // Uses the resolved operation, so a filter or the default can also put a file into the
        // preload set.
        if (record.resolvedOperation == ReplacementOperation::Preload) preloadSet.insert(found);
        resolvedMap.emplace(hash, std::move(record));
    }
}

bool saveReplacementDatabaseToStream(const ReplacementDatabase& database, std::ostream& stream) {
    try {
        // dump() throws on text that is not valid UTF-8; the handler turns this into a failed
        // save. The whole text is built before the stream receives it.
        stream << database.toJson().dump(4) << '\n';
    } catch (const std::exception& error) {
        std::fprintf(stderr, "JSON writing error: %s\n", error.what());
        return false;
    }
    return !stream.bad();
}

std::string hashToString(std::uint64_t hash) {
    // Sixteen digits and the terminator. The value is padded with zeros, so 0x1f becomes
    // "000000000000001f".
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Accepts leading white space and an optional "0x", then reads hex digits up to the first other
// character: " 0x1Fz" gives 31. Text without digits gives 0, and a value beyond 64 bits gives
// UINT64_MAX.
std::uint64_t parseReplacementHash(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) i++;
    auto isHex = [&](std::size_t at) { return at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); };
    // The prefix is skipped only when a hex digit follows it.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && isHex(i + 2)) i += 2;
    std::uint64_t value = 0;
    for (; isHex(i); i++) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        std::uint64_t digit = c <= '9' ? static_cast<std::uint64_t>(c - '0') : static_cast<std::uint64_t>(c - 'a' + 10);
        // Tested before the shift, which would lose the top four bits. A 1 followed by sixteen
        // zeros stops here at its last digit, while leading zeros do no harm.
        if (value > (UINT64_MAX >> 4)) return UINT64_MAX;
        value = value << 4 | digit;
    }
    return value;
}

// Ignores case and removes one extension: "A.DDS" gives "A" and "a.dds.png" gives "a.dds".
std::string stripImageExtension(const std::string& path) {
    std::string lower = toLowerString(path);
    auto endsWith = [&](const char* suffix) { return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, suffix) == 0; };
    if (endsWith(".dds") || endsWith(".png")) return path.substr(0, path.size() - 4);
    return path;
}

std::string normalizePathSeparators(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string toLowerString(std::string text) {
    for (char& c : text) {
        // Changes ASCII letters alone, whatever the locale, so the bytes of UTF-8 names are kept.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// "?" stands for one byte and "*" for any run of bytes, "/" included; letter case counts. Just the
// latest "*" is remembered, since giving an earlier one more text cannot help once a later one has
// been reached.
bool matchWildcard(const std::string& wildcard, const std::string& path) {
    constexpr std::size_t unset = std::string::npos;
    std::size_t i = 0, p = 0, star = unset, mark = 0;
    while (i < path.size()) {
        if (p < wildcard.size() && (wildcard[p] == '?' || wildcard[p] == path[i])) {
            i++;
            p++;
        } else if (p < wildcard.size() && wildcard[p] == '*') {
            // The star first takes nothing; mark is where the text after it is being tried.
            star = p++;
            mark = i;
        } else if (star == unset) {
            return false;
        } else {
            // A mismatch lets the star take one more byte and retries. For "*ab" on "aab", the try
            // at 0 fails on the second "a", mark becomes 1 and "ab" then matches.
            i = ++mark;
            p = star + 1;
        }
    }
    while (p < wildcard.size() && wildcard[p] == '*') p++;
    return p == wildcard.size();
}

// Expects "/" separators. Compares whole components, so "a..b/c" passes while "../c" and "a/../c"
// do not. The empty path and paths starting with "/" are refused.
bool isPackRelativePath(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    std::size_t start = 0;
    for (bool first = true;; first = false) {
        std::size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") return false;
        if (first && part.find(':') != std::string::npos) return false;  // a drive or a stream name
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

}  // namespace Opal
