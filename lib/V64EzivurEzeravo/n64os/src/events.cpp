/*
 * Keeps one queue-and-message binding for each of four events and posts the bound message to the
 * host message queue when an event fires. Binding and posting share one mutex. Functions ending in
 * _locked expect the caller to hold events_mutex already; the others take it themselves.
 */
#include "n64os/events.hpp"

#include "n64os/messages.hpp"
#include "n64os/sdk_records.hpp"

namespace n64os {
namespace {

struct Bindings {
    EventBinding sp, si, ai, dp;
};

Bindings& bindings() {
    static Bindings b;
    return b;
}

EventBinding* binding_slot(std::uint32_t event) {
    switch (event) {
        case kEventSp: return &bindings().sp;
        case kEventSi: return &bindings().si;
        case kEventAi: return &bindings().ai;
        case kEventDp: return &bindings().dp;
        default: return nullptr;
    }
}

// A binding whose mq is 0 posts nothing. The message is not jammed, so it goes behind those
// already in the queue.
void post_bound(const EventBinding& binding, ExternalEventSource source) {
    if (binding.mq != 0) {
        post_host_message(binding.mq, binding.msg, false, source);
    }
}

}  // namespace

std::mutex& events_mutex() {
    static std::mutex m;
    return m;
}

void bind_event_message(std::uint32_t event, std::uint32_t mq, std::uint32_t msg) {
    std::lock_guard lock(events_mutex());
    if (EventBinding* slot = binding_slot(event)) {
        *slot = {mq, msg};
    }
}

// An event with no slot gives a value-initialized binding.
EventBinding event_binding_locked(std::uint32_t event) {
    const EventBinding* slot = binding_slot(event);
    return slot != nullptr ? *slot : EventBinding{};
}

void clear_event_bindings_locked() { bindings() = Bindings{}; }

// std::mutex is not recursive: a caller already holding events_mutex must use
// post_sp_event_locked.
void post_sp_event() {
    std::lock_guard lock(events_mutex());
    post_sp_event_locked();
}

void post_si_event() {
    std::lock_guard lock(events_mutex());
    post_bound(bindings().si, ExternalEventSource::si);
}

void post_sp_event_locked() { post_bound(bindings().sp, ExternalEventSource::sp); }
void post_ai_event_locked() { post_bound(bindings().ai, ExternalEventSource::ai); }
void post_dp_event_locked() { post_bound(bindings().dp, ExternalEventSource::dp); }

}  // namespace n64os
