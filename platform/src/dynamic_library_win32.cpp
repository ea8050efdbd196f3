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

void* find_dynamic_symbol(void* library, const char* symbol) {
    return library != nullptr ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), symbol))
                              : nullptr;
}

void close_dynamic_library(void* library) {
    if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace platform
