#include <windows.h>

#include <atomic>

#include "platform/memory_faults.hpp"

namespace platform {
namespace {

std::atomic<MemoryFaultHandler> g_handler{nullptr};
std::atomic<bool> g_installed{false};

bool is_memory_fault(const EXCEPTION_RECORD* record) {
    return record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION || record->ExceptionCode == EXCEPTION_IN_PAGE_ERROR;
}

// The first two parameters of both exceptions: the kind of access (0 read, 1 write, 8 execute)
// and the address.
MemoryFault fault_of(const EXCEPTION_RECORD* record, bool first_chance) {
    MemoryFault fault;
    fault.first_chance = first_chance;
    if (record->NumberParameters >= 2) {
        const ULONG_PTR kind = record->ExceptionInformation[0];
        fault.access = kind == 0 ? FaultAccess::read : kind == 1 ? FaultAccess::write : kind == 8 ? FaultAccess::execute
                                                                                                : FaultAccess::unknown;
        fault.address = reinterpret_cast<const void*>(record->ExceptionInformation[1]);
    }
    return fault;
}

LONG report(EXCEPTION_POINTERS* pointers, bool first_chance) {
    if (pointers != nullptr && pointers->ExceptionRecord != nullptr && is_memory_fault(pointers->ExceptionRecord)) {
        if (MemoryFaultHandler handler = g_handler.load(std::memory_order_acquire)) {
            handler(fault_of(pointers->ExceptionRecord, first_chance));
        }
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI first_chance(EXCEPTION_POINTERS* pointers) { return report(pointers, true); }
LONG WINAPI last_chance(EXCEPTION_POINTERS* pointers) { return report(pointers, false); }

}  // namespace

bool install_memory_fault_handler(MemoryFaultHandler handler) {
    g_handler.store(handler, std::memory_order_release);
    if (g_installed.exchange(true)) {
        return true;
    }
    SetUnhandledExceptionFilter(last_chance);
    return AddVectoredExceptionHandler(1, first_chance) != nullptr;
}

void write_to_standard_error(const char* text, std::size_t size) {
    const HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
        return;
    }
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = size > 0x10000 ? 0x10000 : static_cast<DWORD>(size);
        if (!WriteFile(out, text, chunk, &written, nullptr) || written == 0) {
            return;
        }
        text += written;
        size -= written;
    }
}

void wait_for_process_end() {
    for (;;) {
        Sleep(INFINITE);
    }
}

void end_process_now(int status) {
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    for (;;) {
        Sleep(INFINITE);  // TerminateProcess does not return for the calling process
    }
}

FaultSignal::FaultSignal() : handles_{0, 0} {
    handles_[0] = reinterpret_cast<std::intptr_t>(CreateEventA(nullptr, TRUE, FALSE, nullptr));
}

FaultSignal::~FaultSignal() {
    if (valid()) {
        CloseHandle(reinterpret_cast<HANDLE>(handles_[0]));
    }
}

bool FaultSignal::valid() const { return handles_[0] != 0; }

void FaultSignal::signal() {
    if (valid()) {
        SetEvent(reinterpret_cast<HANDLE>(handles_[0]));
    }
}

bool FaultSignal::wait(std::int64_t limit_ms) {
    if (!valid()) {
        return false;
    }
    const DWORD limit = limit_ms < 0 ? INFINITE : limit_ms >= 0xFFFFFFFEll ? 0xFFFFFFFEu : static_cast<DWORD>(limit_ms);
    return WaitForSingleObject(reinterpret_cast<HANDLE>(handles_[0]), limit) == WAIT_OBJECT_0;
}

}  // namespace platform
