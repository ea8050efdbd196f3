#include "platform/file_lock.hpp"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace platform {
namespace {

// The locked byte lies past any process id in front of it (at 4 GiB), so that the id stays readable.
constexpr DWORD kLockedOffsetHigh = 1;

std::string failure(const char* step, const std::filesystem::path& path, DWORD error) {
    return std::string(step) + " " + path.string() + ": " + std::system_category().message(static_cast<int>(error));
}

OVERLAPPED at(DWORD offset_high) {
    OVERLAPPED where{};
    where.Offset = 0;
    where.OffsetHigh = offset_high;
    return where;
}

// The process id at the start of the file, or 0.
std::uint64_t read_holder(HANDLE file) {
    char text[32] = {};
    DWORD n = 0;
    OVERLAPPED start = at(0);
    if (!ReadFile(file, text, sizeof text - 1, &n, &start) || n == 0) {
        return 0;
    }
    return std::strtoull(text, nullptr, 10);
}

}  // namespace

std::uint64_t current_process_id() { return static_cast<std::uint64_t>(GetCurrentProcessId()); }

FileLock::~FileLock() {
    if (handle_ != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(handle_));  // releases the lock
    }
}

FileLock::Outcome FileLock::take(const std::filesystem::path& path, std::uint64_t& holder, std::string& reason) {
    holder = 0;
    bool writable = true;
    // Not inheritable (no security attributes): no child process keeps the lock.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        writable = false;
    }
    if (file == INVALID_HANDLE_VALUE) {
        reason = failure("open", path, GetLastError());
        return Outcome::failed;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    OVERLAPPED locked = at(kLockedOffsetHigh);
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &locked)) {
        const DWORD error = GetLastError();
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
            holder = read_holder(file);
            return Outcome::held_elsewhere;
        }
        reason = failure("lock", path, error);
        return Outcome::failed;
    }
    held_ = true;
    if (writable) {
        const std::string text = std::to_string(current_process_id()) + "\r\n";
        DWORD n = 0;
        OVERLAPPED start = at(0);
        if (WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &n, &start)) {
            LARGE_INTEGER end{};
            end.QuadPart = static_cast<LONGLONG>(text.size());
            SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
            SetEndOfFile(file);
        }
    }
    return Outcome::taken;
}

}  // namespace platform
