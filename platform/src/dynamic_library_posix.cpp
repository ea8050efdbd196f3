#include "platform/dynamic_library.hpp"

#include <dlfcn.h>

namespace platform {

void* open_dynamic_library(const char* name) { return name != nullptr ? dlopen(name, RTLD_NOW | RTLD_LOCAL) : nullptr; }

void* open_system_library(const char* name) { return open_dynamic_library(name); }

void* open_library_at_path(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error || absolute.empty()) return nullptr;
    return dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* find_dynamic_symbol(void* library, const char* symbol) {
    return library != nullptr ? dlsym(library, symbol) : nullptr;
}

void close_dynamic_library(void* library) {
    if (library != nullptr) dlclose(library);
}

}  // namespace platform
