#pragma once

#include <filesystem>

// The folders the system names for a program: where per-user data lives and where the program
// itself lies. Threads: any.
namespace platform {

// The per-user data folder: on Windows the local application-data folder (FOLDERID_LocalAppData),
// on POSIX hosts $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share. Empty when
// the system names none.
std::filesystem::path user_data_folder();

// The folder of the program file that holds this code; empty when it cannot be read.
std::filesystem::path program_folder();

// Whether the program runs under wine on another system (a Windows build only; false elsewhere).
bool running_under_wine();

}  // namespace platform
