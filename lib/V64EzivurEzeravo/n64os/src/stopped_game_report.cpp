/*
 * Builds a text report of what each registered game thread waits for, how many host messages are
 * pending and where each source last posted. The facts come from the thread registry and the
 * message records, each read under its own lock, so a running game can change between reads. The
 * caller's now must be on the host clock's elapsed scale, as the recorded times are.
 */
#include "n64os/stopped_game_report.hpp"

#include <cstdio>

#include "n64os/messages.hpp"
#include "n64os/threads.hpp"

namespace n64os {
namespace {

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}


// Age with one decimal: then = 1000 ms and now = 3340 ms give "2.3 s".
std::string seconds(std::chrono::nanoseconds then, std::chrono::nanoseconds now) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(now - then).count());
    return text;
}

std::string delivery_text(std::uint32_t queue, std::chrono::nanoseconds now) {
    const std::optional<QueueDelivery> last = last_delivery(queue);
    if (!last) {
        return "which has never received a message";
    }
    return "which last received " + hex(last->message) + " " + seconds(last->at, now) + " ago (" +
           std::to_string(last->count) + " in all)";
}

// Indexed by ExternalEventSource value, so the order must follow that enum.
constexpr const char* kSourceNames[] = {"timer", "SP", "SI", "AI", "VI", "PI", "DP"};

}  // namespace

std::string describe_stopped_game(std::chrono::nanoseconds now) {
    std::string text;
    for (const GameThreadWait& t : game_thread_waits()) {
        text += "\n- " + t.name + " (priority " + std::to_string(t.priority) + ") ";
        // Tested first because the idle flag, once set, stays set and idling records no message
        // wait.
        if (t.idle) {
            text += "is the idle thread";
        } else if (t.wait == MessageWait::receive) {
            text += "has waited " + seconds(t.since, now) + " for a message on queue " + hex(t.queue) + ", " +
                    delivery_text(t.queue, now);
        } else if (t.wait == MessageWait::send) {
            text += "has waited " + seconds(t.since, now) + " to send to the full queue " + hex(t.queue) + ", " +
                    delivery_text(t.queue, now);
        } else {
            text += "is running or ready to run";
        }
    }
    text += "\nHost messages waiting for delivery: " + std::to_string(pending_host_messages()) + ".";
    for (std::size_t i = 0; i < std::size(kSourceNames); i++) {
        // A source that has not posted yet gets no line.
        if (const std::optional<HostPost> post = last_host_post(static_cast<ExternalEventSource>(i))) {
            text += "\nThe last " + std::string(kSourceNames[i]) + " message went to queue " + hex(post->mq) + " " +
                    seconds(post->at, now) + " ago.";
        }
    }
    return text;
}

}  // namespace n64os
