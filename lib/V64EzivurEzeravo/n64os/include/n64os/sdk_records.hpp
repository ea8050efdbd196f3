/*
 * Gives C++ code typed access to the records that the game keeps in RDRAM. A class derived from
 * recomp::RecordView pairs a record address with field offsets, and its accessors go to RDRAM on
 * each call, so the setters are const although they change game memory. OSTaskRecord works the
 * other way: it copies sixteen words once and no longer follows the game's record. Nothing here
 * takes a lock or checks an address, so callers must hold a valid record and order their accesses
 * themselves.
 */
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "recomp/rdram.hpp"
#include "recomp/record_view.hpp"

// The console SDK's operating-system records in RDRAM, in the SDK's layouts: only the fields the
// runtime reads or writes. Two kinds of field are the runtime's own and break the console layout:
// the host pointer in OSThread (raw host bytes) and the two 64-bit fields of OSTimer (one host
// 64-bit integer at the field's offset).
namespace n64os {

// Values of OSThread::queue.
inline constexpr std::uint32_t kNoThreadList = 0;
// A marker, not an address. A list-head word is aligned to four bytes, so its address can never
// equal 0xFFFFFFFF, but code that takes a list id has to test for this value before it reads the
// id as a head word.
inline constexpr std::uint32_t kRunnableQueue = 0xFFFFFFFFu;

// SDK constants the runtime interprets.
inline constexpr std::int32_t kMessageBlock = 1;  // any other flag value does not block
// These are the SDK's event numbers, which differ from the ExternalEventSource codes of the same
// events: SP is event 4 but source 1, DP is event 9 but source 6.
inline constexpr std::uint32_t kEventSp = 4, kEventSi = 5, kEventAi = 6, kEventDp = 9;
// Compared with the type word of a task, OSTask::type() or OSTaskRecord::type().
inline constexpr std::uint32_t kGraphicsTask = 1;
inline constexpr std::uint16_t kStandardController = 5;
inline constexpr std::uint8_t kControllerAbsent = 8;     // errno of a port with no controller
inline constexpr std::uint8_t kAccessoryInserted = 1;    // status bit

// VI special-feature request bits.
inline constexpr std::uint32_t kViGammaOn = 0x01, kViGammaOff = 0x02, kViGammaDitherOn = 0x04,
                               kViGammaDitherOff = 0x08, kViDivotOn = 0x10, kViDivotOff = 0x20,
                               kViDitherFilterOn = 0x40, kViDitherFilterOff = 0x80;

// The incomplete type is enough because OSThread only copies the pointer and never looks behind
// it.
struct UltraThreadContext;

class OSThread : public recomp::RecordView {
public:
    using RecordView::RecordView;
    // The context pointer starts at 0x20 and the initial stack pointer at 0x28, which leaves
    // exactly the eight bytes of a 64-bit host pointer. Anything wider would overwrite initial_sp.
    static constexpr std::uint32_t kNext = 0x00, kPriority = 0x04, kQueue = 0x08, kState = 0x10, kId = 0x14,
                                   kContext = 0x20, kInitialSp = 0x28;

    std::uint32_t next() const { return u32(kNext); }
    void set_next(std::uint32_t t) const { set_u32(kNext, t); }
    std::int32_t priority() const { return s32(kPriority); }
    // Writes the priority word alone; a thread that is already in a list keeps its place there
    // until the caller relinks it.
    void set_priority(std::int32_t p) const { set_s32(kPriority, p); }
    std::uint32_t queue() const { return u32(kQueue); }
    // The list id and the next link are separate stores, and neither setter updates the other.
    void set_queue(std::uint32_t list) const { set_u32(kQueue, list); }
    std::uint16_t state() const { return u16(kState); }
    void set_state(std::uint16_t s) const { set_u16(kState, s); }
    std::int32_t id() const { return s32(kId); }
    void set_id(std::int32_t id) const { set_s32(kId, id); }
    std::uint32_t initial_sp() const { return u32(kInitialSp); }
    void set_initial_sp(std::uint32_t sp) const { set_u32(kInitialSp, sp); }

    // The host pointer to the runtime's context of this thread, as raw host bytes; null once the
    // thread has been detached (destroyed or killed).
    UltraThreadContext* context() const {
        UltraThreadContext* c;
        // Copying bytes avoids reading through a cast pointer, which would need the right
        // alignment and type at that spot. The result means something only after set_context has
        // written this record, since no check is made here.
        std::memcpy(&c, rdram() + recomp::rdram_offset(address() + kContext), sizeof(c));
        return c;
    }
    // Stores the pointer without taking ownership. Passing null is how a thread is marked as
    // detached, so code that calls context() later has to expect null.
    void set_context(UltraThreadContext* c) const {
        std::memcpy(rdram() + recomp::rdram_offset(address() + kContext), &c, sizeof(c));
    }
};

// A ring of msg_count slots in the SDK's layout: the oldest message is at first and valid_count
// messages follow it, wrapping at the end. With msg_count 8, first 6 and valid_count 3 the
// messages sit in slots 6, 7 and 0, and the next send goes to slot 1. The setters change one word
// each, so the caller keeps the three consistent.
class OSMesgQueue : public recomp::RecordView {
public:
    using RecordView::RecordView;
    static constexpr std::uint32_t kMtQueue = 0x00, kFullQueue = 0x04, kValidCount = 0x08, kFirst = 0x0C,
                                   kMsgCount = 0x10, kMsg = 0x14;

    // N64 addresses of the two list-head words, used as thread-list ids.
    std::uint32_t mtqueue_list() const { return address() + kMtQueue; }
    // Gives where the head word lies, while fullqueue() gives the thread stored in it. For a queue
    // at 0x80001000 the two list ids are 0x80001000 and 0x80001004.
    std::uint32_t fullqueue_list() const { return address() + kFullQueue; }

    // Head of the threads waiting to receive from an empty queue; fullqueue() is the head of those
    // waiting to send to a full one.
    std::uint32_t mtqueue() const { return u32(kMtQueue); }
    void set_mtqueue(std::uint32_t t) const { set_u32(kMtQueue, t); }
    std::uint32_t fullqueue() const { return u32(kFullQueue); }
    void set_fullqueue(std::uint32_t t) const { set_u32(kFullQueue, t); }
    std::int32_t valid_count() const { return s32(kValidCount); }
    void set_valid_count(std::int32_t n) const { set_s32(kValidCount, n); }
    std::int32_t first() const { return s32(kFirst); }
    void set_first(std::int32_t i) const { set_s32(kFirst, i); }
    std::int32_t msg_count() const { return s32(kMsgCount); }
    void set_msg_count(std::int32_t n) const { set_s32(kMsgCount, n); }
    std::uint32_t msg() const { return u32(kMsg); }
    void set_msg(std::uint32_t array) const { set_u32(kMsg, array); }

    // The OSMesg word at index i of the message array.
    std::uint32_t message_at(std::int32_t i) const { return recomp::load_u32(rdram(), msg() + 4 * static_cast<std::uint32_t>(i)); }
    // The index must already be wrapped into 0 to msg_count - 1, as no wrapping or bounds check
    // happens here. With the array at 0x80002000, index 3 writes the word at 0x8000200C. The
    // message counts as queued only once the caller also raises valid_count.
    void set_message_at(std::int32_t i, std::uint32_t m) const {
        recomp::store_u32(rdram(), msg() + 4 * static_cast<std::uint32_t>(i), m);
    }
};

class OSTimer : public recomp::RecordView {
public:
    using RecordView::RecordView;
    // The 64-bit fields fill 0x08 to 0x0F and 0x10 to 0x17, directly before the queue address at
    // 0x18.
    static constexpr std::uint32_t kNext = 0x00, kPrev = 0x04, kInterval = 0x08, kValue = 0x10, kMq = 0x18,
                                   kMsg = 0x1C;

    std::uint64_t interval() const { return host_u64(kInterval); }
    void set_interval(std::uint64_t v) const { set_host_u64(kInterval, v); }
    std::uint64_t value() const { return host_u64(kValue); }
    void set_value(std::uint64_t v) const { set_host_u64(kValue, v); }
    std::uint32_t mq() const { return u32(kMq); }
    void set_mq(std::uint32_t q) const { set_u32(kMq, q); }
    std::uint32_t msg() const { return u32(kMsg); }
    void set_msg(std::uint32_t m) const { set_u32(kMsg, m); }

private:
    // One host 64-bit integer at the field's offset: the low half sits in the lower word.
    std::uint64_t host_u64(std::uint32_t off) const {
        std::uint64_t v;
        // These fields must be read and written through this pair only. On a little-endian host
        // the value 0x0000000100000002 has its low half, 2, in the first word, where the console
        // layout would have the high half.
        std::memcpy(&v, rdram() + recomp::rdram_offset(address() + off), 8);
        return v;
    }
    void set_host_u64(std::uint32_t off, std::uint64_t v) const {
        std::memcpy(rdram() + recomp::rdram_offset(address() + off), &v, 8);
    }
};

class OSTask : public recomp::RecordView {
public:
    using RecordView::RecordView;
    // In bytes: sixteen words of four.
    static constexpr std::uint32_t kSize = 0x40;
    static constexpr std::uint32_t kType = 0x00, kFlags = 0x04, kUcodeBoot = 0x08, kUcodeBootSize = 0x0C, kUcode = 0x10,
                                   kUcodeSize = 0x14, kUcodeData = 0x18, kUcodeDataSize = 0x1C, kDramStack = 0x20,
                                   kDramStackSize = 0x24, kOutputBuff = 0x28, kOutputBuffSize = 0x2C, kDataPtr = 0x30,
                                   kDataSize = 0x34, kYieldDataPtr = 0x38, kYieldDataSize = 0x3C;

    std::uint32_t type() const { return u32(kType); }
    std::uint32_t flags() const { return u32(kFlags); }
    std::uint32_t ucode() const { return u32(kUcode); }
    std::uint32_t ucode_size() const { return u32(kUcodeSize); }
    std::uint32_t ucode_data() const { return u32(kUcodeData); }
    std::uint32_t ucode_data_size() const { return u32(kUcodeDataSize); }
    std::uint32_t dram_stack() const { return u32(kDramStack); }
    std::uint32_t output_buff() const { return u32(kOutputBuff); }
    std::uint32_t output_buff_size() const { return u32(kOutputBuffSize); }
    std::uint32_t data_ptr() const { return u32(kDataPtr); }
    std::uint32_t data_size() const { return u32(kDataSize); }
    std::uint32_t yield_data_ptr() const { return u32(kYieldDataPtr); }
    std::uint32_t yield_data_size() const { return u32(kYieldDataSize); }
    // Any field by offset, for copies of the whole record.
    std::uint32_t word(std::uint32_t off) const { return u32(off); }
    // Takes a byte offset, unlike OSTaskRecord::word, which takes a word index: the data pointer
    // is 0x30 here and 12 there.
    void set_word(std::uint32_t off, std::uint32_t v) const { set_u32(off, v); }
};

// A read-only view: the mode tables belong to the game, and no setter is offered.
class OSViMode : public recomp::RecordView {
public:
    using RecordView::RecordView;
    static constexpr std::uint32_t kType = 0x00, kCtrl = 0x04, kWidth = 0x08, kBurst = 0x0C, kVSync = 0x10,
                                   kHSync = 0x14, kLeap = 0x18, kHStart = 0x1C, kXScale = 0x20, kVCurrent = 0x24;
    // The two field-register sets of five words, at 0x28 and 0x3C.
    static constexpr std::uint32_t kField0 = 0x28, kField1 = 0x3C;
    // Offsets within one field set, to be passed to field_register; used alone with the record
    // address they would hit the common registers.
    static constexpr std::uint32_t kOrigin = 0x00, kYScale = 0x04, kVStart = 0x08, kVBurst = 0x0C, kVIntr = 0x10;

    std::uint8_t type() const { return u8(kType); }
    std::uint32_t ctrl() const { return u32(kCtrl); }
    std::uint32_t width() const { return u32(kWidth); }
    std::uint32_t burst() const { return u32(kBurst); }
    std::uint32_t v_sync() const { return u32(kVSync); }
    std::uint32_t h_sync() const { return u32(kHSync); }
    std::uint32_t leap() const { return u32(kLeap); }
    std::uint32_t h_start() const { return u32(kHStart); }
    std::uint32_t x_scale() const { return u32(kXScale); }
    std::uint32_t v_current() const { return u32(kVCurrent); }
    // Any nonzero field picks the second set. Field 1 with kVStart reads 0x3C + 0x08 = 0x44, field
    // 0 reads 0x30. The register offset must stay at or below kVIntr, because 0x14 in the first
    // set is already the first word of the second.
    std::uint32_t field_register(int field, std::uint32_t reg) const { return u32((field ? kField1 : kField0) + reg); }
};

// OSContPad: 6 bytes per port, 4 ports in a row.
class OSContPad : public recomp::RecordView {
public:
    using RecordView::RecordView;
    // The fields end at byte 4; the sixth byte is padding that keeps the next port's 16-bit button
    // word on an even address.
    static constexpr std::uint32_t kStride = 6;
    static constexpr std::uint32_t kButton = 0, kStickX = 2, kStickY = 3, kErrno = 4;
    // The port must be 0 to 3, which is not checked; port 2 starts 12 bytes into the array.
    static OSContPad port(std::uint8_t* rdram, std::uint32_t array, int port) {
        return OSContPad(rdram, array + kStride * static_cast<std::uint32_t>(port));
    }
    std::uint16_t button() const { return u16(kButton); }
    void set_button(std::uint16_t b) const { set_u16(kButton, b); }
    std::int8_t stick_x() const { return s8(kStickX); }
    void set_stick_x(std::int8_t x) const { set_s8(kStickX, x); }
    std::int8_t stick_y() const { return s8(kStickY); }
    void set_stick_y(std::int8_t y) const { set_s8(kStickY, y); }
    std::uint8_t error() const { return u8(kErrno); }
    // Leaves the button and stick bytes as they were, so a caller that reports an error decides
    // separately what they hold.
    void set_error(std::uint8_t e) const { set_u8(kErrno, e); }
};

// OSContStatus: 4 bytes per port, 4 ports in a row.
class OSContStatus : public recomp::RecordView {
public:
    using RecordView::RecordView;
    // Two bytes of type, one of status and one of errno, without padding. The error byte is at 3
    // here but at 4 in OSContPad.
    static constexpr std::uint32_t kStride = 4;
    static constexpr std::uint32_t kType = 0, kStatus = 2, kErrno = 3;
    static OSContStatus port(std::uint8_t* rdram, std::uint32_t array, int port) {
        return OSContStatus(rdram, array + kStride * static_cast<std::uint32_t>(port));
    }
    std::uint16_t type() const { return u16(kType); }
    void set_type(std::uint16_t t) const { set_u16(kType, t); }
    std::uint8_t status() const { return u8(kStatus); }
    void set_status(std::uint8_t s) const { set_u8(kStatus, s); }
    std::uint8_t error() const { return u8(kErrno); }
    void set_error(std::uint8_t e) const { set_u8(kErrno, e); }
};

}  // namespace n64os

namespace n64os {

// A host copy of an OSTask, taken when the game starts the task: its sixteen words in the SDK's
// order, with a named accessor for each.
struct OSTaskRecord {
    enum Field : std::uint32_t {
        // The order is the layout: each value times four is the byte offset of the same field in
        // OSTask, such as kDataPtr, 12 and 0x30. Reordering or inserting a name would make the
        // accessors return the wrong word.
        kType, kFlags, kUcodeBoot, kUcodeBootSize, kUcode, kUcodeSize, kUcodeData, kUcodeDataSize, kDramStack, kDramStackSize, kOutputBuff, kOutputBuffSize, kDataPtr, kDataSize, kYieldDataPtr, kYieldDataSize,
        // Has to stay last, since it sizes the array and bounds the copy loop.
        kFieldCount
    };
    std::array<std::uint32_t, kFieldCount> words{};

    // The copy is shallow: microcode, data and buffer fields remain N64 addresses, and the memory
    // they point to can still change after the call.
    static OSTaskRecord read(const std::uint8_t* rdram, std::uint32_t task) {
        OSTaskRecord r;
        for (std::uint32_t i = 0; i < kFieldCount; i++) {
            // Loads word by word through load_u32 instead of copying the block, so that the copy
            // does not depend on how RDRAM arranges bytes within a word.
            r.words[i] = recomp::load_u32(rdram, task + 4 * i);
        }
        return r;
    }
    std::uint32_t word(std::uint32_t index) const { return words[index]; }
    // Changes the host copy only; the game's record in RDRAM keeps its value.
    void set(Field field, std::uint32_t value) { words[field] = value; }

    std::uint32_t type() const { return words[kType]; }
    std::uint32_t flags() const { return words[kFlags]; }
    std::uint32_t ucode_boot() const { return words[kUcodeBoot]; }
    std::uint32_t ucode_boot_size() const { return words[kUcodeBootSize]; }
    std::uint32_t ucode() const { return words[kUcode]; }
    std::uint32_t ucode_size() const { return words[kUcodeSize]; }
    std::uint32_t ucode_data() const { return words[kUcodeData]; }
    std::uint32_t ucode_data_size() const { return words[kUcodeDataSize]; }
    std::uint32_t dram_stack() const { return words[kDramStack]; }
    std::uint32_t dram_stack_size() const { return words[kDramStackSize]; }
    std::uint32_t output_buff() const { return words[kOutputBuff]; }
    std::uint32_t output_buff_size() const { return words[kOutputBuffSize]; }
    std::uint32_t data_ptr() const { return words[kDataPtr]; }
    std::uint32_t data_size() const { return words[kDataSize]; }
    std::uint32_t yield_data_ptr() const { return words[kYieldDataPtr]; }
    std::uint32_t yield_data_size() const { return words[kYieldDataSize]; }
};
// Fails the build when the field list and the 64-byte record in RDRAM no longer have the same
// size.
static_assert(sizeof(OSTaskRecord) == OSTask::kSize);

}  // namespace n64os
