#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/register_context.hpp"

// Shared helpers of the thread, message and timer tests.
namespace ostest {

// The RDRAM of every test in this executable. It lives for the whole process, because the Timer
// Thread keeps the RDRAM it was started with and game threads of a failed test may still hold it.
std::uint8_t* shared_rdram();

// Runs body on its own host thread and waits for it; a body that has not finished within the limit
// (a deadlock) fails the test and ends the process instead of hanging it.
void run_with_timeout(const std::function<void()>& body, std::chrono::seconds limit = std::chrono::seconds(10));

// Game threads of a test: real host threads whose entry runs a C++ body. Each slot i has its own
// OSThread record and stack; the bodies record what they do in an ordered, guarded log.
class Scenario {
public:
    static constexpr int kSlots = 8;
    static constexpr std::uint32_t kEntry = 0x80400000u;  // the one entry function of every test thread

    Scenario();
    ~Scenario();

    std::uint8_t* rdram() const { return rdram_; }
    static std::uint32_t thread(int slot) { return 0x80200000u + 0x200u * static_cast<std::uint32_t>(slot); }

    // Creates the game thread of a slot (on the Game Start Thread or inside a running body).
    void create(int slot, std::int32_t priority, std::function<void()> body);

    // Gives a slot its body without creating the thread (for threads created through the SDK calls).
    void set_body(int slot, std::function<void()> body);

    // On a fresh host thread that acts as the Game Start Thread: runs setup (which creates the first
    // threads), starts the thread of first_slot directly and waits until every game thread is gone.
    void run(int first_slot, const std::function<void()>& setup);

    // Inside a body: ends every game thread of the scenario (the last act of a test's game code).
    [[noreturn]] void finish();

    void log(const std::string& event);
    std::vector<std::string> events();

private:
    static void entry(std::uint8_t* rdram, RegisterContext* ctx);

    std::uint8_t* rdram_;
    std::array<std::function<void()>, kSlots> bodies_;
    std::mutex log_mutex_;
    std::vector<std::string> log_;
};

// An OSMesgQueue at queue with capacity slots of message array at array.
void make_queue(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t array, std::int32_t capacity);

}  // namespace ostest
