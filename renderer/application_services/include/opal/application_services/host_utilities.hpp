#pragma once

#include <cstdarg>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "opal/application_services/user_configuration.hpp"

// Host services of the renderer: strict UTF-8 to UTF-16 conversion, the user folder and the
// paths in it, the shader-compiler libraries and printf-style formatting. Any thread.
namespace win32 {

// Error code of an ill-formed UTF-8 sequence (the system's ERROR_NO_UNICODE_TRANSLATION).
constexpr std::uint32_t kErrorNoUnicodeTranslation = 1113;

class Utf8ConversionException : public std::runtime_error {
public:
    Utf8ConversionException(const std::string& message, std::uint32_t errorCode, std::uint32_t conversionKind)
        : std::runtime_error(message), errorCode_(errorCode), conversionKind_(conversionKind) {}
    std::uint32_t errorCode() const { return errorCode_; }
    std::uint32_t conversionKind() const { return conversionKind_; }  // 0: UTF-8 to UTF-16

private:
    std::uint32_t errorCode_;
    std::uint32_t conversionKind_;
};

// Throws Utf8ConversionException for ill-formed input (overlong forms, surrogates, values above
// U+10FFFF, truncated or stray bytes) and std::overflow_error for input above INT_MAX bytes.
std::u16string utf8ToUtf16(std::string_view text);

}  // namespace win32

namespace Opal {

struct UserPaths {
    std::filesystem::path userFolder;
    std::filesystem::path gamesPath;          // "games"
    std::filesystem::path configurationPath;  // "opal.json"
    std::filesystem::path imguiIniPath;       // "opal-imgui.ini"
    std::filesystem::path logPath;            // "opal.log"

    // The other four are left empty when the folder is empty.
    void set(const std::filesystem::path& folder);
    bool isEmpty() const { return userFolder.empty(); }
};

// A path as UTF-8 text, for messages (the same bytes on POSIX hosts; from UTF-16 on Windows).
std::string pathText(const std::filesystem::path& path);

// The user's data folder (platform::user_data_folder: the local application-data folder on
// Windows, $XDG_DATA_HOME or $HOME/.local/share elsewhere) joined with appId; empty when the
// host has none.
std::filesystem::path getUserFolder(std::string_view appId);

// True when path is a folder or was created with its parents; a status or creation error (a file
// in the way) throws std::filesystem::filesystem_error.
bool createDirectories(const std::filesystem::path& path);

// The shader-compiler libraries ("dxil.dll", "dxcompiler.dll", both required), loaded from the
// program's folder only when Direct3D 12 is the API set-up tries; any other API needs none. A
// library that does not load is reported on standard error with its full path, and false.
bool loadDynamicLibraries(UserConfiguration::GraphicsAPI api);
bool loadDynamicLibrariesFrom(const std::filesystem::path& folder);

// The complete printf-formatted text; empty on a formatting error.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Opal
