#pragma once

#include <cstdint>
#include <mutex>

// The SDK's event bindings (osSetEventMesg) for the SP, SI, AI and DP events, and the host-side
// sends of their messages. All bindings start unbound (queue 0); an unbound event sends nothing.
//
// Lock order: the events mutex comes before the VI snapshot mutex (the two are taken together
// with std::scoped_lock where both are needed) and is never taken while dma_lock is held.
namespace n64os {

struct EventBinding {
    std::uint32_t mq = 0;   // N64 address of the OSMesgQueue, 0 unbound
    std::uint32_t msg = 0;
};

// Guards the event bindings, the VI state setters and the SP, DP, VI and AI sends.
std::mutex& events_mutex();

// osSetEventMesg: event 4 binds SP, 5 SI, 6 AI, 9 DP; other event numbers are ignored. Takes the
// events mutex. Game threads.
void bind_event_message(std::uint32_t event, std::uint32_t mq, std::uint32_t msg);

// The binding of one event (kEventSp ...; others read unbound). Caller holds the events mutex.
EventBinding event_binding_locked(std::uint32_t event);
// Unbinds all four events. Caller holds the events mutex (the soft-reset path).
void clear_event_bindings_locked();

// Posts the bound message of the event as a host message of its source (SP 1, SI 2, AI 3, DP 6).
// The _locked forms need the events mutex held; the others take it. Any host thread.
void post_sp_event();
void post_si_event();
void post_sp_event_locked();
void post_ai_event_locked();
void post_dp_event_locked();

}  // namespace n64os
