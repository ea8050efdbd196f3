/*
 * Checks the localization data from the manifest down to the pixels drawn. A manifest gives the
 * language list, a language's font maps characters to byte codes, the encoder turns translations
 * into those codes, and the source bytes that each text replaces are read from the ROM image.
 * Damage inside one entry mostly costs that entry, while a malformed file or a missing key costs
 * the whole language or manifest, with one message. The installed languages, the selection and the
 * ROM image are process-wide, so tests install what they need first. The last test turns the same
 * assets into fuzzing seeds.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "localization/languages.hpp"
#include "localization/localized_font.hpp"
#include "localization/localized_text.hpp"
#include "recomp/cartridge.hpp"
#include "recomp/rdram.hpp"
#include "support/child_process.hpp"
#include "support/localization_assets.hpp"
#include "support/rom_files.hpp"
#include "support/test_rdram.hpp"
#include "support/text_files.hpp"

namespace {

namespace fs = std::filesystem;
namespace loc = zentorik::localization;
using nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// GoogleTest allows one stderr capture at a time, so the function passed in must not start its
// own. Capturing stdout around it is fine.
std::string stderr_of(const std::function<void()>& run) {
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

// ---- manifest

class Manifest : public testing::Test {
protected:
    // Goes through a real file, as read_manifest takes a path. The list is returned, stdout is
    // kept in out_, and stderr is handed over only on request.
    std::vector<loc::Language> read(const json& manifest, std::string* err = nullptr) {
        test::write_text(folder_ / "languages.json", manifest.dump());
        std::vector<loc::Language> list;
        testing::internal::CaptureStdout();
        const std::string e = stderr_of([&] { list = loc::read_manifest(folder_ / "languages.json"); });
        out_ = testing::internal::GetCapturedStdout();
        if (err != nullptr) *err = e;
        return list;
    }
    static json entry(const std::string& code, const std::string& font = "fonts/x.json") {
        return {{"code", code}, {"name", "Name " + code}, {"font", font}};
    }
    test::TempFolder folder_;
    std::string out_;
};

std::vector<std::string> codes(const std::vector<loc::Language>& list) {
    std::vector<std::string> out;
    for (const auto& l : list) out.push_back(l.code);
    return out;
}

TEST_F(Manifest, TheOriginalEntryNamesTheOriginalAndInvalidEntriesAreSkippedOneByOne) {
    std::string err;
    // Seven of the ten entries fail, each for its own reason: a second jp, a code of 17
    // characters, a dot in a code, an absolute path, a drive path, a path that climbs out of the
    // folder, and a second en. The original comes first in the result although en stands before it
    // in the file.
    const auto list = read({{"format_version", 1},
                            {"languages", {entry("en"), {{"code", "jp"}, {"name", "Nihongo"}, {"original", true}},
                                           entry("jp"), entry("abcdefghijklmnopq"), entry("e.n"), entry("abs", "/f.json"),
                                           entry("drive", "C:/f.json"), entry("up", "fonts/../../f.json"),
                                           entry("en"), entry("ru-RU_2", "a/b.json")}}},
                           &err);
    EXPECT_EQ(codes(list), (std::vector<std::string>{"jp", "en", "ru-RU_2"}));
    EXPECT_EQ(out_, "Localization manifest loaded: 3 language(s)\n");
    EXPECT_TRUE(list[0].original);
    EXPECT_EQ(list[0].name, "Nihongo");
    EXPECT_EQ(list[1].font, "fonts/x.json");
    for (const char* skipped : {"jp", "abcdefghijklmnopq", "e.n", "abs", "drive", "up", "en"}) {
        EXPECT_NE(err.find(std::string("Skipping invalid or duplicate localization language: ") + skipped + "\n"),
                  std::string::npos)
            << skipped << "\n" << err;
    }
}

TEST_F(Manifest, AManifestErrorLeavesTheOriginalJapaneseOnly) {
    // These faults reject the whole manifest, including the good en entry in the fourth case. A
    // missing font key or a number as the code counts as malformed, unlike a bad value, which only
    // skips its entry. Where the message is empty, only the common prefix is compared.
    const struct {
        json manifest;
        std::string message;
    } cases[] = {
        {{{"format_version", 2}, {"languages", json::array()}}, "unsupported format_version"},
        {{{"format_version", 1}, {"languages", json::object()}}, "languages must be an array"},
        {{{"format_version", 1}, {"languages", {{{"code", "x y"}, {"name", "N"}, {"original", true}}}}},
         "invalid original language entry"},
        {{{"format_version", 1}, {"languages", {entry("en"), {{"code", "ru"}, {"name", "Russian"}}}}}, ""},
        {{{"format_version", 1}, {"languages", {{{"code", 5}, {"name", "N"}, {"font", "f"}}}}}, ""},
    };
    for (const auto& c : cases) {
        std::string err;
        const auto list = read(c.manifest, &err);
        EXPECT_EQ(codes(list), std::vector<std::string>{"ja"}) << c.manifest.dump();
        EXPECT_EQ(list[0].name, "Original Japanese");
        // Searching backwards from position 0 can match only there, so this is a starts-with
        // check.
        EXPECT_EQ(err.rfind("Unable to load localization manifest: " + c.message, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one message: " << err;
    }
    // Text that is no JSON at all ends in the same one-entry list and does not throw out of the
    // reader.
    test::write_text(folder_ / "languages.json", "{ not json");
    stderr_of([&] { EXPECT_EQ(loc::read_manifest(folder_ / "languages.json").size(), 1u); });
}

TEST(LanguageChecks, CodesAndRelativePaths) {
    // The longest valid code has 16 characters; the same digits with one more are refused below.
    for (const char* good : {"en", "pt-BR", "a_b", "0123456789abcdef"}) EXPECT_TRUE(loc::is_valid_language_code(good)) << good;
    for (const char* bad : {"", "0123456789abcdefg", "e.n", "é", "a b"}) EXPECT_FALSE(loc::is_valid_language_code(bad)) << bad;
    // A component is refused only if it is exactly two dots, so "..a" is an ordinary name and "./"
    // is harmless. Backslashes count as separators and drive letters as absolute, whatever the
    // platform.
    for (const char* good : {"f.json", "fonts/en/f.json", "a/./b", "..a/b"}) EXPECT_TRUE(loc::is_safe_relative_path(good)) << good;
    for (const char* bad : {"/f.json", "C:/f.json", "C:f.json", "\\\\server\\f", "a/../f", "..", "a\\..\\f"})
        EXPECT_FALSE(loc::is_safe_relative_path(bad)) << bad;
}

// ---- installed languages, asset search and texture folders

TEST(Languages, SelectionLookupAndTextureFolders) {
    // Installing a list directly bypasses the manifest's checks, which is how an invalid code gets
    // in here. The texture lookup therefore has to refuse it itself.
    loc::set_languages({{"ja", "Japanese", "", true}, {"en", "English", "f.json", false}, {"bad code", "Bad", "f.json", false}},
                       "/data/localization");
    EXPECT_EQ(loc::language_index("en"), 1u);
    // The lookup is case-sensitive, and a code that is not found gives index 0, the original.
    EXPECT_EQ(loc::language_index("EN"), 0u);
    EXPECT_EQ(loc::language_index("xx"), 0u);
    const std::uint32_t serial = loc::selection_serial();
    // An index past the list selects the original instead. The serial still moves, so code that
    // compares serials notices the call.
    loc::select_language(7);
    EXPECT_EQ(loc::current_language_index(), 0u);
    EXPECT_NE(loc::selection_serial(), serial);
    EXPECT_EQ(loc::localized_texture_folder(loc::languages()[1]), fs::path("/data/localization/en/textures"));
    EXPECT_EQ(loc::localized_texture_folder(loc::languages()[0]), fs::path());
    EXPECT_EQ(loc::localized_texture_folder(loc::languages()[2]), fs::path());
    loc::set_languages({{"ja", "Japanese", "", true}, {"en", "English", "f.json", false}});
    EXPECT_EQ(loc::localized_texture_folder(loc::languages()[1]), fs::path()) << "no localization folder";
}

TEST(Languages, AssetsOnlyInTheWorkingFolderAreFound) {
    test::TempFolder folder;
    test::write_text(folder / "probe.txt", "");
    // A directory with a file's name, to show that the search asks for a regular file and not just
    // for an existing path.
    fs::create_directories(folder.path() / "assets" / "localization" / "dir.json");
    test::write_text(folder.path() / "assets" / "localization" / "languages.json", "{}");
    // The working folder belongs to the process, so it is saved, and restored before the first
    // check and before the temporary folder is deleted.
    const fs::path before = fs::current_path();
    fs::current_path(folder.path());
    const loc::AssetFile found = loc::find_asset_file(fs::path("localization") / "languages.json");
    const loc::AssetFile directory = loc::find_asset_file(fs::path("localization") / "dir.json");
    const loc::AssetFile missing = loc::find_asset_file("nothing.json");
    fs::current_path(before);
    EXPECT_TRUE(found.found);
    // The canonical form is compared because the temporary path may lead through a symbolic link,
    // while the working folder is reported resolved.
    EXPECT_EQ(found.path, (fs::canonical(folder.path()) / "assets" / "localization" / "languages.json"));
    EXPECT_FALSE(directory.found) << "a directory is no asset file";
    EXPECT_FALSE(missing.found);
}

TEST(Languages, WithoutAManifestOnlyTheOriginalJapaneseIsOffered) {
    test::expect_in_child_process([] {  // the manifest is read once per process
        const test::TempFolder folder;
        // Only the child changes its working folder, so nothing has to be restored for other
        // tests.
        fs::current_path(folder.path());
        testing::internal::CaptureStdout();
        const std::vector<loc::Language>& list = loc::languages();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Localization manifest not found; original Japanese only\n");
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].code, "ja");
        EXPECT_TRUE(list[0].original);
        EXPECT_EQ(loc::localization_folder(), fs::path());
    });
}

TEST(Languages, JsonFileErrorsNameThePath) {
    test::TempFolder folder;
    json out;
    std::string error;
    EXPECT_FALSE(loc::read_json_file(folder / "none.json", out, error));
    EXPECT_EQ(error, "unable to open " + (folder / "none.json").string());
    // The text is valid apart from its comment, which the JSON library refuses unless it is asked
    // to accept comments.
    test::write_text(folder / "bad.json", "{\"a\": // comment\n 1}");
    EXPECT_FALSE(loc::read_json_file(folder / "bad.json", out, error));
    EXPECT_EQ(error.rfind((folder / "bad.json").string() + ": ", 0), 0u) << error;
}

// ---- font

class FontFile : public testing::Test {
protected:
    FontFile() : assets_(folder_.path()) {}
    // Writes the font, loads it and folds the result into one string: "ok", or the error after its
    // first colon and space. Cutting there drops the leading path, so the tables can hold the bare
    // message.
    std::string load(const json& font, loc::DialogueFont* out = nullptr) {
        test::LocalizationAssets::write_json(assets_.font_path(), font);
        loc::DialogueFont f;
        std::string error;
        const bool ok = loc::load_dialogue_font(assets_.font_path(), f, error);
        if (out != nullptr) *out = f;
        return ok ? "ok" : error.substr(error.find(": ") + 2);
    }
    // Declared before assets_, because members are built in this order and assets_ takes the
    // folder's path.
    test::TempFolder folder_;
    test::LocalizationAssets assets_;
};

TEST_F(FontFile, LoadsTheLayoutGlyphsAndCursorCodes) {
    loc::DialogueFont font;
    ASSERT_EQ(load(assets_.font, &font), "ok");
    EXPECT_EQ(font.path, assets_.font_path().lexically_normal());
    EXPECT_EQ(font.atlas_path, assets_.atlas_path().lexically_normal());
    // The advance is the glyph width plus the spacing, 8 + 1 = 9.
    EXPECT_EQ(font.glyph_advance(), 9u);
    EXPECT_EQ(font.max_characters_per_line, 20u);
    EXPECT_EQ(font.glyphs.at(U'b'), 0x51);
    EXPECT_TRUE(font.cursor[0xF0]);
    EXPECT_FALSE(font.cursor[0xF2]);

    json multibyte = assets_.font;
    // Each key is several bytes long in UTF-8 but one character, so a check by byte length would
    // wrongly refuse it.
    multibyte["glyphs"] = {{"é", 0x10}, {"あ", 0x10}};
    ASSERT_EQ(load(multibyte, &font), "ok");
    EXPECT_EQ(font.glyphs.at(U'あ'), 0x10) << "characters may share a glyph";
}

TEST_F(FontFile, RefusesValuesOutsideTheirRanges) {
    // Each row changes one key of a good font. The reserved glyph codes include 0xFE and 247
    // (0xF7), which the encoder uses for a line break and a control, so a glyph there would be
    // read as a command.
    const struct {
        const char* key;
        json value;
        const char* error;
    } cases[] = {
        {"tile_width", 8, "unsupported font format or tile size"},
        {"format_version", 2, "unsupported font format or tile size"},
        {"glyph_spacing", 4, "invalid font layout values"},  // 8 + 4 = 12 fits; see below for 13
        {"max_visible_characters_per_message", 0, "invalid font layout values"},
        {"max_visible_characters_per_message", 81, "invalid font layout values"},
        {"max_lines", -1, "invalid font layout values"},
        {"glyph_width", 1.5, "invalid font layout values"},
        {"cursor_codes", {3, 256}, "invalid cursor code"},
        {"glyphs", {{"a", 254}}, "glyph uses a reserved byte code"},
        {"glyphs", {{"a", 0xF1}}, "glyph uses a reserved byte code"},
        {"glyphs", {{"a", 247}}, "glyph uses a reserved byte code"},
        {"glyphs", {{"ab", 1}}, "every glyph key must be one character"},
        {"glyphs", {{"", 1}}, "every glyph key must be one character"},
        {"glyphs", json::array({1}), "glyphs must be an object"},
        {"atlas", "../en.bmp", "atlas must be a relative path inside the font's folder"},
        {"atlas", "/tmp/en.bmp", "atlas must be a relative path inside the font's folder"},
    };
    for (const auto& c : cases) {
        json font = assets_.font;
        font[c.key] = c.value;
        // The spacing row is the one that must load, so its error text is not used.
        const std::string expected = std::string(c.key) == "glyph_spacing" ? "ok" : c.error;
        EXPECT_EQ(load(font), expected) << c.key << " = " << c.value.dump();
    }
    json font = assets_.font;
    // 12 + 1 = 13 is one over the limit; with width 11 the advance is 12 and the font loads, which
    // places the limit on the sum.
    font["glyph_width"] = 12;
    font["glyph_spacing"] = 1;
    EXPECT_EQ(load(font), "invalid font layout values") << "advance 13";
    font["glyph_width"] = 11;
    EXPECT_EQ(load(font), "ok") << "advance 12";
    font.erase("glyphs");
    EXPECT_NE(load(font), "ok") << "a missing key fails with the JSON library's message";
}

// ---- encoder and UTF-8

loc::DialogueFont encoder_font(std::uint64_t visible = 80) {
    // A font built in memory with 20 characters per line and three lines, so the encoder is
    // checked without files. The letters a to z get 0x50 to 0x69. The brace, F, 8, colon and 0
    // have glyphs too, so that an unfinished control can be encoded as plain text.
    loc::DialogueFont font;
    font.max_characters_per_line = 20;
    font.max_lines = 3;
    font.max_visible_characters = visible;
    for (char32_t c = U'a'; c <= U'z'; c++) font.glyphs[c] = static_cast<std::uint8_t>(0x50 + (c - U'a'));
    font.glyphs[U'{'] = 0x40;
    font.glyphs[U'F'] = 0x41;
    font.glyphs[U'8'] = 0x38;
    font.glyphs[U':'] = 0x42;
    font.glyphs[U'0'] = 0x30;
    return font;
}

TEST(Encoder, LimitsControlsAndCharacters) {
    const std::string nineteen(19, 'a'), twenty(20, 'a'), twenty_one(21, 'a');
    // A full line of 20 is refused because the cursor needs a place, so 19 is the longest that
    // fits. Lifting the line limit drops the limits on both length and line count, but not the
    // visible capacity. Controls take no capacity: two letters and three controls fit into 2. A
    // closed control with bad digits is an error, while one without its closing brace becomes
    // ordinary glyphs.
    const struct {
        std::u32string text;
        bool line_limited, capacity_limited;
        std::uint64_t visible;
        std::string error;  // empty: success
        Bytes codes;
    } cases[] = {
        {U"abc", true, true, 80, "", {0x50, 0x51, 0x52}},
        {U"a\r\nb\nc", true, true, 80, "", {0x50, 0xFE, 0x51, 0xFE, 0x52}},
        {U"a\nb\nc\nd", true, true, 80, "translation exceeds the configured dialogue box", {}},
        {U"a\nb\nc\nd", false, true, 80, "", {0x50, 0xFE, 0x51, 0xFE, 0x52, 0xFE, 0x53}},
        {std::u32string(nineteen.begin(), nineteen.end()), true, true, 80, "", Bytes(19, 0x50)},
        {std::u32string(twenty.begin(), twenty.end()), true, true, 80, "translation leaves no room for the dialogue cursor", {}},
        {std::u32string(twenty_one.begin(), twenty_one.end()), true, true, 80, "translation exceeds the configured line length", {}},
        {std::u32string(twenty_one.begin(), twenty_one.end()), false, true, 80, "", Bytes(21, 0x50)},
        {U"{F7}a{F8:1f}b{F8:C0}", true, true, 2, "", {0xF7, 0x50, 0xF8, 0x1F, 0x51, 0xF8, 0xC0}},
        {U"abc", false, true, 2, "translation exceeds the renderer's visible-character capacity", {}},
        {U"abc", false, false, 2, "", {0x50, 0x51, 0x52}},
        {U"a{F8:g0}", true, true, 80, "invalid {F8:XX} control", {}},
        {U"a{F8:00", true, true, 80, "", {0x50, 0x40, 0x41, 0x38, 0x42, 0x30, 0x30}},
        {U"aé", true, true, 80, "translation contains a character missing from the font", {}},
    };
    for (const auto& c : cases) {
        Bytes out;
        std::string error;
        // The last two arguments switch the line limits and the capacity limit separately.
        const bool ok = encoder_font(c.visible).encode(c.text, out, error, c.line_limited, c.capacity_limited);
        EXPECT_EQ(ok ? std::string() : error, c.error) << c.text.size() << " code points";
        if (ok) {
            EXPECT_EQ(out, c.codes) << c.text.size() << " code points";
        }
    }
}

TEST(Utf8, StrictDecoding) {
    // One character each of one, two, three and four bytes.
    EXPECT_EQ(loc::decode_utf8("a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80"), (std::u32string{U'a', U'é', U'あ', U'😀'}));
    EXPECT_EQ(loc::decode_utf8(""), std::u32string());
    // In order: a lone continuation byte, two overlong forms, a surrogate, a value above U+10FFFF,
    // two cut-off sequences, a wrong continuation byte, a five-byte form and a byte that UTF-8
    // does not use.
    for (const char* bad : {"\x80", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3", "\xE3\x81",
                            "\xC3\x28", "\xF8\x88\x80\x80\x80", "\xFF"})
        EXPECT_FALSE(loc::decode_utf8(bad).has_value()) << testing::PrintToString(std::string(bad));
}

// ---- source bytes

TEST(SourceBytes, IdsLengthsRangeAndTerminator) {
    recomp::set_rom_image(test::LocalizationAssets::rom());
    // The id is a string of exactly eight hexadecimal digits naming the offset in the image, and a
    // length of 1 or 4097 is refused. Two bytes from 0xFFE end exactly at 0x1000 and are accepted;
    // three would pass it. The last byte read must equal the terminator, which is why the same
    // bytes fail with 0xFE.
    const struct {
        json entry;
        std::uint8_t terminator;
        bool ok;
    } cases[] = {
        {{{"id", "00000100"}, {"byte_length", 4}}, 0xFF, true},
        {{{"id", "00000100"}, {"byte_length", 4}}, 0xFE, false},
        {{{"id", "0000100"}, {"byte_length", 4}}, 0xFF, false},
        {{{"id", "0000010g"}, {"byte_length", 4}}, 0xFF, false},
        {{{"id", "00000100"}, {"byte_length", 1}}, 0xFF, false},
        {{{"id", "00000100"}, {"byte_length", 4097}}, 0xFF, false},
        {{{"id", "00000100"}, {"byte_length", -4}}, 0xFF, false},
        {{{"id", "00000FFE"}, {"byte_length", 3}}, 0x77, false},  // past the image's end
        {{{"id", "00000FFE"}, {"byte_length", 2}}, 0x77, true},
        {{{"id", 256}, {"byte_length", 4}}, 0xFF, false},
    };
    for (const auto& c : cases) {
        Bytes out;
        EXPECT_EQ(loc::read_source_bytes(c.entry, c.terminator, out), c.ok) << c.entry.dump();
    }
    Bytes out;
    ASSERT_TRUE(loc::read_source_bytes({{"id", "00000100"}, {"byte_length", 4}}, 0xFF, out));
    // The terminator is part of the result.
    EXPECT_EQ(out, (Bytes{0x0A, 0x11, 0x12, 0xFF}));
}

// ---- one language's texts

class LanguageTexts : public testing::Test {
protected:
    // The image has to be set before any load, since the index files hold only offsets and lengths
    // of the source texts.
    LanguageTexts() : assets_(folder_.path()) {
        recomp::set_rom_image(test::LocalizationAssets::rom());
    }
    // Writes the assets, installs their two languages and loads "en"; the messages on stderr.
    std::string load(loc::LanguageText& text) {
        assets_.write();
        // Installed after the files are written and with the assets folder as the root, against
        // which the font path is resolved. English is index 1, the index loaded below.
        loc::set_languages({{"ja", "Japanese", "", true}, {"en", "English", "fonts/en.json", false}}, assets_.folder());
        testing::internal::CaptureStdout();
        const std::string err = stderr_of([&] { loc::load_language_text(1, text); });
        stdout_ = testing::internal::GetCapturedStdout();
        return err;
    }
    test::TempFolder folder_;
    test::LocalizationAssets assets_;
    std::string stdout_;
};

TEST_F(LanguageTexts, LoadsEveryListFromTheRomSourcesAndTheFont) {
    loc::LanguageText text;
    EXPECT_EQ(load(text), "");
    ASSERT_TRUE(text.ok);
    EXPECT_TRUE(text.attempted);
    const loc::DialogueTexts& t = text.texts;
    // One record from the game text file ends up in this list beside the real dialogue. That is
    // why it holds two entries while the log line at the end counts 1 dialogue and 4 other
    // records.
    ASSERT_EQ(t.dialogue.size(), 2u);
    EXPECT_EQ(t.dialogue[0].source, (Bytes{0x0A, 0x11, 0x12, 0xFF}));
    EXPECT_EQ(t.dialogue[0].translated, (Bytes{0x0A, 0x77, 0x54, 0x5B, 0x5B, 0x5E, 0xFF})) << "the source's first byte, Hello, end";
    EXPECT_EQ(t.dialogue[1].translated, (Bytes{0x05, 0x82, 0x50, 0x65, 0x54, 0x53, 0xFF}));
    ASSERT_EQ(t.item_names.size(), 1u);
    // An item name ends in 0xFE, unlike the dialogue and notification texts here, which end in
    // 0xFF.
    EXPECT_EQ(t.item_names[0].translated, (Bytes{0x7A, 0x54, 0x68, 0xFE}));
    ASSERT_EQ(t.item_notifications.size(), 1u);
    EXPECT_EQ(t.item_notifications[0].source, (Bytes{0x31, 0xFF})) << "leading zero bytes removed";
    EXPECT_EQ(t.item_notifications[0].translated, (Bytes{0x76, 0x5E, 0x63, 0x00, 0x35, 0xFF}));
    ASSERT_EQ(t.item_descriptions.size(), 1u);
    EXPECT_EQ(t.item_descriptions[0].source, (Bytes{0x41, 0xFF}));
    EXPECT_TRUE(t.items_complete);
    EXPECT_EQ(t.glyph_advance, 9u);
    EXPECT_EQ(t.digit_glyphs[5], 0x35);
    EXPECT_EQ(stdout_, "Text localization loaded: 1 dialogues and 4 other records from " +
                           (assets_.folder() / "en" / "dialogue.json").string() + "\n");
}

TEST_F(LanguageTexts, BadEntriesAreSkippedEachWithItsMessage) {
    // An id of seven digits and, below it, a length of 1 break the source rules. Both are reported
    // while the good entry with the id 00000100 keeps working.
    assets_.dialogue_index["messages"].push_back({{"id", "0000100"}, {"byte_length", 4}});
    assets_.dialogue_index["messages"].push_back({{"id", "00000100"}, {"byte_length", 1}});
    // The length 4097 makes the source unreadable, yet the record still counts as an item name of
    // the index. It therefore has no translation, and items_complete turns false.
    assets_.game_text_index["records"].push_back(test::LocalizationAssets::record("00000200", "item_name", 4097));
    assets_.game_text_index["records"].push_back(test::LocalizationAssets::record("00000501", "weather", 2));
    auto& messages = assets_.dialogue["messages"];
    messages.push_back({{"id", "00000999"}, {"translation", "Lost"}});
    messages.push_back({{"id", "00000100"}, {"translation", "ab\xC3\xA9"}});
    // An empty translation adds no entry either, as the count of two below shows.
    messages.push_back({{"id", "00000100"}, {"translation", ""}});
    auto& records = assets_.game_text["records"];
    records.push_back(test::LocalizationAssets::translation("00000777", "menu", "Lost"));
    records.push_back(test::LocalizationAssets::translation("00000400", "menu", "Wrong"));
    records.push_back(test::LocalizationAssets::translation("00000501", "weather", "Sun"));
    // Twenty letters fill a line completely and leave no place for the cursor.
    records.push_back(test::LocalizationAssets::translation("00000500", "system_message", "abcdefghijklmnopqrst"));
    loc::LanguageText text;
    const std::string err = load(text);
    EXPECT_TRUE(text.ok);
    for (const char* message : {"Invalid source bytes for dialogue 0000100\n",
                                "Invalid source bytes for dialogue 00000100\n",
                                "Invalid source bytes for game text 00000200\n",
                                "Dialogue 00000999 has no source entry\n",
                                "Skipping dialogue 00000100: translation contains a character missing from the font\n",
                                "Game text 00000777 has no source entry\n",
                                "Game text 00000400 has a category mismatch\n",
                                "Skipping game text 00000501: unknown game text category\n",
                                "Skipping game text 00000500: translation leaves no room for the dialogue cursor\n"}) {
        EXPECT_NE(err.find(message), std::string::npos) << message << err;
    }
    EXPECT_EQ(text.texts.dialogue.size(), 2u) << "the good entries stay";
    EXPECT_FALSE(text.texts.items_complete) << "the index has two item names, one is translated";
}

TEST_F(LanguageTexts, AFailedLanguageReportsOneMessage) {
    const fs::path dialogue = assets_.folder() / "en" / "dialogue.json";
    const struct {
        // Each function breaks one thing in otherwise good assets. Erasing a translation fails the
        // whole language, while a translation that cannot be encoded only skips its entry.
        std::function<void(test::LocalizationAssets&)> damage;
        std::string message;
    } cases[] = {
        {[](auto& a) { a.game_text_index["format_version"] = 2; }, "Unsupported text localization format\n"},
        {[](auto& a) { a.game_text["language"] = "fr"; }, "Text localization language does not match folder en\n"},
        {[](auto& a) { a.font["glyph_width"] = 0; },
         "Unable to load dialogue font: " + assets_.font_path().lexically_normal().string() + ": invalid font layout values\n"},
        {[](auto& a) { a.dialogue["messages"][0].erase("translation"); },
         "Unable to load dialogue localization " + dialogue.string() + ": "},
        {[](auto& a) { a.dialogue_index["messages"] = 3; },
         "Unable to load dialogue localization " + dialogue.string() + ": messages must be an array\n"},
    };
    for (const auto& c : cases) {
        // Each case starts from fresh assets, so the damage of one does not carry into the next.
        test::LocalizationAssets damaged(folder_.path());
        c.damage(damaged);
        assets_ = damaged;
        loc::LanguageText text;
        const std::string err = load(text);
        EXPECT_FALSE(text.ok) << c.message;
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // A failed language must not leave the lists read before the fault behind.
        EXPECT_TRUE(text.texts.dialogue.empty());
    }
    assets_ = test::LocalizationAssets(folder_.path());
    assets_.write();
    // The languages installed by the last load() are still in force, so the loader can be called
    // directly once the file is gone.
    fs::remove(dialogue);
    loc::LanguageText text;
    EXPECT_EQ(stderr_of([&] { loc::load_language_text(1, text); }),
              "Unable to find dialogue localization: " + dialogue.string() + "\n");
    test::write_text(dialogue, "{");
    EXPECT_EQ(stderr_of([&] { loc::load_language_text(1, text); }).rfind("Unable to load text localization: ", 0), 0u);
    EXPECT_FALSE(loc::load_language_text(0, text)) << "the original has no texts";
    EXPECT_EQ(loc::language_text(0), nullptr);
    // An index past the list gives null, as the original does.
    EXPECT_EQ(loc::language_text(9), nullptr);
}

TEST_F(LanguageTexts, LoadsOnceOnFirstUseAndCurrentTextsFollowTheSelection) {
    assets_.write();
    loc::set_languages({{"ja", "Japanese", "", true}, {"en", "English", "fonts/en.json", false}}, assets_.folder());
    // Right after installing, the original is selected, and it has no texts.
    EXPECT_EQ(loc::current_dialogue_texts(), nullptr);
    loc::select_language(1);
    testing::internal::CaptureStdout();
    const loc::DialogueTexts* first = loc::current_dialogue_texts();
    // With the files gone, a second read could not succeed. The same pointer then shows that the
    // texts are held in memory.
    fs::remove_all(assets_.folder());
    EXPECT_EQ(loc::current_dialogue_texts(), first) << "not read again";
    testing::internal::GetCapturedStdout();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->item_names.size(), 1u);
    loc::select_language(0);
    EXPECT_EQ(loc::current_dialogue_texts(), nullptr);
}

// ---- atlas

class Atlas : public testing::Test {
protected:
    // An address in the game's memory, passed with the memory base and not used as a host pointer.
    static constexpr std::uint32_t kAtlas = 0x80200000;
    Atlas() : assets_(folder_.path()) {
        // The high digit of a code is the row and the low digit the column of a 16 by 16 grid.
        // With 192 / 16 = 12 pixels per cell, 0x11 starts at (12, 12) and 0x20 at (0, 24).
        font_.glyphs[U'a'] = 0x11;  // column 1, row 1
        font_.cursor[0x20] = true;  // column 0, row 2
        font_.atlas_path = assets_.atlas_path();
        // 0x9000 is 192 * 192, one byte per pixel. The fill value 9 differs from the codes
        // expected of the conversion, so an untouched pixel can be recognised.
        for (std::uint32_t i = 0; i < 0x9000; i++) recomp::store_u8(memory_.base(), kAtlas + i, 9);
    }
    std::uint8_t pixel(int x, int y) const {
        return recomp::load_u8(memory_.base(), kAtlas + static_cast<std::uint32_t>(y * 192 + x));
    }
    test::TempFolder folder_;
    test::LocalizationAssets assets_;
    TestRdram memory_;
    loc::DialogueFont font_;
};

TEST_F(Atlas, ConvertsOnlyTheFontsGlyphsToTheGamesPixelCodes) {
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 192, 192, 32, SDL_PIXELFORMAT_RGBA32);
    const auto put = [&](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        // Rows are found through the pitch, which SDL may make larger than the width, and RGBA32
        // fixes the byte order to red, green, blue, alpha on any machine.
        auto* p = static_cast<std::uint8_t*>(image->pixels) + y * image->pitch + x * 4;
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    };
    put(12, 12, 255, 255, 255);
    put(13, 12, 128, 128, 128);
    put(14, 12, 0, 0, 0);
    // Just dark enough to count as black; the check below expects 0.
    put(15, 12, 64, 64, 63);  // sum 191
    put(0, 24, 250, 220, 10);
    put(1, 24, 128, 128, 128);
    put(2, 24, 255, 64, 0);  // as near to red as to orange: the lower code
    put(24, 24, 255, 255, 255);  // glyph 0x22, not the font's
    ASSERT_TRUE(loc::convert_atlas(memory_.base(), kAtlas, image, font_));
    SDL_FreeSurface(image);
    EXPECT_EQ(pixel(12, 12), 1);
    EXPECT_EQ(pixel(13, 12), 2);
    EXPECT_EQ(pixel(14, 12), 0);
    EXPECT_EQ(pixel(15, 12), 0);
    // The last pixel of the 0x11 cell was never painted. It becomes 0 and loses the 9, so the
    // whole cell is converted and not only its lit pixels.
    EXPECT_EQ(pixel(23, 23), 0);
    // The cursor's cell knows colour codes besides the white and grey ones, and grey is still 2
    // there.
    EXPECT_EQ(pixel(0, 24), 5);
    EXPECT_EQ(pixel(1, 24), 2);
    EXPECT_EQ(pixel(2, 24), 3);
    EXPECT_EQ(pixel(24, 24), 9) << "other glyphs keep the game's pixels";
    // One pixel left of the converted cell, in the cell of 0x10, which the font does not use.
    EXPECT_EQ(pixel(11, 12), 9);
}

TEST_F(Atlas, BmpFilesThatCannotBeUsedAreReported) {
    // One capture spans all the attempts, so the single line expected at the end also shows that
    // the failed ones print nothing to stdout.
    testing::internal::CaptureStdout();
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(loc::draw_dialogue_atlas(memory_.base(), kAtlas, font_)); }),
              "Unable to load dialogue atlas " + assets_.atlas_path().string() + "\n");
    // One row too few: the size must match exactly.
    test::LocalizationAssets::write_bmp(assets_.atlas_path(), 192, 191);
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(loc::draw_dialogue_atlas(memory_.base(), kAtlas, font_)); }),
              assets_.atlas_path().string() + " must be an uncompressed 192x192 BMP\n");
    // A refused image must leave the game's own pixels in place.
    EXPECT_EQ(pixel(12, 12), 9);
    // A header naming a huge image is refused before any decoding.
    test::LocalizationAssets::write_bmp(assets_.atlas_path());
    {
        std::fstream f(assets_.atlas_path(), std::ios::in | std::ios::out | std::ios::binary);
        // The width stands at byte 18 of a BMP, after the 14-byte file header and the 4-byte size
        // of the info header. It is little-endian, so these four bytes name a width of 0x40000000.
        f.seekp(18);
        const char huge_width[4] = {0, 0, 0, 0x40};
        f.write(huge_width, 4);
    }
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(loc::draw_dialogue_atlas(memory_.base(), kAtlas, font_)); }),
              assets_.atlas_path().string() + " must be an uncompressed 192x192 BMP\n");
    EXPECT_EQ(pixel(12, 12), 9);
    // The right first two letters with nothing usable after them. Only the failure is checked
    // here, not its message.
    test::write_text(assets_.atlas_path(), "BM not really");
    stderr_of([&] { EXPECT_FALSE(loc::draw_dialogue_atlas(memory_.base(), kAtlas, font_)); });
    test::LocalizationAssets::write_bmp(assets_.atlas_path());
    EXPECT_TRUE(loc::draw_dialogue_atlas(memory_.base(), kAtlas, font_));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Dialogue localization atlas loaded from " + assets_.atlas_path().string() + "\n");
    EXPECT_EQ(pixel(12, 12), 1);
}

}  // namespace

namespace {

// The fuzz targets' seeds, made from the test assets: each fits the targets' input limit (their
// -max_len) and the atlas draws. Written to the corpus folder (tests/fuzz/corpus) when
// ZENTO_FUZZ_SEED_FOLDER names it.
TEST(FuzzSeeds, LocalizationAssets) {
    // Without the variable this is null and nothing is stored, but the size checks and the final
    // drawing still run.
    const char* corpus = std::getenv("ZENTO_FUZZ_SEED_FOLDER");
    test::TempFolder folder;
    test::LocalizationAssets assets(folder.path());
    assets.write();
    const auto seed = [&](const char* target, const char* name, const std::string& prefix, const fs::path& from) {
        const std::string bytes = prefix + test::read_text(from);
        // The size is taken with the prefix byte included, since that is what is written to the
        // seed file.
        EXPECT_LE(bytes.size(), 65536u) << name;
        if (corpus != nullptr) {
            const fs::path dir = fs::path(corpus) / target;
            fs::create_directories(dir);
            test::write_text(dir / name, bytes);
        }
    };
    const fs::path f = assets.folder();
    seed("localization_manifest_fuzz", "languages.json", "", f / "languages.json");
    // The first byte tells the kinds of input for one target apart: 0 to 3 for the four text
    // files, then 0 for the font and 1 for the atlas. It is built with a count because a string
    // made from the literal "\0" would be empty.
    seed("localization_text_fuzz", "dialogue.json", std::string(1, '\0'), f / "en" / "dialogue.json");
    seed("localization_text_fuzz", "game_text.json", std::string(1, '\1'), f / "en" / "game_text.json");
    seed("localization_text_fuzz", "dialogue_index.json", std::string(1, '\2'), f / "dialogue_index.json");
    seed("localization_text_fuzz", "game_text_index.json", std::string(1, '\3'), f / "game_text_index.json");
    seed("localization_font_fuzz", "font.json", std::string(1, '\0'), assets.font_path());
    // A paletted 192 x 192 image stays below the fuzzers' input size limit.
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 192, 192, 8, SDL_PIXELFORMAT_INDEX8);
    const SDL_Color colours[3] = {{0, 0, 0, 255}, {255, 255, 255, 255}, {128, 128, 128, 255}};
    SDL_SetPaletteColors(image->format->palette, colours, 0, 3);
    for (int y = 0; y < 192; y++) {
        for (int x = 0; x < 192; x++) {
            // The remainder keeps the indices within the three palette entries set above.
            static_cast<std::uint8_t*>(image->pixels)[y * image->pitch + x] = static_cast<std::uint8_t>((x + y) % 3);
        }
    }
    // Replaces the atlas that assets.write() made, so it has to come before the atlas seed and the
    // drawing, which both read this path.
    SDL_SaveBMP(image, assets.atlas_path().string().c_str());
    SDL_FreeSurface(image);
    seed("localization_font_fuzz", "atlas.bmp", std::string(1, '\1'), assets.atlas_path());
    loc::DialogueFont font;
    std::string error;
    ASSERT_TRUE(loc::load_dialogue_font(assets.font_path(), font, error)) << error;
    // 0x80000000 is the start of the game's memory and maps to offset 0 of this buffer, whose
    // 65536 bytes hold the 36864 atlas pixels.
    std::vector<std::uint8_t> rdram(0x10000);  // as the font target draws it, at 0x80000000
    testing::internal::CaptureStdout();
    EXPECT_TRUE(loc::draw_dialogue_atlas(rdram.data(), 0x80000000u, font));
    testing::internal::GetCapturedStdout();
}

}  // namespace
