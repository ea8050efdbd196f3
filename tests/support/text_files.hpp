#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Whole text files of the settings tests.
namespace test {

// The file's whole content; empty when it cannot be read.
inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace test
