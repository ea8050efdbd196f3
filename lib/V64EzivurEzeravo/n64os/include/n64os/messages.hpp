#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// The game's message queues (OSMesgQueue records in RDRAM) and the one concurrent queue through
// which host threads send to them. Host threads never touch an RDRAM queue: they post, and the
// executing game thread delivers.
namespace n64os {

enum class ExternalEventSource : std::uint8_t { timer = 0, sp = 1, si = 2, ai = 3, vi = 4, pi = 5, dp = 6 };

struct QueuedMessage {
    std::uint32_t mq;
    std::uint32_t mesg;
    bool jam;
    bool requeue_when_full;
};

// Per source, in the order of ExternalEventSource: keep a message that meets a full queue for
// the next drain instead of dropping it.
struct MessageRequeueFlags {
    bool timer, sp, si, ai, vi, pi, dp;
};

// Game thread: one message into the RDRAM queue mq; false when full and not blocking.
bool deliver_message(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t mesg, bool jam, bool block);
// osRecvMesg and osSendMesg semantics; 0 or -1.
std::int32_t recv_message(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t msg_out, std::int32_t flag);
std::int32_t send_message(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t mesg, std::int32_t flag);

// Any host thread: posts {mq, mesg, jam, the source's requeue flag}, noted as the source's last post.
void post_host_message(std::uint32_t mq, std::uint32_t mesg, bool jam, ExternalEventSource source);
// Game thread: delivers everything waiting, without blocking.
void flush_host_messages(std::uint8_t* rdram);
// Idle loop: waits for one host message and delivers it.
void block_for_host_message(std::uint8_t* rdram);
// Any thread: a count that block_for_host_message steps as its wait for a host message begins and
// as it ends, read odd while the idle thread waits and no host message is queued or being
// delivered: no game thread can run until one comes. Two equal odd readings mean the game waited
// all the time between them.
std::uint64_t host_message_waits();
// Any thread: makes a waiting block_for_host_message return without delivering anything.
void wake_host_message_wait();
// Game Start Thread during a soft reset, with no game thread left: drops everything waiting.
void discard_host_messages();
// Start routine, once before any thread starts.
void store_requeue_mask(const MessageRequeueFlags& flags);

// ---- the stopped-game report ---------------------------------------------------------------------
// The last message stored into a queue, and when (host_clock() time).
struct QueueDelivery {
    std::uint32_t message = 0;
    std::chrono::nanoseconds at{};
    std::uint64_t count = 0;  // messages stored into the queue since the start
};
// What the queue at mq last received; nothing when no message was ever stored into it. Any thread.
std::optional<QueueDelivery> last_delivery(std::uint32_t mq);
// The last host message a source posted: to which queue, and when.
struct HostPost {
    std::uint32_t mq = 0;
    std::uint32_t message = 0;
    std::chrono::nanoseconds at{};
};
std::optional<HostPost> last_host_post(ExternalEventSource source);
// Host messages posted and not yet delivered or dropped. Any thread.
std::uint64_t pending_host_messages();

}  // namespace n64os
