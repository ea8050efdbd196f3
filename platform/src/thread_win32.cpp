#include <windows.h>

#include <string>

#include "platform/text_conversion.hpp"
#include "platform/thread.hpp"

namespace platform {

namespace {
// The calling thread's name as set_current_thread_name gave it, for current_thread_name: reading
// the thread's description back allocates.
thread_local char t_name[16] = {};
}  // namespace

// Thread descriptions have no practical limit on Windows; the program's names are cut to the
// same length as on Linux so that logs and tools show the same names on both.
std::size_t max_thread_name_length() { return 15; }

void current_thread_name(char* out, std::size_t size) {
    if (size == 0) {
        return;
    }
    std::size_t i = 0;
    for (; i + 1 < size && i < sizeof t_name && t_name[i] != '\0'; i++) {
        out[i] = t_name[i];
    }
    out[i] = '\0';
}

// SetThreadDescription (Windows 10 1607 and later) is looked up in kernel32, which the headers of
// the cross toolchain do not declare; without it threads stay unnamed.
void set_current_thread_name(std::string_view name) {
    const std::string_view cut = name.substr(0, max_thread_name_length());
    std::size_t i = 0;
    for (; i < cut.size(); i++) t_name[i] = cut[i];
    t_name[i] = '\0';
    using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto setDescription = reinterpret_cast<SetThreadDescriptionFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetThreadDescription")));
    if (setDescription == nullptr) return;
    const std::u16string wide = utf8_to_utf16(name.substr(0, max_thread_name_length()));
    setDescription(GetCurrentThread(), reinterpret_cast<const wchar_t*>(wide.c_str()));
}

bool set_current_thread_priority(ThreadPriority priority) {
    const int value = priority == ThreadPriority::low    ? THREAD_PRIORITY_BELOW_NORMAL
                      : priority == ThreadPriority::high ? THREAD_PRIORITY_ABOVE_NORMAL
                                                         : THREAD_PRIORITY_NORMAL;
    return SetThreadPriority(GetCurrentThread(), value) != 0;
}

}  // namespace platform
