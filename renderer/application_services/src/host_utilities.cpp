/*
 * Supplies the host services around the renderer: strict UTF-8 to UTF-16 conversion, the user's
 * folder and the paths within it, loading of the Direct3D 12 compiler libraries, and printf-style
 * formatting. Errors are reported in two ways. The conversion and the folder creation can throw,
 * while the library loaders print a message and return false.
 */
#include "opal/application_services/host_utilities.hpp"

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/dynamic_library.hpp"
#include "platform/known_folders.hpp"

namespace win32 {

std::u16string utf8ToUtf16(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        throw std::overflow_error("Input string too long: size_t-length doesn't fit into int.");
    std::u16string out;
    // UTF-16 never needs more units than UTF-8 has bytes (four bytes become two units), so one
    // reservation is enough.
    out.reserve(text.size());
    const auto fail = [] {
        throw Utf8ConversionException("Invalid UTF-8 sequence found in input string.", kErrorNoUnicodeTranslation, 0);
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::uint32_t code = 0;
        std::size_t length = 0;
        // The smallest code point that needs this length; anything below it is an overlong
        // encoding.
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            code = lead, length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F, length = 2, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F, length = 3, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07, length = 4, minimum = 0x10000;
        } else {
            fail();
        }
        // Checked before the continuation bytes are read, so a sequence cut off at the end fails
        // instead of running past the text.
        if (i + length > text.size()) fail();
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) fail();
            // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) fail();
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into the pair D83D DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

}  // namespace win32

namespace Opal {

void UserPaths::set(const std::filesystem::path& folder) {
    *this = UserPaths();
    userFolder = folder;
    if (folder.empty()) return;
    gamesPath = folder / "games";
    configurationPath = folder / "opal.json";
    imguiIniPath = folder / "opal-imgui.ini";
    logPath = folder / "opal.log";
}

// Goes through u8string so that the result is UTF-8 on every system, not the Windows code page.
std::string pathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path getUserFolder(std::string_view appId) {
    const std::filesystem::path base = platform::user_data_folder();
    // An empty base is passed on; joining it with appId would give a path relative to the working
    // directory.
    return base.empty() ? base : base / appId;
}

bool createDirectories(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status)) return true;
    // Something other than a directory, or a failed query, throws, so callers must be ready to
    // catch as saveConfigurationFile does.
    if (status.type() != std::filesystem::file_type::not_found)
        throw std::filesystem::filesystem_error("status", path, error ? error : std::make_error_code(std::errc::not_a_directory));
    return std::filesystem::create_directories(path);
}

namespace {

struct DynamicLibrary {
    const char* fileName;
    bool required;
};
constexpr std::array<DynamicLibrary, 2> kDynamicLibraries{{{"dxil.dll", true}, {"dxcompiler.dll", true}}};

}  // namespace

bool loadDynamicLibrariesFrom(const std::filesystem::path& folder) {
    for (const DynamicLibrary& library : kDynamicLibraries) {
        const std::filesystem::path path = folder / library.fileName;
        // The handle is not kept, so nothing here unloads the library again.
        if (platform::open_library_at_path(path) == nullptr && library.required) {
            std::fprintf(stderr, "Loading the library %s failed\n", pathText(path).c_str());
            return false;
        }
    }
    return true;
}

bool loadDynamicLibraries(UserConfiguration::GraphicsAPI api) {
    // Automatic also returns true without loading anything, so the API has to be resolved before
    // this call.
    if (api != UserConfiguration::GraphicsAPI::D3D12) return true;
    const std::filesystem::path folder = platform::program_folder();
    if (folder.empty()) {
        std::fputs("The program's folder could not be found\n", stderr);
        return false;
    }
    return loadDynamicLibrariesFrom(folder);
}

std::string formatString(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf uses up its argument list, so the measuring pass works on a copy and the writing
    // pass on the original.
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        // The extra byte is the string's own terminator, which vsnprintf overwrites with another
        // zero.
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    }
    va_end(arguments);
    return text;
}

}  // namespace Opal
