// Debug dumps of an audio player's event queue. The game's debug print discards what it formats,
// so these have no visible effect; the music state machine's debug keys call one of them on the
// game-loop thread.
#include "audio/list_walk.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

using game::EventListItem;
using game::EventQueue;

namespace {
namespace event_queue_dumps {

constexpr std::int16_t kTempoEvent = 5, kType12Event = 12;
constexpr std::uint8_t kNoteOff = 0x80, kNoteOn = 0x90, kKindMask = 0xF0;

}  // namespace event_queue_dumps
}  // namespace

// Queue dump: a0 event queue; prints each pending event with its running time.
void func_800067E0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace event_queue_dumps;
    const auto [queue_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x78);
    const std::uint32_t name = frame.at(0x20);
    recomp::call(rdram, ctx, func_8008C494, game::kQueueDumpHeader.address);
    std::int32_t time = 0;
    game::audio::ListWalk events("A player's event queue", EventListItem::kSize);
    for (std::uint32_t at = events.step(EventQueue(rdram, queue_addr).events()); at != 0;) {
        const EventListItem item(rdram, at);
        time += item.delta();
        recomp::call(rdram, ctx, func_8008C494, game::kQueueDumpTime.address, item.delta(), time);
        switch (item.type()) {
        case EventListItem::kMidi:
            recomp::call(rdram, ctx, func_80006A1C, std::uint32_t{item.midi_status()} & kKindMask, name);
            recomp::call(rdram, ctx, func_8008C494, game::kQueueDumpMidiEvent.address, name);
            break;
        case kTempoEvent:
            recomp::call(rdram, ctx, func_8008C494, game::kQueueDumpWordEvent.address, item.word());
            break;
        case kType12Event:
            recomp::call(rdram, ctx, func_8008C494, game::kQueueDumpType12Event.address);
            break;
        default:
            recomp::call(rdram, ctx, func_8008C494, game::kQueueDumpOtherEvent.address, std::int32_t{item.type()});
            break;
        }
        at = events.step(item.next());
    }
    recomp::call(rdram, ctx, func_8008C494, game::kQueueDumpFooter.address);
}

// Queue counts: a0 event queue; prints each pending event, then the free, queued and total counts.
void func_80006710(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [queue_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const EventQueue queue(rdram, queue_addr);
    std::int32_t free_count = 0;
    game::audio::ListWalk free_items("An event queue's free list", EventListItem::kSize);
    for (std::uint32_t at = free_items.step(queue.free_list()); at != 0;
         at = free_items.step(EventListItem(rdram, at).next())) {
        free_count++;
    }
    recomp::call(rdram, ctx, func_8008C494, game::kQueueCountsHeader.address);
    std::int32_t queued = 0;
    game::audio::ListWalk events("A player's event queue", EventListItem::kSize);
    for (std::uint32_t at = events.step(queue.events()); at != 0;) {
        const EventListItem item(rdram, at);
        recomp::call(rdram, ctx, func_8008C494, game::kQueueCountsLine.address, item.delta(), std::int32_t{item.type()});
        queued++;
        at = events.step(item.next());
    }
    recomp::call(rdram, ctx, func_8008C494, game::kQueueCountsBreak.address);
    recomp::call(rdram, ctx, func_8008C494, game::kQueueCountsFree.address, free_count);
    recomp::call(rdram, ctx, func_8008C494, game::kQueueCountsQueued.address, queued);
    recomp::call(rdram, ctx, func_8008C494, game::kQueueCountsTotal.address, free_count + queued);
}

// MIDI event name: a0 status byte, a1 text buffer; v0 the buffer.
void func_80006A1C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace event_queue_dumps;
    const auto [status, buffer] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    if (status == kNoteOff) {
        recomp::call(rdram, ctx, func_8008B274, buffer, game::kMidiNameNoteOff.address);
    } else if (status == kNoteOn) {
        recomp::call(rdram, ctx, func_8008B274, buffer, game::kMidiNameNoteOn.address);
    } else {
        recomp::call(rdram, ctx, func_8008B274, buffer, game::kMidiNameOther.address, status);
    }
    recomp::set_result(ctx, buffer);
}
