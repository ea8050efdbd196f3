#pragma once

#include <filesystem>

// Host shared libraries: open one by name and look symbols up in it.
// POSIX (dlopen) and Win32 (LoadLibraryExA/GetProcAddress).
namespace platform {

// Opens a library of the operating system or its drivers (the Vulkan loader, the Direct3D 12 and
// DXGI libraries) by file name. On Windows it is loaded from the system folder only, never found
// through the search order (the program's folder, the current folder, PATH); on POSIX hosts the
// dynamic linker's own search applies, as for open_dynamic_library. Null when it cannot be loaded.
void* open_system_library(const char* name);

// Opens the library (e.g. "libvulkan.so.1"); null when it cannot be loaded.
void* open_dynamic_library(const char* name);

// Opens a library named by a file path (a native mod's code): the path is made absolute first, and
// the libraries it depends on are found in the default places and, on Windows, the library's own
// folder (on POSIX hosts through the library's own run path, e.g. $ORIGIN). Null when the path
// cannot be made absolute or the library cannot be loaded; nothing is printed.
void* open_library_at_path(const std::filesystem::path& path);

// The address of a symbol of an opened library; null when it is missing.
void* find_dynamic_symbol(void* library, const char* symbol);

// Closes a library opened by open_dynamic_library or open_library_at_path.
void close_dynamic_library(void* library);

}  // namespace platform
