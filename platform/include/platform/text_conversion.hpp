#pragma once

#include <string>
#include <string_view>

// Conversion between UTF-8 and UTF-16 text (names handed to and read from system interfaces:
// adapter names, debug names, export names). Ill-formed input never fails: each ill-formed
// sequence becomes U+FFFD. Win32 implements it with MultiByteToWideChar / WideCharToMultiByte
// on CP_UTF8; POSIX hosts with the same rules in portable code.
//
// Threads: any.
namespace platform {

std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);

}  // namespace platform
