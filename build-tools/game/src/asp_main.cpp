/*
 * Runs one audio task by fetching its command list in chunks, finding each command's handler
 * address in the dispatch table in data memory, and switching on that address. Handlers share
 * almost everything through data memory: set buffers, set volume and set loop leave addresses,
 * counts and gains that later commands read, so the order of the list matters. The decoder,
 * resampler, envelope mixer and pole filter also fetch their history from RDRAM, process whole
 * blocks and write the history back for the next command. Where buffers are aligned and inside
 * data memory, a vector kernel can replace the scalar loop; both paths must leave the same results
 * and state.
 */
#include "rsp/asp_main.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "audio_kernels.hpp"
#include "rsp/vector_unit.hpp"

// The audio command list, one 8-byte command (w0, w1) at a time, over data memory. The microcode
// data (dispatch table, constant vectors, resample coefficients) is the game's own and sits in
// data memory while the task runs; every address below is a data-memory address.
namespace rsp {
namespace {

// ---- Data-memory layout of a task.
constexpr std::uint32_t kK000 = 0x000;          // constant vector; elements 4, 5, 6 are used
constexpr std::uint32_t kDispatchTable = 0x010;  // one u16 handler address per opcode
constexpr std::uint32_t kK030 = 0x030;          // ADPCM nibble masks (0-3) and multipliers (4-7)
constexpr std::uint32_t kK040 = 0x040;
constexpr std::uint32_t kK050 = 0x050;
constexpr std::uint32_t kK060 = 0x060;
constexpr std::uint32_t kK070 = 0x070;
constexpr std::uint32_t kK080 = 0x080;
constexpr std::uint32_t kK090 = 0x090;
constexpr std::uint32_t kK0A0 = 0x0A0;
constexpr std::uint32_t kK0B0 = 0x0B0;
constexpr std::uint32_t kResampleTable = 0x0C0;  // four s16 coefficients per entry
constexpr std::uint32_t kSegments = 0x320;
constexpr std::uint32_t kChunk = 0x380;
// Forty commands of 8 bytes. The chunk fills 0x380 to 0x4BF and ends exactly where the codebook
// starts, so a larger chunk would overwrite coefficients.
constexpr std::int32_t kChunkBytes = 320;
// An entry is 32 bytes: two rows of eight coefficients. Eight entries fit before the buffers at
// 0x5C0, while a frame header can select sixteen, which reach up to 0x6BF.
constexpr std::uint32_t kBook = 0x4C0;
constexpr std::uint32_t kBufferBase = 0x5C0;
// Working area shared by the resampler, envelope mixer and pole filter. The envelope mixer uses 80
// bytes, 0xF90 to 0xFDF, which also covers the resampler's lane tables and state address, so
// nothing here can be relied on from one command to the next.
constexpr std::uint32_t kScratch = 0xF90;
constexpr std::uint32_t kLaneInputs = 0xFB0;
constexpr std::uint32_t kLaneCoefficients = 0xFC0;
constexpr std::uint32_t kResampleStateAddress = 0xFD0;
// One 16-byte block that takes the wet output when a mix has no wet buffers. It ends right before
// the task's list pointer at 0xFF0, which a restart reads again, so the sink address must not
// advance.
constexpr std::uint32_t kWetSink = 0xFE0;
constexpr std::uint32_t kTaskDataPtr = 0xFF0;
constexpr std::uint32_t kTaskDataSize = 0xFF4;

// ---- Command state, written by set buffers, set volume and set loop.
constexpr std::uint32_t kIn = 0x360;
constexpr std::uint32_t kOut = 0x362;
constexpr std::uint32_t kCount = 0x364;
constexpr std::uint32_t kLeftVolume = 0x366;
constexpr std::uint32_t kRightVolume = 0x368;
constexpr std::uint32_t kDryRight = 0x36A;
constexpr std::uint32_t kWetLeft = 0x36C;
constexpr std::uint32_t kWetRight = 0x36E;
// Shares its four bytes with the left target and the upper half of the left rate. A set loop
// command therefore replaces those envelope values, and a set volume command for them replaces the
// loop address.
constexpr std::uint32_t kLoopState = 0x370;
constexpr std::uint32_t kEnvelopeParams = 0x370;  // left target, left rate ... dry gain, wet gain
constexpr std::uint32_t kLeftTarget = 0x370;
// A 16.16 rate over four bytes, 0x372 to 0x375: signed whole part first, unsigned fraction after
// it.
constexpr std::uint32_t kLeftRate = 0x372;
constexpr std::uint32_t kRightTarget = 0x376;
constexpr std::uint32_t kRightRate = 0x378;
constexpr std::uint32_t kDryGain = 0x37C;
constexpr std::uint32_t kWetGain = 0x37E;

// ---- Command flags (bits 16-23 of w0).
constexpr std::uint32_t kFlagInit = 0x01;
// Bit 0x02 has three meanings, depending on which command carries it: loop for ADPCM, realign for
// the resampler, left channel for set volume.
constexpr std::uint32_t kFlagLoop = 0x02;
constexpr std::uint32_t kFlagRealign = 0x02;
constexpr std::uint32_t kFlagLeft = 0x02;
constexpr std::uint32_t kFlagVolume = 0x04;
constexpr std::uint32_t kFlagAux = 0x08;

// ---- Jump targets: the handlers, and the microcode's own entry and resume points.
enum Target : std::uint32_t {
    // Values are microcode addresses as run() forms them from the dispatch table. The targets
    // ending in Loaded enter a handler after its state fetch; those ending in Done or Saved lie
    // past its work, so dispatch() simply goes on to the next command.
    kTaskStart = 0x10C0,
    kNextCommand = 0x1118,
    kChunkStart = 0x1130,
    kChunkLoaded = 0x1178,
    kClearBuffer = 0x11DC,
    kLoadBuffer = 0x1214,
    kLoadBufferDone = 0x1240,
    kSaveBuffer = 0x1254,
    kSaveBufferDone = 0x1280,
    kLoadBook = 0x1294,
    kLoadBookDone = 0x12BC,
    kSegment = 0x12D0,
    kSetBuffers = 0x12EC,
    kSetVolume = 0x1328,
    kInterleave = 0x138C,
    kDmemMove = 0x140C,
    kSetLoop = 0x144C,
    kAdpcm = 0x1470,
    kAdpcmLoaded = 0x14FC,
    kAdpcmSaved = 0x16F8,
    kPoleFilter = 0x170C,
    kPoleFilterLoaded = 0x1790,
    kPoleFilterSaved = 0x1868,
    kResample = 0x187C,
    kResampleLoaded = 0x18C8,
    kEnvelopeMixer = 0x1B38,
    kEnvelopeMixerLoaded = 0x1B8C,
    kEnvelopeMixerSaved = 0x1B24,
    kResampleSaved = 0x1E10,
    kMixer = 0x1E24,
};

// Scalar registers that the register dump shows (the rest stay 0).
constexpr int kRegTarget = 1;
constexpr int kRegW0 = 24;
constexpr int kRegW1 = 25;
constexpr int kRegCommand = 26;
constexpr int kRegBudget = 27;
constexpr int kRegDataSize = 28;
constexpr int kRegDataPtr = 29;

// Vector registers the handlers keep their data in besides those of audio_kernels.hpp (they matter
// only where a 16-byte access of an unaligned buffer leaves part of a register as it was).
constexpr int kVecZero = 0;
constexpr int kVecHistoryLow = 5;
constexpr int kVecHistoryHigh = 6;

inline std::int16_t k_elem(std::uint32_t vector, int k) { return dmem_load_s16(vector, 2u * static_cast<std::uint32_t>(k)); }
inline std::uint16_t k_elem_u(std::uint32_t vector, int k) { return dmem_load_u16(vector, 2u * static_cast<std::uint32_t>(k)); }
// Rounds up to whole blocks: 17 bytes in blocks of 16 give 2, and 0 bytes give 0. Handlers that
// must do work on a zero count test for it themselves.
inline std::uint32_t blocks_of(std::uint32_t bytes, std::uint32_t block) { return (bytes + block - 1) / block; }
inline std::uint16_t as_u16(std::int64_t x) { return static_cast<std::uint16_t>(x); }
inline std::int64_t mul_ss(std::int64_t a, std::int64_t b) { return a * b; }
// VMULF then VMACF: clamp16((2 x a x b + 0x8000 + 2 x c x d) >> 16).
inline std::int16_t mul_frac_sum(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d) {
    // Both products are summed before the one saturation at the end. With a and b at -32768 and c
    // at 0, the sum is 0x80008000, which shifts to 32768 and clamps to 32767.
    return clamp16(wrap48(2 * mul_ss(a, b) + 0x8000 + 2 * mul_ss(c, d)) >> 16);
}

// Copies upwards one byte at a time, so a destination slightly above the source within the range
// would reread bytes already written. dmem_move() buffers 16 bytes at a time instead.
void copy_dmem(std::uint32_t dst, std::uint32_t src, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i < bytes; i++) {
        dmem_store_u8(dst + i, dmem_load_u8(src + i));
    }
}

// Whether the 16-byte blocks [a, a + 16 x blocks) lie inside data memory with a aligned to `alignment`.
bool blocks_inside(std::uint32_t a, std::uint32_t blocks, std::uint32_t alignment, std::uint32_t block = 16) {
    // The sum is taken in 64 bits so that a large count cannot wrap and pass. Sixteen blocks of 16
    // at 0xF00 end exactly at 0x1000 and pass; seventeen do not.
    return a % alignment == 0 && std::uint64_t{a} + std::uint64_t{block} * blocks <= 0x1000;
}

// Lives for one task. The vector registers stay in place between commands because an unaligned
// load fills only part of a register, and the remainder then comes from earlier work.
class AudioTask {
public:
    explicit AudioTask(std::uint8_t* rdram) : rdram_(rdram), kernels_(active_audio_kernels()) {}
    std::uint32_t run();

private:
    // What run() does after a command: take the next one, reread the task record, fetch a new
    // chunk, replay the chunk already in data memory, or stop with an error.
    enum class Flow { kNext, kRestart, kChunk, kChunkLoaded, kFail };

    Flow dispatch(std::uint32_t target);
    std::uint32_t resolve(std::uint32_t segmented) const {
        // The top byte picks a segment base and the low 24 bits are added to it. With segment 3 at
        // 0x200000, 0x03001000 becomes 0x201000.
        return dmem_load_u32(kSegments + 4 * (segmented >> 24)) + (segmented & 0xFFFFFFu);
    }
    std::uint32_t flags() const { return (w0_ >> 16) & 0xFFu; }
    std::uint16_t field(std::uint32_t addr) const { return dmem_load_u16(addr); }
    void dma_in(std::uint32_t dmem, std::uint32_t phys, std::uint32_t bytes) {
        // The DMA call takes the length less one, so a zero length is dropped here before the
        // subtraction wraps.
        if (bytes != 0) rsp_dma_rdram_to_dmem(rdram_, dmem, phys, bytes - 1);
    }
    void dma_out(std::uint32_t dmem, std::uint32_t phys, std::uint32_t bytes) {
        if (bytes != 0) rsp_dma_dmem_to_rdram(rdram_, dmem, phys, bytes - 1);
    }
    // At an address ending in 4, lqv reads 12 bytes up to the 16-byte boundary, and the other four
    // keep the register's old contents. The choice of register is therefore part of the result for
    // unaligned buffers.
    Lanes load_q(int vr, std::uint32_t addr) {
        lqv(vu_, vr, addr, 0);
        return vu_.v[vr];
    }
    // Sets the whole register even when sqv writes only the bytes up to the boundary, because a
    // later partial load into the same register can expose the rest.
    void store_q(int vr, std::uint32_t addr, const Lanes& lanes) {
        vu_.v[vr] = lanes;
        sqv(vu_, vr, addr, 0);
    }
    void report_unhandled(std::uint32_t target, int line) const;

    void set_buffers();
    void set_volume();
    void clear_buffer();
    void dmem_move();
    void adpcm_decode(bool state_loaded);
    void resample(bool state_loaded);
    void envelope_mixer(bool state_loaded);
    void pole_filter(bool state_loaded);
    void mixer();
    void interleave();

    std::uint8_t* rdram_;
    const AudioKernels* kernels_;  // null on the scalar path
    RspVectorUnit vu_{};
    // Kept only for the dump in report_unhandled(); the handlers work from w0_ and w1_.
    std::uint32_t r_[32]{};
    std::uint32_t w0_ = 0;
    std::uint32_t w1_ = 0;
};

std::uint32_t AudioTask::run() {
    std::uint32_t data_ptr = 0;
    std::int32_t data_size = 0;
    std::int32_t budget = 0;
    std::uint32_t command = kChunk;
    // A list runs one command per 8 bytes; one that comes back for more (a dispatch entry that
    // restarts the task or re-runs a chunk) would keep the SP Task Thread forever.
    std::int64_t commands_left = 0;
    bool first_start = true;

    Flow flow = Flow::kRestart;
    for (;;) {
        if (flow == Flow::kRestart) {
            data_ptr = dmem_load_u32(kTaskDataPtr);
            data_size = static_cast<std::int32_t>(dmem_load_u32(kTaskDataSize));
            if (first_start) {
                // The limit is the rounded-up number of commands plus one, since a command runs
                // even when the size is zero. A 64-byte list gets 9. It is set on the first start
                // alone, so a list that restarts itself cannot refill it.
                commands_left = (std::max<std::int64_t>(data_size, 0) + 7) / 8 + 1;
                first_start = false;
            }
            // Clears the sixteen segment bases, 0x320 to 0x35F, stopping just short of the command
            // state at 0x360. Buffers and volumes therefore survive a restart.
            for (std::uint32_t i = 0; i < 16; i++) {
                dmem_store_u32(kSegments, 4 * i, 0);
            }
            flow = Flow::kChunk;
        }
        if (flow == Flow::kChunk) {
            budget = data_size <= kChunkBytes ? data_size : kChunkBytes;
            dma_in(kChunk, data_ptr, budget > 0 ? static_cast<std::uint32_t>(budget) : 0);
            command = kChunk;
        }
        if (flow == Flow::kChunk || flow == Flow::kChunkLoaded) {
            // Replaying a loaded chunk moves only the read position. The budget, list pointer and
            // remaining size carry on from where they were, so replayed commands still count
            // against them.
            command = kChunk;
        }
        // One command; the first of a chunk runs before the budget is looked at.
        if (--commands_left < 0) {
            std::fprintf(stderr, "Microcode aspMain: the command list at 0x%08X does not end\n",
                         dmem_load_u32(kTaskDataPtr));
            return 3;
        }
        w0_ = dmem_load_u32(command);
        w1_ = dmem_load_u32(command, 4);
        // Everything moves past the command before it is dispatched. A handler address that asks
        // for a new chunk therefore fetches from the command after this one.
        command += 8;
        data_ptr += 8;
        data_size -= 8;
        budget -= 8;
        r_[kRegW0] = w0_;
        r_[kRegW1] = w1_;
        r_[kRegCommand] = command;
        r_[kRegBudget] = static_cast<std::uint32_t>(budget);
        r_[kRegDataSize] = static_cast<std::uint32_t>(data_size);
        r_[kRegDataPtr] = data_ptr;
        // The opcode is seven bits; the top bit of w0 is ignored, so 0x84 selects the same entry
        // as 0x04.
        const std::uint32_t entry = dmem_load_u16(kDispatchTable + 2 * ((w0_ >> 24) & 0x7Fu));
        // Keeps the low 12 bits of the table entry and places them at 0x1000: entries 0x0470 and
        // 0x1470 both reach the ADPCM handler.
        flow = dispatch((entry & 0xFFFu) | 0x1000u);
        if (flow == Flow::kFail) {
            return 3;
        }
        if (flow != Flow::kNext) {
            continue;
        }
        // A list of 648 bytes runs as chunks of 320, 320 and 8. After forty commands the budget is
        // 0 with 328 bytes left, so the next chunk is fetched; after the last command both are 0
        // and the task ends with 1.
        if (budget >= 1) {
            flow = Flow::kNext;
            continue;
        }
        if (data_size < 1) {
            return 1;
        }
        flow = Flow::kChunk;
    }
}

AudioTask::Flow AudioTask::dispatch(std::uint32_t target) {
    r_[kRegTarget] = target;
    switch (target) {
    case kTaskStart: return Flow::kRestart;
    case kChunkStart: return Flow::kChunk;
    case kChunkLoaded: return Flow::kChunkLoaded;
    case kNextCommand:
    case kLoadBufferDone:
    case kSaveBufferDone:
    case kLoadBookDone:
    case kAdpcmSaved:
    case kPoleFilterSaved:
    case kResampleSaved:
    case kEnvelopeMixerSaved: return Flow::kNext;
    case kClearBuffer: clear_buffer(); return Flow::kNext;
    // The transfer uses the address and byte count of the latest set buffers command; this command
    // supplies only the RDRAM side.
    case kLoadBuffer: dma_in(field(kIn), resolve(w1_), field(kCount)); return Flow::kNext;
    case kSaveBuffer: dma_out(field(kOut), resolve(w1_), field(kCount)); return Flow::kNext;
    case kLoadBook: dma_in(kBook, resolve(w1_), w0_ & 0xFFFFu); return Flow::kNext;
    // Stores the low 24 bits as the base for the segment named by the top byte. Commands resolve
    // addresses when they run, so a new base affects only later ones.
    case kSegment: dmem_store_u32(kSegments + 4 * (w1_ >> 24), 0, w1_ & 0xFFFFFFu); return Flow::kNext;
    case kSetBuffers: set_buffers(); return Flow::kNext;
    case kSetVolume: set_volume(); return Flow::kNext;
    case kInterleave: interleave(); return Flow::kNext;
    case kDmemMove: dmem_move(); return Flow::kNext;
    // Keeps the address already resolved, so changing the segment afterwards does not move the
    // loop state.
    case kSetLoop: dmem_store_u32(kLoopState, 0, resolve(w1_)); return Flow::kNext;
    case kAdpcm: adpcm_decode(false); return Flow::kNext;
    case kAdpcmLoaded: adpcm_decode(true); return Flow::kNext;
    case kPoleFilter: pole_filter(false); return Flow::kNext;
    case kPoleFilterLoaded: pole_filter(true); return Flow::kNext;
    case kResample: resample(false); return Flow::kNext;
    case kResampleLoaded: resample(true); return Flow::kNext;
    case kEnvelopeMixer: envelope_mixer(false); return Flow::kNext;
    case kEnvelopeMixerLoaded: envelope_mixer(true); return Flow::kNext;
    case kMixer: mixer(); return Flow::kNext;
    default: report_unhandled(target, __LINE__); return Flow::kFail;
    }
}

void AudioTask::report_unhandled(std::uint32_t target, int line) const {
    std::fprintf(stderr, "Unhandled jump target 0x%04X in microcode aspMain, coming from [%s:%d]\n", target,
                 "build-tools/game/aspMain", line);
    std::fprintf(stderr, "Register dump: ");
    for (int i = 0; i < 32; i++) {
        if (i != 0 && i % 8 == 0) {
            std::fprintf(stderr, "\n               ");
        }
        std::fprintf(stderr, "r%-2d = %08X%s", i, r_[i], i % 8 == 7 ? "" : " ");
    }
    std::fprintf(stderr, "\n");
}

// The aux form sets dry right and both wet buffers, the plain form input, output and count;
// neither touches the other's fields, and a full envelope mix needs both. Offsets are stored with
// the base added: 0x0100 becomes 0x6C0. The count stays as given.
void AudioTask::set_buffers() {
    const auto buffer = [](std::uint32_t offset) { return static_cast<std::uint16_t>(kBufferBase + offset); };
    if (flags() & kFlagAux) {
        dmem_store_u16(kDryRight, 0, buffer(w0_ & 0xFFFFu));
        dmem_store_u16(kWetLeft, 0, buffer(w1_ >> 16));
        dmem_store_u16(kWetRight, 0, buffer(w1_ & 0xFFFFu));
        return;
    }
    dmem_store_u16(kIn, 0, buffer(w0_ & 0xFFFFu));
    dmem_store_u16(kOut, 0, buffer(w1_ >> 16));
    dmem_store_u16(kCount, 0, static_cast<std::uint16_t>(w1_));
}

// Aux is tested first and wins over the volume flag. Without either, the command sets a target
// with its 32-bit rate, so one channel's ramp takes two commands: starting volume, then target and
// rate.
void AudioTask::set_volume() {
    const auto value = static_cast<std::uint16_t>(w0_);
    const std::uint32_t f = flags();
    if (f & kFlagAux) {
        dmem_store_u16(kDryGain, 0, value);
        dmem_store_u16(kWetGain, 0, static_cast<std::uint16_t>(w1_));
    } else if (f & kFlagVolume) {
        dmem_store_u16((f & kFlagLeft) ? kLeftVolume : kRightVolume, 0, value);
    } else {
        dmem_store_u16((f & kFlagLeft) ? kLeftTarget : kRightTarget, 0, value);
        dmem_store_u32((f & kFlagLeft) ? kLeftRate : kRightRate, 0, w1_);
    }
}

// Takes its range from the command itself, not from set buffers, and rounds the length up: 20
// bytes clear 32, and 0 clears nothing.
void AudioTask::clear_buffer() {
    const std::uint32_t bytes = w1_ & 0xFFFFu;
    const std::uint32_t start = kBufferBase + (w0_ & 0xFFFFu);
    for (std::uint32_t i = 0; i < 16 * blocks_of(bytes, 16); i++) {
        dmem_store_u8(start + i, 0);
    }
}

void AudioTask::dmem_move() {
    const std::uint32_t bytes = w1_ & 0xFFFFu;
    std::uint32_t src = kBufferBase + (w0_ & 0xFFFFu);
    std::uint32_t dst = kBufferBase + (w1_ >> 16);
    for (std::uint32_t b = 0; b < blocks_of(bytes, 16); b++, src += 16, dst += 16) {
        std::uint8_t block[16];
        // The whole block is read before any of it is written, so a small overlap is harmless
        // within a block. Across blocks it is not: a destination 16 bytes above the source repeats
        // the first block throughout.
        for (std::uint32_t i = 0; i < 16; i++) block[i] = dmem_load_u8(src + i);
        for (std::uint32_t i = 0; i < 16; i++) dmem_store_u8(dst + i, block[i]);
    }
}

// 9-byte frames (a header of shift and codebook entry, sixteen 4-bit samples) to 16-bit samples,
// predicted from the two samples before each group of eight.
void AudioTask::adpcm_decode(bool state_loaded) {
    const std::uint32_t out = field(kOut);
    std::uint32_t in = field(kIn);
    const std::uint32_t count = field(kCount);
    const std::uint32_t state = resolve(w1_);
    // The output buffer begins with 32 bytes of history, the previous sixteen samples, and new
    // samples follow it. Init leaves zeros there, the loop flag fetches the history from the set
    // loop address, and otherwise it comes from the saved state.
    if (!state_loaded) {
        vu_.v[kVecZero] = {};
        sqv(vu_, kVecZero, out, 0);
        sqv(vu_, kVecZero, out + 16, 0);
        if (!(flags() & kFlagInit)) {
            dma_in(out, (flags() & kFlagLoop) ? dmem_load_u32(kLoopState) : state, 32);
        }
    }
    // Elements 6 and 7 are the two newest samples of the history. The load of the lower half after
    // it only brings that register up to date.
    const Lanes history = load_q(kVecHistoryHigh, out + 16);
    load_q(kVecHistoryLow, out);
    std::int16_t p1 = s16(history[6]);
    std::int16_t p2 = s16(history[7]);

    std::int16_t mask[4];
    std::int16_t multiplier[4];
    for (int k = 0; k < 4; k++) {
        mask[k] = k_elem(kK030, k);
        multiplier[k] = k_elem(kK030, 4 + k);
    }
    const std::int16_t gain = k_elem(kK000, 5);
    const std::int16_t scale = k_elem(kK000, 4);

    // The count is in output bytes, 32 per frame, rounded up: 100 bytes decode 4 frames.
    std::uint32_t output = out + 32;
    const std::uint32_t frames = blocks_of(count, 32);
    // The scalar loop reads coefficients as it writes samples, so an output that may overlap the
    // codebook stays on it. Output starting at 0x5E0 takes the scalar loop, while 0x6C0 is past
    // all sixteen entries and can use the kernel.
    if (kernels_ != nullptr && blocks_inside(output, frames, 4, 32) &&
        (output + 32 * frames <= kBook || output >= kBook + 32 * 16)) {
        kernels_->adpcm(in, output, frames, p1, p2, mask, multiplier, gain, scale);
        // Saves the last 32 bytes written. With no frames this is the history that was just
        // loaded, so the state is unchanged.
        dma_out(output + 32 * frames - 32, state, 32);
        return;
    }
    for (std::uint32_t frame = 0; frame < frames; frame++, in += 9, output += 32) {
        const std::uint8_t header = dmem_load_u8(in);
        // A header of 0x43 gives a shift of 12 - 4 = 8 and entry 3, at 0x4C0 + 96 = 0x520. A high
        // nibble of 12 or more leaves samples unshifted.
        const int shift = 12 - (header >> 4);
        const std::uint32_t entry = kBook + 32u * (header & 0x0Fu);
        std::int16_t x[16];
        for (int q = 0; q < 4; q++) {
            const std::uint16_t word = dmem_load_u16(in + 1 + 2u * static_cast<std::uint32_t>(q));
            for (int k = 0; k < 4; k++) {
                const std::int64_t raw = std::int64_t{static_cast<std::uint16_t>(word & mask[k])} * multiplier[k];
                // Only the low 16 bits of the product are kept and read as signed, so the right
                // shift below carries the sign down: 0xF000 shifted by 8 becomes -16.
                std::int16_t value = s16(as_u16(raw));
                if (shift > 0) {
                    value = static_cast<std::int16_t>(value >> shift);
                }
                x[4 * q + k] = value;
            }
        }
        std::int16_t y[16];
        for (int half = 0; half < 2; half++) {
            const std::int16_t* xs = x + 8 * half;
            for (int i = 0; i < 8; i++) {
                const std::int16_t b1 = dmem_load_s16(entry, 2u * static_cast<std::uint32_t>(i));
                // The sum is unsigned so that overflow wraps at 32 bits, which is defined
                // behaviour in C++. It is read back as signed before scaling.
                std::uint32_t sum = static_cast<std::uint32_t>(b1 * p1) +
                                    static_cast<std::uint32_t>(dmem_load_s16(entry + 16, 2u * static_cast<std::uint32_t>(i)) * p2);
                // Within a group the prediction uses the earlier inputs, not the earlier outputs,
                // with the second row in reverse. For i = 2 it adds row[1] x xs[0] and row[0] x
                // xs[1].
                for (int j = 0; j < i; j++) {
                    sum += static_cast<std::uint32_t>(dmem_load_s16(entry + 16, 2u * static_cast<std::uint32_t>(i - 1 - j)) * xs[j]);
                }
                sum += static_cast<std::uint32_t>(gain * xs[i]);
                y[8 * half + i] = clamp16((std::int64_t{static_cast<std::int32_t>(sum)} * scale) >> 16);
            }
            // The second group is predicted from the clamped outputs of the first, so the groups
            // cannot be computed independently.
            p1 = y[8 * half + 6];
            p2 = y[8 * half + 7];
        }
        for (int i = 0; i < 16; i++) {
            dmem_store_u16(output, 2u * static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(y[i]));
        }
    }
    dma_out(output - 32, state, 32);
}

// Four-tap resampling at a 1.15 pitch ratio; each output's position (integer sample and 16-bit
// fraction) is eight lanes at a time, its taps from the coefficient table by the fraction's top bits.
void AudioTask::resample(bool state_loaded) {
    const std::uint16_t in = field(kIn);
    std::uint32_t out = field(kOut);
    const std::uint32_t count = field(kCount);
    const std::uint16_t pitch = static_cast<std::uint16_t>(w0_);
    const std::uint32_t state = resolve(w1_);
    // Parked in data memory, and read back from there for the save at the end.
    dmem_store_u32(kResampleStateAddress, 0, state);
    if (!state_loaded) {
        if (flags() & kFlagInit) {
            // The state holds four taps at 0, the fraction at 8, the realign distance at 10 and 16
            // bytes of input at 16. Init clears the taps and the fraction only.
            for (std::uint32_t i = 0; i < 8; i++) dmem_store_u8(kScratch + i, 0);
            dmem_store_u16(kScratch + 8, 0, 0);
        } else {
            dma_in(kScratch, state, 32);
        }
    }
    std::uint16_t start = in;
    if (flags() & kFlagRealign) {
        // Puts the saved input directly before the new input and starts early enough to use what
        // was left unread of it.
        copy_dmem(static_cast<std::uint16_t>(in - 16), kScratch + 16, 16);
        start = static_cast<std::uint16_t>(in - static_cast<std::uint16_t>(dmem_load_u16(kScratch + 10)));
    }
    // The four saved taps go just below the start, so the first outputs can interpolate across the
    // seam between the old and new input.
    copy_dmem(static_cast<std::uint16_t>(start - 8), kScratch, 8);
    const std::uint16_t base = static_cast<std::uint16_t>(start - 8);

    std::uint16_t integer[8];
    std::uint16_t fraction[8];
    const std::int16_t step_k060_0 = k_elem(kK060, 0);
    // The positions of the first block, from the saved fraction.
    {
        const std::uint16_t f = dmem_load_u16(kScratch + 8);
        for (int k = 0; k < 8; k++) {
            const std::int16_t k050 = k_elem(kK050, k);
            // The first block weights the pitch by k040 less twice k050, saturating after each
            // subtraction, whereas advance() uses the whole of k040.
            const std::int16_t d = clamp16(std::int64_t{clamp16(std::int64_t{k_elem(kK040, k)} - k050)} - k050);
            std::int64_t acc = std::int64_t{k050} * f + std::int64_t{d} * pitch;
            // The whole part is taken before the k060 term is added and the fraction after it.
            // Swapping the steps would change the position.
            integer[k] = acc_clamped_middle(acc);
            acc = wrap48(acc + std::int64_t{k_elem_u(kK050, k)} * step_k060_0);
            fraction[k] = acc_clamped_low(acc);
        }
    }
    const auto advance = [&] {
        // Each lane of the next block is placed relative to lane 7 of this one, so blocks have to
        // be stepped in order.
        const std::uint16_t f7 = fraction[7];
        const std::int16_t i7 = s16(integer[7]);
        for (int k = 0; k < 8; k++) {
            const std::int16_t k050 = k_elem(kK050, k);
            std::int64_t acc = std::int64_t{k050} * f7 + std::int64_t{k050} * i7 * 65536;
            acc = wrap48(acc + std::int64_t{k_elem(kK040, k)} * pitch);
            integer[k] = acc_clamped_middle(acc);
            acc = wrap48(acc + std::int64_t{k_elem_u(kK050, k)} * step_k060_0);
            fraction[k] = acc_clamped_low(acc);
        }
    };
    const auto input_address = [&](int k) {
        return acc_clamped_low(std::int64_t{k_elem_u(kK050, k)} * s16(base) +
                               std::int64_t{integer[k]} * k_elem(kK060, 2));
    };

    // A zero count still produces one block of eight samples.
    const std::uint32_t blocks = count == 0 ? 1 : blocks_of(count, 16);
    const bool vectorized = kernels_ != nullptr && blocks_inside(out, blocks, 16);
    if (vectorized) {  // the blocks on the vector path, from and to the same lane positions
        ResampleLanes lanes{};
        for (int k = 0; k < 8; k++) {
            lanes.integer[k] = integer[k];
            lanes.fraction[k] = fraction[k];
            lanes.k040[k] = k_elem_u(kK040, k);
            lanes.k050[k] = k_elem_u(kK050, k);
            lanes.k070[k] = k_elem_u(kK070, k);
            lanes.k080[k] = k_elem_u(kK080, k);
            lanes.k090[k] = k_elem_u(kK090, k);
            lanes.k0a0[k] = k_elem_u(kK0A0, k);
        }
        lanes.k060_0 = step_k060_0;
        lanes.k060_2 = k_elem(kK060, 2);
        lanes.k060_4 = k_elem(kK060, 4);
        lanes.base = base;
        lanes.pitch = pitch;
        kernels_->resample(vu_, lanes, out, blocks);
        // The positions come back from the kernel because the state save below steps on from the
        // last block.
        for (int k = 0; k < 8; k++) {
            integer[k] = lanes.integer[k];
            fraction[k] = lanes.fraction[k];
        }
    }
    for (std::uint32_t block = 0; block < (vectorized ? 0 : blocks); block++, out += 16) {
        if (block != 0) {
            advance();
        }
        for (int k = 0; k < 8; k++) {
            // The top six bits of the fraction choose one of 64 coefficient sets: 0x8000 gives 32.
            const std::int64_t entry = (std::int64_t{fraction[k]} * 64) >> 16;
            dmem_store_u16(kLaneInputs, 2u * static_cast<std::uint32_t>(k), input_address(k));
            dmem_store_u16(kLaneCoefficients, 2u * static_cast<std::uint32_t>(k),
                               acc_clamped_low(entry * k_elem(kK060, 4) + std::int64_t{k_elem_u(kK050, k)} * kResampleTable));
        }
        std::int16_t result[8];
        for (int k = 0; k < 8; k++) {
            const std::uint32_t taps = dmem_load_u16(kLaneInputs, 2u * static_cast<std::uint32_t>(k));
            const std::uint32_t coefficients = dmem_load_u16(kLaneCoefficients, 2u * static_cast<std::uint32_t>(k));
            std::int16_t m[4];
            for (std::uint32_t j = 0; j < 4; j++) {
                // Each product is rounded and saturated alone, then the four are added in
                // saturating pairs. The order matters: 30000 + 10000 stops at 32767, and adding
                // -20000 then gives 12767 instead of 20000.
                m[j] = clamp16((2 * std::int64_t{dmem_load_s16(taps, 2 * j)} * dmem_load_s16(coefficients, 2 * j) + 0x8000) >> 16);
            }
            result[k] = clamp16(std::int64_t{clamp16(m[0] + m[1])} + clamp16(m[2] + m[3]));
        }
        Lanes gathered;
        for (int k = 0; k < 8; k++) {
            // Lanes 0 to 3 are built from results 0 to 3 and lanes 4 to 7 from results 4 to 7,
            // weighted by four constant vectors.
            const int lane = k < 4 ? 0 : 4;
            const std::int64_t acc = std::int64_t{k_elem_u(kK070, k)} * result[lane] +
                                     std::int64_t{k_elem_u(kK080, k)} * result[lane + 1] +
                                     std::int64_t{k_elem_u(kK090, k)} * result[lane + 2] +
                                     std::int64_t{k_elem_u(kK0A0, k)} * result[lane + 3];
            gathered[k] = acc_clamped_low(wrap48(acc));
        }
        store_q(kVecOut, out, gathered);
    }

    // The state for the next output: its four taps, fraction, and the input to realign with.
    advance();
    // Where the next output's taps begin, one step past the last block; these 8 bytes become the
    // start of the next call's input.
    const std::uint16_t next = input_address(0);
    copy_dmem(kScratch, next, 8);
    dmem_store_u16(kScratch + 8, 0, fraction[0]);
    // If next + 8 lies 0x124 bytes past the input start, d is 4: the 16 bytes saved begin 4 bytes
    // earlier and the stored distance is 12. A realigning call places them at in - 16 and starts
    // at in - 12, the same sample.
    const std::uint16_t d = static_cast<std::uint16_t>((next + 8 - in) & 15);
    dmem_store_u16(kScratch + 10, 0, static_cast<std::uint16_t>(d != 0 ? 16 - d : 0));
    copy_dmem(kScratch + 16, static_cast<std::uint16_t>(next + 8 - d), 16);
    dma_out(kScratch, dmem_load_u32(kResampleStateAddress), 32);
}

// Mixes the input into dry left/right and wet left/right with per-lane volumes that ramp by a
// 16.16 rate toward their targets.
void AudioTask::envelope_mixer(bool state_loaded) {
    const std::uint32_t f = flags();
    const bool aux = (f & kFlagAux) != 0;
    const bool init = (f & kFlagInit) != 0 && !state_loaded;
    std::uint32_t in = field(kIn);
    std::uint32_t dry_left = field(kOut);
    const std::uint32_t count = field(kCount);
    std::uint32_t dry_right = field(kDryRight);
    // Without aux both wet mixes still run, but into the sink block.
    std::uint32_t wet_left = aux ? field(kWetLeft) : kWetSink;
    std::uint32_t wet_right = aux ? field(kWetRight) : kWetSink;
    const std::uint32_t state = resolve(w1_);
    constexpr std::uint32_t kParams = kScratch + 64;
    // Targets, rates and gains are copied from the command state only on init. A continued ramp
    // takes them from its saved state, so later set volume commands do not alter it.
    if (init) {
        copy_dmem(kParams, kEnvelopeParams, 16);
    } else if (!state_loaded) {
        dma_in(kScratch, state, 80);
    }
    std::int16_t p[8];
    for (int i = 0; i < 8; i++) p[i] = dmem_load_s16(kParams, 2u * static_cast<std::uint32_t>(i));

    // A channel counts as rising when the whole part of its rate is at least 1. The rate
    // multiplies the volume once per block, so 0x00010000 holds it steady and 0x0000FFFF lowers
    // it.
    EnvelopeChannel channels[2] = {
        {{}, {}, p[0], p[1], static_cast<std::uint16_t>(p[2]), p[1] >= 1},
        {{}, {}, p[3], p[4], static_cast<std::uint16_t>(p[5]), p[4] >= 1},
    };
    const std::int16_t dry = p[6];
    const std::int16_t wet = p[7];
    for (int c = 0; c < 2; c++) {
        EnvelopeChannel& ch = channels[c];
        if (init) {
            const std::int16_t v = dmem_load_s16(c == 0 ? kLeftVolume : kRightVolume);
            // Spreads the first step over the eight lanes: the volume after one block, less the
            // volume now, weighted by k0b0 per lane. From 0x1000 at rate 2.0 the difference is
            // 0x1000, and a weight of 0x8000 adds 0x0800.
            const std::int64_t q = wrap48(std::int64_t{v} * ch.rate_low + std::int64_t{v} * ch.rate_high * 65536);
            const std::int16_t q_high = clamp16(q >> 16);
            const std::uint16_t d_low = acc_clamped_low(q);
            const std::int16_t d_high = clamp16(std::int64_t{q_high} - v);
            for (int k = 0; k < 8; k++) {
                const std::int64_t k0b0 = k_elem_u(kK0B0, k);
                const std::int64_t acc = wrap48(((k0b0 * d_low) >> 16) + k0b0 * d_high +
                                                std::int64_t{k_elem(kK050, k)} * v * 65536);
                ch.high[k] = static_cast<std::uint16_t>(clamp16(acc >> 16));
                ch.low[k] = acc_clamped_low(acc);
            }
        } else {
            const std::uint32_t at = kScratch + 32u * static_cast<std::uint32_t>(c);
            for (int k = 0; k < 8; k++) {
                ch.high[k] = dmem_load_u16(at, 2u * static_cast<std::uint32_t>(k));
                ch.low[k] = dmem_load_u16(at + 16, 2u * static_cast<std::uint32_t>(k));
            }
        }
    }
    const auto advance = [](EnvelopeChannel& ch) {
        for (int k = 0; k < 8; k++) {
            const std::int64_t vh = s16(ch.high[k]);
            // A 16.16 by 16.16 product built from four partial products. Volume 0x1000 at rate 1.5
            // gives 0x0800 from the fraction and 0x1000 from the whole part, so 0x1800.
            const std::int64_t vl = ch.low[k];
            const std::int64_t acc = wrap48(((vl * ch.rate_low) >> 16) + vh * ch.rate_low + vl * ch.rate_high +
                                            vh * ch.rate_high * 65536);
            std::int16_t high = clamp16(acc >> 16);
            ch.low[k] = acc_clamped_low(acc);
            if (ch.rising) {
                // Stops the ramp at its target. The rising test compares unsigned values and the
                // falling test signed ones, and the low half keeps the product's own bits even
                // when the high half is capped.
                high = static_cast<std::uint16_t>(high) < static_cast<std::uint16_t>(ch.target) ? high : ch.target;
            } else {
                high = high > ch.target ? high : ch.target;
            }
            ch.high[k] = static_cast<std::uint16_t>(high);
        }
    };

    const std::int16_t k6 = k_elem(kK000, 6);
    std::uint32_t blocks = count == 0 ? 1 : blocks_of(count, 16);
    // Init processes at least two blocks, even for a count of 16. The range checks below use the
    // raised number.
    if (init && blocks < 2) blocks = 2;
    const bool vectorized = kernels_ != nullptr && blocks_inside(in, blocks, 16) && blocks_inside(dry_left, blocks, 16) &&
                            blocks_inside(dry_right, blocks, 16) && blocks_inside(wet_left, aux ? blocks : 1, 16) &&
                            blocks_inside(wet_right, aux ? blocks : 1, 16);
    if (vectorized) {
        const EnvelopeMix mix{in, dry_left, dry_right, wet_left, wet_right, aux, blocks, init, dry, wet, k6};
        kernels_->envelope_mix(vu_, mix, channels);
    }
    for (std::uint32_t block = 0; block < (vectorized ? 0 : blocks); block++) {
        // Saved volumes are those of the last block mixed, so a continued ramp steps before its
        // first block. On init the lanes already hold the first block's volumes.
        if (!(init && block == 0)) {
            advance(channels[0]);
            advance(channels[1]);
        }
        const Lanes input = load_q(kVecIn, in);
        // Reloads the destination on each call, so when two outputs name the same buffer the
        // second mix adds to the first.
        const auto mix_into = [&](std::uint32_t addr, const EnvelopeChannel& ch, std::int16_t gain) {
            Lanes x = load_q(kVecOut, addr);
            for (int k = 0; k < 8; k++) {
                // Volume times gain with rounding: 0x4000 by 0x4000 gives 0x2000.
                const std::int16_t g = clamp16((2 * std::int64_t{s16(ch.high[k])} * gain + 0x8000) >> 16);
                x[k] = static_cast<std::uint16_t>(mul_frac_sum(s16(x[k]), k6, s16(input[k]), g));
            }
            store_q(kVecOut, addr, x);
        };
        mix_into(dry_left, channels[0], dry);
        mix_into(dry_right, channels[1], dry);
        mix_into(wet_left, channels[0], wet);
        mix_into(wet_right, channels[1], wet);
        in += 16;
        dry_left += 16;
        dry_right += 16;
        if (aux) {
            wet_left += 16;
            wet_right += 16;
        }
    }
    for (int c = 0; c < 2; c++) {
        const std::uint32_t at = kScratch + 32u * static_cast<std::uint32_t>(c);
        for (int k = 0; k < 8; k++) {
            dmem_store_u16(at, 2u * static_cast<std::uint32_t>(k), channels[c].high[k]);
            dmem_store_u16(at + 16, 2u * static_cast<std::uint32_t>(k), channels[c].low[k]);
        }
    }
    // Saves both channels' volumes, 32 bytes each, followed by the 16 bytes of parameters that the
    // next continued command needs.
    dma_out(kScratch, state, 80);
}

// A second-order recursive filter with the coefficients load ADPCM book put at 0x4C0.
void AudioTask::pole_filter(bool state_loaded) {
    std::uint32_t in = field(kIn);
    std::uint32_t out = field(kOut);
    const std::uint32_t count = field(kCount);
    const std::int16_t gain = s16(static_cast<std::uint16_t>(w0_));
    const std::uint32_t state = resolve(w1_);
    // Returns before the state or the codebook is touched, so an empty command leaves the filter's
    // history as it was.
    if (count == 0) {
        return;
    }
    std::int16_t l1 = 0;
    std::int16_t l2 = 0;
    if (!(flags() & kFlagInit) || state_loaded) {
        if (!state_loaded) dma_in(kScratch, state, 8);
        // The state is the last four outputs; only the newest two feed the filter.
        l1 = dmem_load_s16(kScratch + 4);
        l2 = dmem_load_s16(kScratch + 6);
    }
    std::int16_t h1[8];
    std::int16_t h2[8];
    std::int16_t h2s[8];
    const std::uint16_t gain4 = static_cast<std::uint16_t>(4 * gain);
    for (std::uint32_t i = 0; i < 8; i++) {
        h1[i] = dmem_load_s16(kBook, 2 * i);
        h2[i] = dmem_load_s16(kBook + 16, 2 * i);
        // Folds the gain into the second row ahead of time. Gain 0x2000 makes gain4 0x8000, so a
        // coefficient of 1000 becomes 500.
        h2s[i] = static_cast<std::int16_t>((std::int64_t{h2[i]} * gain4) >> 16);
        // The scaled row replaces the loaded one in data memory, so a later command that reads it
        // sees scaled values unless the book is loaded again.
        dmem_store_u16(kBook + 16, 2 * i, static_cast<std::uint16_t>(h2s[i]));
    }
    const std::uint32_t blocks = blocks_of(count, 16);
    if (kernels_ != nullptr && blocks_inside(in, blocks, 4) && blocks_inside(out, blocks, 4)) {
        kernels_->pole_filter(in, out, blocks, l1, l2, h1, h2, h2s, gain);
        dma_out(out + 16 * blocks - 8, state, 8);
        return;
    }
    for (std::uint32_t block = 0; block < blocks; block++, in += 16, out += 16) {
        std::int16_t x[8];
        // The block is read in full before its outputs are stored, so filtering in place works.
        for (std::uint32_t i = 0; i < 8; i++) x[i] = dmem_load_s16(in, 2 * i);
        std::int16_t y[8];
        for (int i = 0; i < 8; i++) {
            // The previous output takes the unscaled coefficient, while earlier inputs take the
            // scaled one because their gain is not applied elsewhere.
            std::uint32_t sum = static_cast<std::uint32_t>(h1[i] * l1) + static_cast<std::uint32_t>(h2[i] * l2);
            for (int j = 0; j < i; j++) {
                sum += static_cast<std::uint32_t>(h2s[i - 1 - j] * x[j]);
            }
            sum += static_cast<std::uint32_t>(gain * x[i]);
            // Multiplying by 4 before the shift makes a gain of 0x4000 equal to one: an input of
            // 100 contributes 100.
            y[i] = clamp16((std::int64_t{static_cast<std::int32_t>(sum)} * 4) >> 16);
        }
        for (std::uint32_t i = 0; i < 8; i++) dmem_store_u16(out, 2 * i, static_cast<std::uint16_t>(y[i]));
        l1 = y[6];
        l2 = y[7];
    }
    dma_out(out - 8, state, 8);
}

// Both addresses come from the command, but the length comes from the last set buffers and rounds
// up to 32 bytes: a count of 40 mixes 64.
void AudioTask::mixer() {
    const std::uint32_t count = field(kCount);
    const std::int16_t gain = s16(static_cast<std::uint16_t>(w0_));
    std::uint32_t in = kBufferBase + (w1_ >> 16);
    std::uint32_t out = kBufferBase + (w1_ & 0xFFFFu);
    const std::int16_t k6 = k_elem(kK000, 6);
    const std::uint32_t halves = 2 * blocks_of(count, 32);
    if (kernels_ != nullptr && blocks_inside(in, halves, 16) && blocks_inside(out, halves, 16)) {
        kernels_->mix(vu_, in, out, halves, gain, k6);
        return;
    }
    for (std::uint32_t half = 0; half < halves; half++, in += 16, out += 16) {
        const Lanes input = load_q(kVecIn, in);
        Lanes x = load_q(kVecOut, out);
        for (int k = 0; k < 8; k++) {
            x[k] = static_cast<std::uint16_t>(mul_frac_sum(s16(x[k]), k6, s16(input[k]), gain));
        }
        store_q(kVecOut, out, x);
    }
}

// The count is bytes per channel, so the output takes twice as much: 16 bytes from each side fill
// 32, ordered left, right, left, right.
void AudioTask::interleave() {
    const std::uint32_t count = field(kCount);
    std::uint32_t out = field(kOut);
    std::uint32_t left = kBufferBase + (w1_ >> 16);
    std::uint32_t right = kBufferBase + (w1_ & 0xFFFFu);
    const std::uint32_t blocks = blocks_of(count, 16);
    if (kernels_ != nullptr && blocks_inside(left, blocks, 16) && blocks_inside(right, blocks, 16) &&
        blocks_inside(out, blocks, 4, 32)) {
        kernels_->interleave(vu_, left, right, out, blocks);
        return;
    }
    for (std::uint32_t b = 0; b < blocks; b++, left += 16, right += 16, out += 32) {
        // Both sides are loaded before the output is written, so an overlap within one block does
        // not disturb its samples.
        const Lanes l = load_q(kVecLeft, left);
        const Lanes r = load_q(kVecRight, right);
        for (std::uint32_t k = 0; k < 8; k++) {
            dmem_store_u16(out, 4 * k, l[k]);
            dmem_store_u16(out, 4 * k + 2, r[k]);
        }
    }
}

}  // namespace

// The microcode address is ignored, since this runner has just one microcode to run.
std::uint32_t run_audio_task(std::uint8_t* rdram, std::uint32_t) { return aspMain(rdram); }

}  // namespace rsp

std::uint32_t aspMain(std::uint8_t* rdram) {
    // A fresh object gives each task zeroed vector registers; what it receives from outside is in
    // data memory and RDRAM.
    rsp::AudioTask task(rdram);
    return task.run();
}
