#include "platform/mapped_file.hpp"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {

bool map_file_read_only(const std::filesystem::path& path, FileMapping& mapping, MapFileStep& failed_step,
                        unsigned long& error) {
    mapping = {};
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE section = nullptr;
    auto fail = [&](MapFileStep step, DWORD code) {
        failed_step = step;
        error = code;
        if (section != nullptr) CloseHandle(section);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        mapping = {};
        return false;
    };
    if (file == INVALID_HANDLE_VALUE) return fail(MapFileStep::open, GetLastError());
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) return fail(MapFileStep::size, GetLastError());
    if (size.QuadPart <= 0) return fail(MapFileStep::mapping, ERROR_FILE_INVALID);
    section = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (section == nullptr) return fail(MapFileStep::mapping, GetLastError());
    const void* view = MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0);
    if (view == nullptr) return fail(MapFileStep::view, GetLastError());
    // The view keeps the section alive; the file handle is what the mapping holds.
    CloseHandle(section);
    mapping.view = static_cast<const std::uint8_t*>(view);
    mapping.size = static_cast<std::uint64_t>(size.QuadPart);
    mapping.handle = reinterpret_cast<std::intptr_t>(file);
    return true;
}

void unmap_file(FileMapping& mapping) {
    if (mapping.view != nullptr) UnmapViewOfFile(mapping.view);
    if (mapping.handle != -1) CloseHandle(reinterpret_cast<HANDLE>(mapping.handle));
    mapping = {};
}

}  // namespace platform
