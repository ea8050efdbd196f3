#include <windows.h>

#include "platform/dynamic_library.hpp"

namespace platform {

void* open_dynamic_library(const char* name) {
    return name != nullptr ? reinterpret_cast<void*>(LoadLibraryA(name)) : nullptr;
}

void* open_system_library(const char* name) {
    return name != nullptr ? reinterpret_cast<void*>(LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
                           : nullptr;
}

void* open_library_at_path(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error || absolute.empty()) return nullptr;
    return reinterpret_cast<void*>(LoadLibraryExW(
        absolute.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR));
}

void* find_dynamic_symbol(void* library, const char* symbol) {
    return library != nullptr ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), symbol))
                              : nullptr;
}

void close_dynamic_library(void* library) {
    if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace platform
