/*
 * Finds and parses the localization manifest once, on the first call that needs it, and keeps the
 * resulting language list and folder for the rest of the run. A manifest that is missing or
 * unusable leaves one entry, the original language, so index 0 can be used without a check.
 * Choosing a language changes just an atomic index and a serial; the texts themselves sit in slots
 * of the text loader, which are cleared whenever the list is replaced. The file and path helpers
 * here also serve the font and text loaders.
 */
#include "localization/languages.hpp"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "localization/localized_text.hpp"

namespace zentorik::localization {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

Language original_japanese() { return {"ja", "Original Japanese", "", true}; }

// Written once under g_once (or by set_languages while no other thread runs); read-only after.
struct Manifest {
    std::vector<Language> list{original_japanese()};
    fs::path folder;
};
Manifest g_manifest;
std::once_flag g_once;
std::atomic<std::size_t> g_current{0};
std::atomic<std::uint32_t> g_serial{0};

// Goes through char8_t so that the bytes are read as UTF-8 on every platform, not in the system's
// narrow encoding.
fs::path from_utf8(std::string_view text) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// The manifest's own errors (steps that make the whole manifest fail).
struct ManifestError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Works in two passes: the first looks for the original language's entry wherever it stands and
// overwrites entry 0 with it, the second appends the others in file order. A missing key or a
// wrong type throws and fails the whole manifest, while a bad value in a translation's entry skips
// just that entry.
std::vector<Language> parse_manifest(const json& root) {
    if (!root.is_object() || !root.contains("format_version") || root.at("format_version") != 1) {
        throw ManifestError("unsupported format_version");
    }
    if (!root.contains("languages") || !root.at("languages").is_array()) {
        throw ManifestError("languages must be an array");
    }
    const json& entries = root.at("languages");
    std::vector<Language> list{original_japanese()};
    for (const json& entry : entries) {
        if (entry.value("original", false)) {
            Language& original = list.front();
            original.code = entry.at("code").get<std::string>();
            original.name = entry.at("name").get<std::string>();
            if (!is_valid_language_code(original.code) || original.name.empty()) {
                throw ManifestError("invalid original language entry");
            }
            break;
        }
    }
    // Seeded with the original's code, so a translation that repeats it counts as a duplicate.
    std::set<std::string> seen{list.front().code};
    for (const json& entry : entries) {
        if (entry.value("original", false)) {
            continue;
        }
        Language language{entry.at("code").get<std::string>(), entry.at("name").get<std::string>(),
                          entry.at("font").get<std::string>(), false};
        // The insert comes last so that a rejected entry does not claim its code: after an "en"
        // with an empty name, a later valid "en" is still accepted.
        if (is_valid_language_code(language.code) && !language.name.empty() && is_safe_relative_path(language.font) &&
            seen.insert(language.code).second) {
            list.push_back(std::move(language));
        } else {
            std::fprintf(stderr, "Skipping invalid or duplicate localization language: %s\n", language.code.c_str());
        }
    }
    return list;
}

// Runs inside call_once, so it must use g_manifest directly: calling languages() or init() from
// here would wait on itself.
void load_manifest() {
    Manifest m;
    const AssetFile file = find_asset_file(fs::path("localization") / "languages.json");
    if (!file.found) {
        std::printf("Localization manifest not found; original Japanese only\n");
        std::fflush(stdout);
    } else {
        m.folder = file.path.parent_path();
        m.list = read_manifest(file.path);
    }
    g_manifest = std::move(m);
    g_current.store(0);
    reset_language_texts(g_manifest.list.size());
}

}  // namespace

void init() { std::call_once(g_once, load_manifest); }

const std::vector<Language>& languages() {
    init();
    return g_manifest.list;
}

const Language& current_language() {
    const auto& list = languages();
    const std::size_t i = g_current.load();
    return list[i < list.size() ? i : 0];
}

std::size_t current_language_index() {
    init();
    return g_current.load();
}

// The result 0 stands both for entry 0 and for an unknown code; a caller that must tell them apart
// has to compare the code itself.
std::size_t language_index(const std::string& code) {
    const auto& list = languages();
    for (std::size_t i = 0; i < list.size(); i++) {
        if (list[i].code == code) {
            return i;
        }
    }
    return 0;
}

void select_language(std::size_t index) {
    // The index is stored before the serial moves, so a thread that sees the new serial also reads
    // the new index. Selecting the current language again still raises the serial.
    g_current.store(index < languages().size() ? index : 0);
    g_serial.fetch_add(1);
}

std::uint32_t selection_serial() { return g_serial.load(); }

fs::path localization_folder() {
    init();
    return g_manifest.folder;
}

fs::path localized_texture_folder(const Language& language) {
    const fs::path folder = localization_folder();
    if (language.original || folder.empty() || !is_valid_language_code(language.code)) {
        return {};
    }
    return folder / from_utf8(language.code) / "textures";
}

AssetFile find_asset_file(const fs::path& rel) {
    std::vector<fs::path> roots;
    // SDL allocates this string and may return null; it has to be given back with SDL_free.
    if (char* base = SDL_GetBasePath()) {
        roots.push_back(from_utf8(base));
        SDL_free(base);
    }
    // The error_code overloads turn an unreadable folder into "not found here" instead of an
    // exception.
    std::error_code ec;
    const fs::path working = fs::current_path(ec);
    if (!ec) {
        roots.push_back(working);
    }
    for (const fs::path& root : roots) {
        const fs::path candidate = root / "assets" / rel;
        if (fs::is_regular_file(candidate, ec)) {
            return {fs::absolute(candidate, ec).lexically_normal(), true};
        }
    }
    return {};
}

bool read_json_file(const fs::path& path, json& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    const std::string shown = reinterpret_cast<const char*>(path.u8string().c_str());
    if (!in) {
        error = "unable to open " + shown;
        return false;
    }
    try {
        // A parse error throws before the assignment, so out keeps its earlier value on failure.
        out = json::parse(in);
    } catch (const json::exception& e) {
        error = shown + ": " + e.what();
        return false;
    }
    return true;
}

// The code becomes a folder name under the localization folder; with no dots or separators
// allowed, it cannot name another folder.
bool is_valid_language_code(std::string_view code) {
    if (code.empty() || code.size() > 16) {
        return false;
    }
    for (const char c : code) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool is_safe_relative_path(std::string_view text) {
    const fs::path path = from_utf8(text);
    // A drive letter or a backslash root is refused on every platform: the manifest is the same file
    // on Windows, where those are roots.
    const bool windows_root = (text.size() >= 2 && text[1] == ':') || (!text.empty() && text[0] == '\\');
    if (path.has_root_name() || path.has_root_directory() || windows_root) {
        return false;
    }
    // Splits by the platform's own rules; the loop further down splits at both slashes everywhere.
    // Outside Windows "fonts\..\x" is a single component here, and it is that loop which finds the
    // "..".
    for (const fs::path& part : path) {
        if (part == "..") {
            return false;
        }
    }
    // Backslash separators name components on Windows.
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find_first_of("/\\", start);
        if (text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start) == "..") {
            return false;
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return true;
}

std::vector<Language> read_manifest(const fs::path& manifest) {
    json root;
    std::string error;
    if (!read_json_file(manifest, root, error)) {
        std::fprintf(stderr, "Unable to load localization manifest: %s\n", error.c_str());
        return {original_japanese()};
    }
    // Filled inside the try block; when parsing throws, entries already collected are dropped and
    // the plain original entry is returned.
    std::vector<Language> list;
    try {
        list = parse_manifest(root);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Unable to load localization manifest: %s\n", e.what());
        return {original_japanese()};
    }
    std::printf("Localization manifest loaded: %zu language(s)\n", list.size());
    std::fflush(stdout);
    return list;
}

void set_languages(std::vector<Language> languages, fs::path folder) {
    // Uses up the call-once first; otherwise a later first call to init would load the manifest
    // over the list set here.
    init();
    if (languages.empty()) {
        return;
    }
    g_manifest.list = std::move(languages);
    g_manifest.folder = std::move(folder);
    g_current.store(0);
    g_serial.fetch_add(1);
    reset_language_texts(g_manifest.list.size());
}

}  // namespace zentorik::localization
