#include "platform/durable_file.hpp"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <system_error>
#include <vector>

#include "durable_file_names.hpp"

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

}  // namespace

bool detail::remove_file_only(const std::filesystem::path& path) { return DeleteFileW(path.c_str()) != 0; }

namespace {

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

// Moves temporary over path; MOVEFILE_WRITE_THROUGH returns once the move is on disk.
bool move_into_place(const std::filesystem::path& temporary, const std::filesystem::path& path, std::string* reason) {
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        remove_temporary(temporary);
        return fail(reason, "replace", path, error);
    }
    return true;
}

// A new write-through file beside path with a name no other writer uses: path + ".temp-" and 16
// random hex digits, created only when nothing (no file, no link) has that name.
HANDLE create_unique_temporary(const std::filesystem::path& path, detail::LiveTemporary& live) {
    for (int attempt = 0; attempt < 16; attempt++) {
        const std::filesystem::path& temporary = live.claim(path, GetCurrentProcessId());
        HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

std::filesystem::path write_target_of(const std::filesystem::path& path) {
    // No access asked for: only the file's name is read, whoever holds it open.
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return path;
    std::wstring final_path(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, final_path.data(), static_cast<DWORD>(final_path.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length >= final_path.size()) {
        final_path.resize(length);
        length = GetFinalPathNameByHandleW(file, final_path.data(), static_cast<DWORD>(final_path.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    CloseHandle(file);
    if (length == 0 || length >= final_path.size()) return path;
    final_path.resize(length);
    // The name comes as \\?\C:\... or \\?\UNC\server\share\...: the forms every call takes.
    if (final_path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        final_path.replace(0, 8, L"\\\\");
    } else if (final_path.rfind(L"\\\\?\\", 0) == 0) {
        final_path.erase(0, 4);
    }
    return std::filesystem::path(final_path);
}

bool write_file_durably(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string* reason) {
    remove_stale_temporaries(path);
    detail::LiveTemporary live;
    HANDLE file = create_unique_temporary(path, live);
    const std::filesystem::path& temporary = live.path();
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
    detail::temporary_written(temporary);
    return move_into_place(temporary, path, reason);
}

bool copy_file_durably(const std::filesystem::path& from, const std::filesystem::path& to, std::string* reason) {
    HANDLE file = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return fail(reason, "read", from, GetLastError());
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
            const DWORD error = GetLastError();
            CloseHandle(file);
            return fail(reason, "read", from, error);
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    CloseHandle(file);
    return write_file_durably(to, bytes, reason);
}

bool replace_file_durably(const std::filesystem::path& temporary, const std::filesystem::path& path,
                          std::string* reason) {
    if (const DWORD error = flush_file(temporary); error != 0) {
        remove_temporary(temporary);
        return fail(reason, "flush", temporary, error);
    }
    return move_into_place(temporary, path, reason);
}

std::filesystem::path set_damaged_file_aside(const std::filesystem::path& path) {
    for (int n = 1; n <= detail::kMaxDamagedCopies; n++) {
        const std::filesystem::path aside = detail::damaged_path(path, n);
        // Without MOVEFILE_REPLACE_EXISTING the move never lands on an earlier damaged file, even
        // one that appears while we look; with MOVEFILE_WRITE_THROUGH it returns once on disk.
        if (MoveFileExW(path.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) return aside;
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return {};
    }
    return {};
}

}  // namespace platform
