#include "platform/durable_file.hpp"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <system_error>

// Win32: the temporary file is written and flushed (FlushFileBuffers), then moved over the path
// with MOVEFILE_WRITE_THROUGH, which returns only once the move is on disk; no folder sync exists
// or is needed.
namespace platform {
namespace {

bool fail(std::string* reason, const char* step, const std::filesystem::path& path, DWORD error) {
    if (reason != nullptr) {
        *reason = std::string(step) + " " + path.string() + ": " +
                  std::system_category().message(static_cast<int>(error));
    }
    return false;
}

// Removes a temporary file left by a failed write; never a folder that happens to have its name.
void remove_temporary(const std::filesystem::path& temporary) { DeleteFileW(temporary.c_str()); }

bool write_all(HANDLE file, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes = bytes.subspan(written);
    }
    return true;
}

// Flushes a closed file's data to disk; the system's error of the first failure, or 0.
DWORD flush_file(const std::filesystem::path& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    const DWORD error = FlushFileBuffers(file) ? 0 : GetLastError();
    CloseHandle(file);
    return error;
}

}  // namespace

std::filesystem::path temporary_path_for(const std::filesystem::path& path) {
    std::filesystem::path temporary = path;
    temporary += ".temp";
    return temporary;
}

bool write_file_durably(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string* reason) {
    const std::filesystem::path temporary = temporary_path_for(path);
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE) return fail(reason, "create", temporary, GetLastError());
    if (!write_all(file, bytes)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        remove_temporary(temporary);
        return fail(reason, "write", temporary, error);
    }
    const DWORD error = FlushFileBuffers(file) ? 0 : GetLastError();
    CloseHandle(file);
    if (error != 0) {
        remove_temporary(temporary);
        return fail(reason, "flush", temporary, error);
    }
    return replace_file_durably(temporary, path, reason);
}

bool replace_file_durably(const std::filesystem::path& temporary, const std::filesystem::path& path,
                          std::string* reason) {
    if (const DWORD error = flush_file(temporary); error != 0) {
        remove_temporary(temporary);
        return fail(reason, "flush", temporary, error);
    }
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        remove_temporary(temporary);
        return fail(reason, "replace", path, error);
    }
    return true;
}

}  // namespace platform
