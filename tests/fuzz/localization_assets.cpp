// Reading the localization assets: any bytes as the manifest, as one of the four text files or as
// the font's description or BMP atlas load without a crash, give only well-formed results, and
// never change the file they came from. Compiled once and linked as three programs, each reading
// one kind of asset, told by its name: localization_manifest_fuzz, localization_text_fuzz (the
// first byte picks the file) and localization_font_fuzz (the first byte picks description or atlas).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz_scratch_folder.hpp"
#include "localization/languages.hpp"
#include "localization/localized_font.hpp"
#include "localization/localized_text.hpp"
#include "recomp/cartridge.hpp"
#include "support/localization_assets.hpp"

namespace {

namespace fs = std::filesystem;
namespace loc = zentorik::localization;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "localization fuzz: %s\n", what);
        std::abort();
    }
}

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The asset folder, written once per process, with the bytes of each of its files.
struct Fixture {
    test::LocalizationAssets assets;
    std::map<fs::path, std::string> originals;
};

const Fixture& fixture() {
    static const Fixture f = [] {
        Fixture made{test::LocalizationAssets(fuzz_scratch_folder("localization")), {}};
        made.assets.write();
        for (const auto& entry : fs::recursive_directory_iterator(made.assets.root)) {
            if (entry.is_regular_file()) {
                made.originals[entry.path()] = read_all(entry.path());
            }
        }
        recomp::set_rom_image(test::LocalizationAssets::rom());
        return made;
    }();
    return f;
}

void write_file(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void check_entries(const std::vector<loc::TextEntry>& list, std::uint8_t terminator) {
    for (const loc::TextEntry& e : list) {
        check(!e.source.empty() && e.source.size() <= 4096, "source bytes out of range");
        check(!e.translated.empty() && e.translated.back() == terminator, "translation without its terminator");
    }
}

// Each reader writes the input as its file and reads it; false when the input is not one.
bool read_manifest_input(const test::LocalizationAssets& a, const std::uint8_t* data, std::size_t size, fs::path& file,
                         std::string& bytes) {
    bytes.assign(reinterpret_cast<const char*>(data), size);
    file = a.folder() / "languages.json";
    write_file(file, bytes);
    const std::vector<loc::Language> list = loc::read_manifest(file);
    check(!list.empty() && loc::is_valid_language_code(list[0].code) && !list[0].name.empty(), "no original language");
    for (std::size_t i = 1; i < list.size(); i++) {
        check(loc::is_valid_language_code(list[i].code) && loc::is_safe_relative_path(list[i].font) &&
                  !list[i].name.empty() && !list[i].original,
              "an invalid language was accepted");
    }
    return true;
}

bool read_text_input(const test::LocalizationAssets& a, const std::uint8_t* data, std::size_t size, fs::path& file,
                     std::string& bytes) {
    if (size == 0) {
        return false;
    }
    bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    const fs::path files[] = {a.folder() / "en" / "dialogue.json", a.folder() / "en" / "game_text.json",
                              a.folder() / "dialogue_index.json", a.folder() / "game_text_index.json"};
    file = files[data[0] % 4];
    write_file(file, bytes);
    loc::set_languages({{"ja", "Japanese", "", true}, {"en", "English", "fonts/en.json", false}}, a.folder());
    loc::LanguageText text;
    loc::load_language_text(1, text);
    check(text.attempted, "not attempted");
    check_entries(text.texts.dialogue, 0xFF);
    check_entries(text.texts.item_descriptions, 0xFF);
    check_entries(text.texts.item_names, 0xFE);
    check_entries(text.texts.item_notifications, 0xFF);
    return true;
}

bool read_font_input(const test::LocalizationAssets& a, const std::uint8_t* data, std::size_t size, fs::path& file,
                     std::string& bytes) {
    if (size == 0) {
        return false;
    }
    bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    file = (data[0] & 1) != 0 ? a.atlas_path() : a.font_path();
    write_file(file, bytes);
    loc::DialogueFont font;
    std::string error;
    if (loc::load_dialogue_font(a.font_path(), font, error)) {
        check(font.glyph_advance() <= 12 && font.max_visible_characters <= 80, "layout out of range");
        for (const auto& [point, byte] : font.glyphs) {
            check(byte != 247 && byte != 248 && byte != 254 && byte != 255 && !font.cursor[byte], "reserved glyph byte");
        }
        // A host buffer standing for RDRAM from 0x80000000: the atlas lies at its start.
        static std::vector<std::uint8_t> rdram(0x10000);
        loc::draw_dialogue_atlas(rdram.data(), 0x80000000u, font);
        for (std::size_t i = 0; i < 0x9000; i++) {
            check(rdram[i] <= 5, "a pixel code out of range");
        }
    } else {
        check(!error.empty(), "a failure without its message");
    }
    return true;
}

using Reader = bool (*)(const test::LocalizationAssets&, const std::uint8_t*, std::size_t, fs::path&, std::string&);
Reader reader = nullptr;

}  // namespace

// The reader is the one the program's name says.
extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    const std::string name = fs::path((*argv)[0]).filename().string();
    const std::pair<std::string_view, Reader> readers[] = {{"localization_manifest_fuzz", read_manifest_input},
                                                          {"localization_text_fuzz", read_text_input},
                                                          {"localization_font_fuzz", read_font_input}};
    for (const auto& [program, read] : readers) {
        if (name == program) reader = read;
    }
    if (reader == nullptr) {
        std::fprintf(stderr, "localization fuzz: \"%s\" names no reader (localization_manifest_fuzz, "
                             "localization_text_fuzz or localization_font_fuzz)\n", name.c_str());
        std::exit(2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const test::LocalizationAssets& a = fixture().assets;
    std::string bytes;
    fs::path file;
    if (!reader(a, data, size, file, bytes)) return 0;
    check(read_all(file) == bytes, "the input file was changed");
    write_file(file, fixture().originals.at(file));  // the next input starts from the good folder
    return 0;
}
