#include <windows.h>

#include <string>

#include "platform/text_conversion.hpp"
#include "platform/thread.hpp"

namespace platform {

// Thread descriptions have no practical limit on Windows; the program's names are cut to the
// same length as on Linux so that logs and tools show the same names on both.
std::size_t max_thread_name_length() { return 15; }

// SetThreadDescription (Windows 10 1607 and later) is looked up in kernel32, which the headers of
// the cross toolchain do not declare; without it threads stay unnamed.
void set_current_thread_name(std::string_view name) {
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
