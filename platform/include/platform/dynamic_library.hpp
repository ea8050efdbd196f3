#pragma once

// Host shared libraries: open one by name and look symbols up in it.
// POSIX now (dlopen); a Win32 implementation (LoadLibraryA/GetProcAddress) fills the same calls.
namespace platform {

// Opens the library (e.g. "libvulkan.so.1"); null when it cannot be loaded.
void* open_dynamic_library(const char* name);

// The address of a symbol of an opened library; null when it is missing.
void* find_dynamic_symbol(void* library, const char* symbol);

// Closes a library opened by open_dynamic_library.
void close_dynamic_library(void* library);

}  // namespace platform
