#include "n64os/messages.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include <blockingconcurrentqueue.h>

#include "n64os/host_clock.hpp"
#include "n64os/sdk_records.hpp"
#include "n64os/threads.hpp"

namespace n64os {
namespace {

// Messages from host threads on their way to RDRAM queues. Many producers (any host thread); the
// consumer is the executing game thread, or the Game Start Thread during a soft reset. Allocated
// once and never destroyed: the idle thread may still wait in it while the process ends.
moodycamel::BlockingConcurrentQueue<QueuedMessage>& external_message_queue() {
    static auto* q = new moodycamel::BlockingConcurrentQueue<QueuedMessage>(192);
    return *q;
}

// Bit n: keep a message of ExternalEventSource n that meets a full queue. Written by the start
// routine, read by every host-side sender.
std::atomic<std::uint8_t> requeue_mask{0};

// The queue address of the idle thread's wake-up: no game queue lives at 0.
constexpr std::uint32_t kWakeOnly = 0;

// The messages posted and not yet delivered (or dropped): counted as they are queued and once
// their delivery is over, so that a message the idle thread has taken off the queue but not yet
// delivered still counts. Wake-ups are not counted.
std::atomic<std::uint64_t> g_pending_host_messages{0};

void enqueue_host_message(const QueuedMessage& m) {
    g_pending_host_messages.fetch_add(1);
    external_message_queue().enqueue(m);
}

// The last message stored into each queue, for the stopped-game report: written by the executing
// game thread on every delivery, read by any thread, under the mutex. Queues are few (a few dozen
// in a game), so a vector searched from the front is enough.
struct DeliveryRecord {
    std::mutex mutex;
    std::vector<std::pair<std::uint32_t, QueueDelivery>> queues;
};

DeliveryRecord& deliveries() {
    static auto* r = new DeliveryRecord;  // never destroyed: game threads may deliver while the process ends
    return *r;
}

void note_delivery(std::uint32_t mq, std::uint32_t mesg) {
    const std::chrono::nanoseconds now = host_clock().elapsed();
    DeliveryRecord& r = deliveries();
    std::lock_guard lock(r.mutex);
    auto found = std::find_if(r.queues.begin(), r.queues.end(), [mq](const auto& q) { return q.first == mq; });
    if (found == r.queues.end()) {
        found = r.queues.insert(r.queues.end(), {mq, QueueDelivery{}});
    }
    found->second.message = mesg;
    found->second.at = now;
    found->second.count++;
}

// The last post of each source, for the same report: any poster writes, any thread reads.
constexpr std::size_t kSources = 7;
struct PostRecord {
    std::mutex mutex;
    std::array<std::optional<HostPost>, kSources> posts;
};

PostRecord& posts() {
    static auto* r = new PostRecord;  // never destroyed, as above
    return *r;
}

void note_post(ExternalEventSource source, std::uint32_t mq, std::uint32_t mesg) {
    const auto index = static_cast<std::size_t>(source);
    if (index >= kSources) {
        return;
    }
    const HostPost post{mq, mesg, host_clock().elapsed()};
    PostRecord& r = posts();
    std::lock_guard lock(r.mutex);
    r.posts[index] = post;
}

bool requeue_flag(ExternalEventSource source) {
    return ((requeue_mask.load(std::memory_order_relaxed) >> static_cast<unsigned>(source)) & 1u) != 0;
}

}  // namespace

// The executing game thread (or the Game Start Thread, which never blocks here).
bool deliver_message(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t mesg, bool jam, bool block) {
    OSMesgQueue q(rdram, mq);
    while (q.valid_count() >= q.msg_count()) {
        if (!block) {
            return false;
        }
        note_message_wait(MessageWait::send, mq);
        rdram_thread_list_insert(rdram, q.fullqueue_list(), running_thread_address());
        yield_to_next(rdram);
        note_message_wait(MessageWait::none, 0);
    }

    std::int32_t count = q.msg_count();
    if (jam) {
        // The jammed message becomes the oldest.
        q.set_first((q.first() + count - 1) % count);
        q.set_message_at(q.first(), mesg);
    } else {
        q.set_message_at((q.first() + q.valid_count()) % count, mesg);
    }
    q.set_valid_count(q.valid_count() + 1);
    note_delivery(mq, mesg);

    if (!rdram_thread_list_is_empty(rdram, q.mtqueue_list())) {
        make_thread_runnable(rdram, rdram_thread_list_take_head(rdram, q.mtqueue_list()));
    }
    return true;
}

// The executing game thread.
std::int32_t recv_message(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t msg_out, std::int32_t flag) {
    flush_host_messages(rdram);
    OSMesgQueue q(rdram, mq);

    if (q.valid_count() == 0) {
        if (flag != kMessageBlock) {
            yield_if_outranked(rdram);
            return -1;
        }
        note_message_wait(MessageWait::receive, mq);
        while (q.valid_count() == 0) {
            rdram_thread_list_insert(rdram, q.mtqueue_list(), running_thread_address());
            yield_to_next(rdram);
        }
        note_message_wait(MessageWait::none, 0);
    }

    if (msg_out != 0) {
        recomp::store_u32(rdram, msg_out, q.message_at(q.first()));
    }
    q.set_valid_count(q.valid_count() - 1);
    q.set_first((q.first() + 1) % q.msg_count());

    if (!rdram_thread_list_is_empty(rdram, q.fullqueue_list())) {
        make_thread_runnable(rdram, rdram_thread_list_take_head(rdram, q.fullqueue_list()));
    }
    yield_if_outranked(rdram);
    return 0;
}

// Any thread: runtime threads deliver themselves, every other host thread posts.
std::int32_t send_message(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t mesg, std::int32_t flag) {
    if (!on_runtime_thread()) {
        enqueue_host_message({mq, mesg, false, false});
        return 0;
    }
    flush_host_messages(rdram);
    bool delivered = deliver_message(rdram, mq, mesg, false, flag == kMessageBlock);
    yield_if_outranked(rdram);
    return delivered ? 0 : -1;
}

// Any host thread; takes only the post record's mutex, briefly.
void post_host_message(std::uint32_t mq, std::uint32_t mesg, bool jam, ExternalEventSource source) {
    note_post(source, mq, mesg);
    enqueue_host_message({mq, mesg, jam, requeue_flag(source)});
}

// The executing game thread.
void flush_host_messages(std::uint8_t* rdram) {
    auto& queue = external_message_queue();
    std::vector<QueuedMessage> held_back;
    QueuedMessage m;
    while (queue.try_dequeue(m)) {
        if (m.mq == kWakeOnly) {
            continue;
        }
        if (!deliver_message(rdram, m.mq, m.mesg, m.jam, false) && m.requeue_when_full) {
            held_back.push_back(m);
        } else {
            g_pending_host_messages.fetch_sub(1);
        }
    }
    for (const QueuedMessage& kept : held_back) {
        queue.enqueue(kept);  // still counted
    }
}

std::atomic<std::uint64_t> g_host_message_waits{0};

// The idle thread, while it is the executing game thread. The wake-up (queue 0) delivers nothing.
void block_for_host_message(std::uint8_t* rdram) {
    auto& queue = external_message_queue();
    QueuedMessage m;
    if (!queue.try_dequeue(m)) {
        g_host_message_waits.fetch_add(1);
        queue.wait_dequeue(m);
        g_host_message_waits.fetch_add(1);
    }
    if (m.mq == kWakeOnly) {
        return;
    }
    if (!deliver_message(rdram, m.mq, m.mesg, m.jam, false) && m.requeue_when_full) {
        queue.enqueue(m);  // still counted
    } else {
        g_pending_host_messages.fetch_sub(1);
    }
}

// The pending count is read before the wait count: a message posted after the first read, and
// taken off the queue before the second, is either still pending at the next reading or has
// stepped the wait count by then.
std::uint64_t host_message_waits() {
    const bool pending = g_pending_host_messages.load() != 0;
    const std::uint64_t waits = g_host_message_waits.load();
    return pending ? waits & ~std::uint64_t{1} : waits;
}

// Any thread: an entry for no queue, so that the idle thread's wait returns.
void wake_host_message_wait() { external_message_queue().enqueue({kWakeOnly, 0, false, false}); }

std::optional<QueueDelivery> last_delivery(std::uint32_t mq) {
    DeliveryRecord& r = deliveries();
    std::lock_guard lock(r.mutex);
    for (const auto& [queue, delivery] : r.queues) {
        if (queue == mq) {
            return delivery;
        }
    }
    return std::nullopt;
}

std::optional<HostPost> last_host_post(ExternalEventSource source) {
    const auto index = static_cast<std::size_t>(source);
    if (index >= kSources) {
        return std::nullopt;
    }
    PostRecord& r = posts();
    std::lock_guard lock(r.mutex);
    return r.posts[index];
}

std::uint64_t pending_host_messages() { return g_pending_host_messages.load(); }

// The Game Start Thread during a soft reset, once no game thread exists.
void discard_host_messages() {
    auto& queue = external_message_queue();
    QueuedMessage m;
    while (queue.try_dequeue(m)) {
        if (m.mq != kWakeOnly) {
            g_pending_host_messages.fetch_sub(1);
        }
    }
}


// The start routine, before the host threads that post start.
void store_requeue_mask(const MessageRequeueFlags& flags) {
    const bool bits[] = {flags.timer, flags.sp, flags.si, flags.ai, flags.vi, flags.pi, flags.dp};
    std::uint8_t mask = 0;
    for (unsigned i = 0; i < 7; i++) {
        mask |= static_cast<std::uint8_t>(bits[i] ? 1u << i : 0u);
    }
    requeue_mask.store(mask, std::memory_order_relaxed);
}

}  // namespace n64os
