#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cartridge/stand_ins.hpp"

// What the tests of the program built for the cartridge share: its start in a folder of its own
// and its exit status, and what it may print on standard error.
namespace cartridge_program {

// Starts the program in the folder, its standard output and error going to stdout.txt and
// stderr.txt there, with the environment's variables set too (the sound's driver); the child's
// process id, or -1.
inline pid_t start_in_folder(const std::filesystem::path& program, const std::filesystem::path& folder,
                             const std::vector<std::pair<std::string, std::string>>& environment) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) std::_Exit(127);
        std::freopen((folder / "stdout.txt").c_str(), "w", stdout);
        std::freopen((folder / "stderr.txt").c_str(), "w", stderr);
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    return pid;
}

// The exit status once the process has ended (128 + the signal that ended it), or nothing while
// it runs.
inline std::optional<int> exited(pid_t pid, int& raw) {
    if (::waitpid(pid, &raw, WNOHANG) != pid) return std::nullopt;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// What the program built for the cartridge may print on standard error on this platform: the
// renderer's notes on this platform and on the microcode (the cartridge carries no graphics
// microcode, so the lists are interpreted as F3D), and a stand-in's note for each listed function
// reached (cartridge_stand_ins.cpp). Anything else (a function not built that has no stand-in, a
// bounds report) is a fault.
inline const std::vector<std::string> kExpectedErrors = {
    "The DirectX Shader Compiler is not available on this platform.",
    "Unable to find a matching GBI in the current database. This game is not supported in HLE.",
    "Opal: microcode at text 0x09FC30, data 0x0C6F50 is not in the database; interpreting it as F3D."};

// Whether the line is one of those, or of the run's own `more`.
inline bool expected_error(const std::string& line, const std::vector<std::string>& more = {}) {
    const bool stand_in = std::any_of(test::cartridge::kStandIns.begin(), test::cartridge::kStandIns.end(),
                                      [&](const std::string& name) {
                                          return line == "Function " + name +
                                                             " is not built yet; this test build stands a no-op in for it";
                                      });
    return stand_in || std::find(kExpectedErrors.begin(), kExpectedErrors.end(), line) != kExpectedErrors.end() ||
           std::find(more.begin(), more.end(), line) != more.end();
}

}  // namespace cartridge_program
