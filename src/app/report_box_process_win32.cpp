#include "app/report_box_process.hpp"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <system_error>

// Windows: the box runs in a job object whose only handle the program holds, with the limit that
// ends every process of the job when that handle closes, so the box ends with the program however
// the program ends; ending the box terminates the job. The box reads its text from an inherited
// pipe on its standard input.
namespace zentorik::app::report_box {
namespace {

// The job and the box's process while a box is up (null when none). end_now reads the job.
std::atomic<HANDLE> g_job{nullptr};
HANDLE g_process = nullptr;

std::string last_error_text() {
    return std::system_category().message(static_cast<int>(GetLastError()));
}

// The environment block of this process with kBoxVariable=1 added (and any old value dropped).
std::wstring box_environment() {
    std::wstring block;
    const std::wstring name = std::wstring(kBoxVariable, kBoxVariable + std::char_traits<char>::length(kBoxVariable));
    if (wchar_t* strings = GetEnvironmentStringsW(); strings != nullptr) {
        for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            const std::wstring text(entry);
            if (text.compare(0, name.size() + 1, name + L"=") != 0) {
                block += text;
                block += L'\0';
            }
        }
        FreeEnvironmentStringsW(strings);
    }
    block += name + L"=1";
    block += L'\0';
    block += L'\0';
    return block;
}

void close_box_handles() {
    if (g_process != nullptr) {
        CloseHandle(g_process);
        g_process = nullptr;
    }
    if (HANDLE job = g_job.exchange(nullptr); job != nullptr) {
        CloseHandle(job);  // ends whatever of the job still runs
    }
}

// A box's process and the job it runs in.
struct Box {
    HANDLE process = nullptr;
    HANDLE job = nullptr;
};

// Starts this program as a box in a job of its own with the text on its standard input; false
// with the reason.
bool spawn(const std::string& text, Box& box, std::string& reason) {
    wchar_t program[32768];
    const DWORD length = GetModuleFileNameW(nullptr, program, static_cast<DWORD>(std::size(program)));
    if (length == 0 || length >= std::size(program)) {
        reason = last_error_text();
        return false;
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) {
        reason = last_error_text();
        return false;
    }
    SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job == nullptr || !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
        reason = last_error_text();
        if (job != nullptr) CloseHandle(job);
        CloseHandle(read_end);
        CloseHandle(write_end);
        return false;
    }

    // Only the pipe is inherited: the box's standard input.
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = read_end;
    startup.StartupInfo.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.StartupInfo.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    SIZE_T attribute_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attribute_size);
    std::string attribute_storage(attribute_size, '\0');
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_storage.data());
    InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &attribute_size);
    UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &read_end, sizeof(read_end),
                              nullptr, nullptr);
    std::wstring command_line = L"zento64-report-box";
    std::wstring environment = box_environment();
    PROCESS_INFORMATION process{};
    const BOOL created = CreateProcessW(program, command_line.data(), nullptr, nullptr, TRUE,
                                        CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                                        environment.data(), nullptr, &startup.StartupInfo, &process);
    const std::string create_error = created ? std::string() : last_error_text();
    DeleteProcThreadAttributeList(startup.lpAttributeList);
    CloseHandle(read_end);
    if (!created) {
        CloseHandle(write_end);
        CloseHandle(job);
        reason = create_error;
        return false;
    }
    // In the job before it runs, so that nothing it starts escapes the job.
    if (!AssignProcessToJobObject(job, process.hProcess)) {
        reason = last_error_text();
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        CloseHandle(write_end);
        CloseHandle(job);
        return false;
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    box.process = process.hProcess;
    box.job = job;
    for (std::size_t written = 0; written < text.size();) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - written, 1u << 20));
        if (!WriteFile(write_end, text.data() + written, chunk, &n, nullptr) || n == 0) {
            break;
        }
        written += n;
    }
    CloseHandle(write_end);
    return true;
}

}  // namespace

bool start(const std::string& text, std::string& reason) {
    Box box;
    if (!spawn(text, box, reason)) {
        return false;
    }
    g_process = box.process;
    g_job.store(box.job);
    return true;
}

namespace {

// Waits until the box's process has ended (true), or until stop() says to end it (false, once the
// job has been ended). stop is asked at the start and each time wake wakes the wait.
bool wait_for_box(HANDLE process, HANDLE job, Wake wake, const std::function<bool()>& stop) {
    const auto end_job = [&] {
        TerminateJobObject(job, 0);
        WaitForSingleObject(process, INFINITE);
    };
    for (;;) {
        if (stop()) {
            end_job();
            return false;
        }
        const HANDLE watched[2] = {process, static_cast<HANDLE>(wake)};
        const DWORD woken = WaitForMultipleObjects(wake != nullptr ? 2 : 1, watched, FALSE, INFINITE);
        if (woken == WAIT_OBJECT_0) {
            return true;  // the box has ended
        }
        if (woken != WAIT_OBJECT_0 + 1) {
            end_job();  // nothing left to wait with: the box goes, as at a quit
            return true;
        }
    }
}

}  // namespace

bool show_and_wait(const std::string& text, std::string& reason, Wake wake, const std::function<bool()>& stop) {
    Box box;
    if (!spawn(text, box, reason)) {
        return false;
    }
    wait_for_box(box.process, box.job, wake, stop);
    CloseHandle(box.process);
    CloseHandle(box.job);
    return true;
}

bool running() {
    if (g_process == nullptr) {
        return false;
    }
    if (WaitForSingleObject(g_process, 0) == WAIT_OBJECT_0) {
        close_box_handles();
        return false;
    }
    return true;
}

void end() {
    if (HANDLE job = g_job.load(); job != nullptr) {
        TerminateJobObject(job, 0);
        if (g_process != nullptr) WaitForSingleObject(g_process, INFINITE);
    }
    close_box_handles();
}

bool wait_for_end(Wake wake, const std::function<bool()>& stop) {
    const HANDLE job = g_job.load();
    if (g_process == nullptr || job == nullptr) {
        if (stop()) {
            end();
            return false;
        }
        return true;
    }
    const bool closed = wait_for_box(g_process, job, wake, stop);
    close_box_handles();
    return closed;
}

void end_now() {
    if (HANDLE job = g_job.load(); job != nullptr) {
        TerminateJobObject(job, 0);
    }
}

bool enter(std::string& text) {
    char marker[4] = {};
    const DWORD length = GetEnvironmentVariableA(kBoxVariable, marker, sizeof(marker));
    if (length != 1 || marker[0] != '1') {
        return false;
    }
    SetEnvironmentVariableA(kBoxVariable, nullptr);
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[4096];
    DWORD n = 0;
    while (input != nullptr && input != INVALID_HANDLE_VALUE && ReadFile(input, buffer, sizeof(buffer), &n, nullptr) && n > 0) {
        text.append(buffer, n);
    }
    return true;
}

}  // namespace zentorik::app::report_box
