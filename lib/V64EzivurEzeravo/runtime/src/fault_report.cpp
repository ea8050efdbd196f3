#include "recomp/fault_report.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "n64os/callbacks.hpp"
#include "platform/memory_faults.hpp"
#include "platform/quick_exit.hpp"
#include "platform/thread.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recomp/save_storage.hpp"
#include "recomp/sections.hpp"

namespace recomp {

struct FaultReport::Reporter {
    platform::FaultSignal wake;     // a report is ready, or the owner stops the reporter
    platform::FaultSignal drained;  // the saves are written: the faulting thread waits for the end
};

namespace {

constexpr std::int64_t kDrainLimitMs = 10000;

// Set by the owner before the handler is installed, cleared when it goes; read by the handler.
std::atomic<std::uint8_t*> g_rdram{nullptr};
std::atomic<FaultReport::Reporter*> g_reporter{nullptr};

// The first fault's report: g_reporting is taken by the first faulting thread, which then writes
// the text and g_drain before it sets g_ready (release) and wakes the reporter (acquire).
std::atomic<bool> g_reporting{false};
std::atomic<bool> g_ready{false};
char g_text[640];
bool g_drain = false;

constinit thread_local bool t_reporter = false;

// Text built in a fixed buffer (the handler may not allocate); what does not fit is cut.
class Text {
public:
    Text(char* out, std::size_t capacity) : out_(out), capacity_(capacity) { out_[0] = '\0'; }
    Text& operator<<(const char* s) {
        while (*s != '\0' && size_ + 1 < capacity_) out_[size_++] = *s++;
        out_[size_] = '\0';
        return *this;
    }
    Text& hex(std::uint64_t value, int digits) {
        char digit[2] = {};
        *this << "0x";
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
            digit[0] = "0123456789ABCDEF"[(value >> shift) & 0xF];
            *this << digit;
        }
        return *this;
    }
    std::size_t size() const { return size_; }

private:
    char* out_;
    std::size_t capacity_;
    std::size_t size_ = 0;
};

const char* access_text(platform::FaultAccess access) {
    switch (access) {
        case platform::FaultAccess::read: return "a read";
        case platform::FaultAccess::write: return "a write";
        case platform::FaultAccess::execute: return "a jump";
        default: return "an access";
    }
}

enum class Ending { drained, writer_faulted, no_reporter };

void compose(const platform::MemoryFault& fault, std::uint8_t* rdram, bool in_rdram, Ending ending) {
    Text text(g_text, sizeof g_text);
    text << "Crash: " << access_text(fault.access);
    const auto at = reinterpret_cast<std::uintptr_t>(fault.address);
    if (in_rdram) {
        const auto offset = static_cast<std::uint32_t>(at - reinterpret_cast<std::uintptr_t>(rdram));
        text << " of the game address ";
        text.hex(static_cast<std::uint32_t>(offset + kKseg0Base), 8) << ", outside the console's memory";
    } else {
        text << " of the host address ";
        text.hex(at, 2 * static_cast<int>(sizeof at)) << ", outside the program's memory";
    }
    if (RecompiledFunction* running = running_game_function()) {
        if (const std::uint32_t vram = section_function_vram(running)) {
            text << ", in the game function func_";
            char name[16];
            Text(name, sizeof name).hex(vram, 8);
            text << name + 2;
        } else {
            text << ", in the game code at the host address ";
            text.hex(reinterpret_cast<std::uintptr_t>(running), 2 * static_cast<int>(sizeof(std::uintptr_t)));
        }
    }
    char thread[32];
    platform::current_thread_name(thread, sizeof thread);
    if (thread[0] != '\0') {
        text << ", on the thread \"" << thread << "\"";
    }
    switch (ending) {
        case Ending::drained: text << ". The saves are written, then the program ends."; break;
        case Ending::writer_faulted: text << ". The fault stopped the save writer: what it had not written is lost."; break;
        case Ending::no_reporter: text << ". The program ends."; break;
    }
}

void say(const char* line) { platform::write_to_standard_error(line, std::strlen(line)); }

// Signal context on the faulting thread (README.md of this folder).
void on_fault(const platform::MemoryFault& fault) {
    std::uint8_t* const rdram = g_rdram.load(std::memory_order_acquire);
    const auto at = reinterpret_cast<std::uintptr_t>(fault.address);
    const bool in_rdram = rdram != nullptr && at - reinterpret_cast<std::uintptr_t>(rdram) < kRdramReservation;
    if (fault.first_chance && !in_rdram) {
        return;  // the thread's own handlers may take it (Windows); the last chance comes back here
    }
    if (g_reporting.exchange(true, std::memory_order_acq_rel)) {
        if (t_reporter) {
            say("Crash: a second fault, in the crash report itself.\n");
            platform::end_process_now(EXIT_FAILURE);
        }
        platform::wait_for_process_end();
    }
    FaultReport::Reporter* const reporter = t_reporter ? nullptr : g_reporter.load(std::memory_order_acquire);
    const bool writer = on_save_writer_thread();
    compose(fault, rdram, in_rdram, reporter == nullptr ? Ending::no_reporter : writer ? Ending::writer_faulted : Ending::drained);
    say(g_text);
    say("\n");
    if (reporter == nullptr) {
        platform::end_process_now(EXIT_FAILURE);
    }
    g_drain = !writer;
    g_ready.store(true, std::memory_order_release);
    reporter->wake.signal();
    if (!reporter->drained.wait(kDrainLimitMs)) {
        say("The saves were not written within 10 seconds; the program ends without them.\n");
        platform::end_process_now(EXIT_FAILURE);
    }
    platform::wait_for_process_end();
}

// The Fault Reporter: waits for a report (or its owner's stop); drains the save writer, shows the
// box and ends the process.
void reporter_main(FaultReport::Reporter* reporter) {
    platform::set_current_thread_name("Fault Reporter");
    t_reporter = true;
    reporter->wake.wait();
    if (!g_ready.load(std::memory_order_acquire)) {
        return;
    }
    if (g_drain) {
        drain_save_writer();
    }
    reporter->drained.signal();
    if (const auto present = n64os::error_callbacks().present_fatal_error) {
        present(g_text);
    }
    platform::quick_exit(EXIT_FAILURE);
}

}  // namespace

bool crash_reported() { return g_reporting.load(std::memory_order_acquire); }

FaultReport::FaultReport(std::uint8_t* rdram) : reporter_(new Reporter) {
    if (!reporter_->wake.valid() || !reporter_->drained.valid()) {
        std::fprintf(stderr, "The crash report could not be prepared: memory faults end the program without it.\n");
        return;
    }
    g_rdram.store(rdram, std::memory_order_release);
    thread_ = std::thread(reporter_main, reporter_);
    g_reporter.store(reporter_, std::memory_order_release);
    active_ = platform::install_memory_fault_handler(on_fault);
    if (!active_) {
        std::fprintf(stderr, "The crash report could not be installed: memory faults end the program without it.\n");
    }
}

FaultReport::~FaultReport() {
    g_reporter.store(nullptr, std::memory_order_release);
    g_rdram.store(nullptr, std::memory_order_release);
    if (thread_.joinable()) {
        reporter_->wake.signal();
        thread_.join();
    }
}

}  // namespace recomp
