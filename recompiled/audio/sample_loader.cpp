// A voice's sample loader: picks the wave to play, brings its bytes in through the sound driver's
// DMA routine and writes the commands that load (and, for ADPCM waves, decode) them into data
// memory, looping and ending as the wave's loop says. Audio thread only. The wave tables, loops
// and codebooks come from the sound banks of the ROM: a record that leads outside memory is
// reported and not followed.
#include <algorithm>
#include <cstdio>
#include <string>

#include "recomp/game_code.hpp"
#include "audio/audio_commands.hpp"
#include "recomp/report_once.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

using game::LoaderUnit;
using game::SynthUnit;
using game::WaveLoop;
using game::WaveTable;
using game::audio::CommandWriter;
using game::audio::kPhysicalMask;

namespace {

constexpr std::int32_t kFrameBytes = 9;     // one ADPCM frame ...
constexpr std::int32_t kFrameSamples = 16;  // ... decodes to this many samples
constexpr std::int32_t kFrameShift = 4;
constexpr std::int32_t kForever = -1;
constexpr std::uint32_t kBookHead = 8;     // order and predictor count before the table
constexpr std::int32_t kBookEntryBytes = 16;

// Each kind of damage is reported once.
enum class Damage { kWaveTable, kLoop, kCodebook, kEmptyLoop, kCount };
void report_once(Damage damage, std::uint32_t address) {
    char text[160];
    if (damage == Damage::kEmptyLoop) {
        std::snprintf(text, sizeof text, "A sound's loop at 0x%08X does not end after it starts; the sound plays without it",
                      address);
        recomp::report_once("sample loader: a loop that does not end", text);
        return;
    }
    const char* what = damage == Damage::kWaveTable ? "wave table" : damage == Damage::kLoop ? "loop" : "codebook";
    std::snprintf(text, sizeof text, "A sound's %s at 0x%08X lies outside memory; the loader does not follow it", what,
                  address);
    recomp::report_once(std::string("sample loader: a ") + what + " outside memory", text);
}

// The loop a wave names, or 0: none, one outside memory, or one that does not end after it starts
// (restarting it would never fill a request).
std::uint32_t wave_loop(std::uint8_t* rdram, const WaveTable& wave) {
    const std::uint32_t loop = wave.loop();
    if (loop != 0 && !recomp::console_memory_range_valid(loop, WaveLoop::kSize)) {
        report_once(Damage::kLoop, loop);
        return 0;
    }
    if (loop != 0) {
        const WaveLoop bounds(rdram, loop);
        if (bounds.start() < 0 || bounds.end() <= bounds.start()) {
            report_once(Damage::kEmptyLoop, loop);
            return 0;
        }
    }
    return loop;
}

// The wave a loader plays, or 0 when it has none that lies in memory.
std::uint32_t loader_wave(const LoaderUnit& loader) {
    const std::uint32_t wave = loader.wave_table();
    return wave != 0 && recomp::console_memory_range_valid(wave, WaveTable::kSize) ? wave : 0;
}

std::uint32_t dma(std::uint8_t* rdram, RegisterContext* ctx, const LoaderUnit& loader, std::uint32_t from,
                  std::int32_t bytes) {
    return recomp::call_address<std::uint32_t>(rdram, ctx, loader.dma(), from, bytes, loader.dma_state());
}

// The set-buffer count of a load of bytes starting align bytes before a doubleword boundary.
std::uint32_t load_count(std::int32_t bytes, std::uint32_t align) {
    return ((static_cast<std::uint32_t>(bytes) + align) & ~7u) + 8;
}

// Commands of one ADPCM chunk through the chunk routine.
std::uint32_t adpcm_chunk(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t list, std::int32_t bytes,
                          const LoaderUnit& loader, std::uint32_t in, std::uint32_t flags, std::uint32_t out,
                          std::int32_t samples) {
    recomp::Frame frame(ctx, 0x20);
    return recomp::call<std::uint32_t>(rdram, ctx, func_8009B890, list, bytes, loader.address(), in, flags, out,
                                       samples);
}

std::int32_t at_least_zero(std::int32_t v) { return v > 0 ? v : 0; }
std::uint32_t unsigned_min(std::int32_t a, std::int32_t b) {
    return std::min(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b));
}
// Whether this request runs past the loop's end into another pass of the loop. A loop that does
// not end after it starts (words no wave set) never restarts.
bool loops_now(const LoaderUnit& loader, std::int32_t pos, std::int32_t count) {
    return static_cast<std::uint32_t>(pos + count) > static_cast<std::uint32_t>(loader.loop_end()) &&
           loader.loop_count() != 0 && loader.loop_end() > loader.loop_start() && loader.loop_start() >= 0;
}
void count_loop(const LoaderUnit& loader) {
    if (loader.loop_count() != kForever && loader.loop_count() != 0) {
        loader.set_loop_count(loader.loop_count() - 1);
    }
}

}  // namespace

// Loader parameters: a0 loader, a1 code, a2 value; code 5 sets the wave (and the pull that fits
// its kind), code 4 rewinds it. Other codes change nothing.
void func_8009B310(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [loader_addr, code, value] = recomp::args<std::uint32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const LoaderUnit loader(rdram, loader_addr);
    if (code == SynthUnit::kSetWaveTable) {
        if (!recomp::console_memory_range_valid(value, WaveTable::kSize)) {
            report_once(Damage::kWaveTable, value);
            return;
        }
        const WaveTable wave(rdram, value);
        loader.set_wave_table(value);
        loader.set_sample(0);
        loader.set_memory(wave.sample_data());
        const std::uint8_t kind = wave.type();
        if (kind != WaveTable::kAdpcm && kind != WaveTable::kRaw16) {
            return;
        }
        const std::uint32_t loop_addr = wave_loop(rdram, wave);
        if (kind == WaveTable::kAdpcm) {
            loader.unit().set_pull(game::kLoaderAdpcmPull);
            wave.set_length(wave.length() / kFrameBytes * kFrameBytes);
            const std::uint32_t book = wave.book();
            if (recomp::console_memory_range_valid(book, kBookHead)) {
                const game::AdpcmBook codebook(rdram, book);
                loader.set_book_size(kBookEntryBytes * codebook.order() * codebook.predictors());
            } else {
                report_once(Damage::kCodebook, book);
                loader.set_book_size(0);
            }
        } else {
            loader.unit().set_pull(game::kLoaderRawPull);
        }
        if (loop_addr != 0) {
            const WaveLoop loop(rdram, loop_addr);
            loader.set_loop_start(loop.start());
            loader.set_loop_end(loop.end());
            loader.set_loop_count(loop.count());
            if (kind == WaveTable::kAdpcm) {
                recomp::call(rdram, ctx, func_8009D7D0, loop.state_address(), loader.loop_state(),
                             static_cast<std::int32_t>(WaveLoop::kStateCount));
            }
        } else {
            loader.set_loop_start(0);
            loader.set_loop_end(0);
            loader.set_loop_count(0);
        }
    } else if (code == SynthUnit::kReset) {
        loader.set_last_sample(0);
        loader.set_first(1);
        loader.set_sample(0);
        const std::uint32_t wave_addr = loader_wave(loader);
        if (wave_addr != 0) {
            const WaveTable wave(rdram, wave_addr);
            loader.set_memory(wave.sample_data());
            const std::uint32_t loop_addr = wave_loop(rdram, wave);
            if ((wave.type() == WaveTable::kAdpcm || wave.type() == WaveTable::kRaw16) && loop_addr != 0) {
                loader.set_loop_count(WaveLoop(rdram, loop_addr).count());
            }
        }
    }
}

// One ADPCM chunk: a0 list, a1 compressed bytes, a2 loader, a3 input offset, stack 0x10 flags,
// 0x14 output offset, 0x18 samples; loads the bytes (when there are any) and decodes them.
void func_8009B890(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [list, compressed, loader_addr, in, flags, out, samples] =
        recomp::args<std::uint32_t, std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                     std::int32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const LoaderUnit loader(rdram, loader_addr);
    CommandWriter writer(rdram, list);
    std::uint32_t align = 0;
    if (compressed > 0) {
        const std::uint32_t at = dma(rdram, ctx, loader, loader.memory(), compressed);
        align = at & 7;
        const std::int32_t bytes = compressed + static_cast<std::int32_t>(align);
        writer.set_buffer(in, 0, static_cast<std::uint32_t>((bytes - (bytes & 7)) + 8));
        writer.load(at - align);
    }
    if ((flags & game::audio::kLoopRestart) != 0) {
        writer.set_loop(loader.loop_state() & kPhysicalMask);
    }
    writer.set_buffer(in + align, out, 2 * static_cast<std::uint32_t>(samples));
    writer.adpcm(flags, loader.state() & kPhysicalMask);
    loader.set_first(0);
    recomp::set_result(ctx, writer.end());
}

// ADPCM pull: a0 loader, a1 output offset word, a2 samples, a3 sample offset, stack 0x10 list;
// decodes the samples asked for at the output offset, through the loop and past the wave's end.
void func_8009B9BC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [loader_addr, out_word, requested, offset, list] =
        recomp::args<std::uint32_t, std::uint32_t, std::int32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    static_cast<void>(offset);
    recomp::Frame frame(ctx, 0x58);
    const LoaderUnit loader(rdram, loader_addr);
    const std::uint32_t wave_addr = loader_wave(loader);
    if (requested == 0 || wave_addr == 0) {
        recomp::set_result(ctx, list);
        return;
    }
    const WaveTable wave(rdram, wave_addr);
    CommandWriter writer(rdram, list);
    writer.load_table(static_cast<std::uint32_t>(loader.book_size()), (wave.book() + kBookHead) & kPhysicalMask);
    std::uint32_t end = writer.end();

    std::int32_t count = requested;
    std::int32_t pos = loader.sample();
    std::int32_t last = loader.last_sample();
    const std::uint32_t out_at = out_word;
    const auto out = [&] { return static_cast<std::uint32_t>(recomp::load_s16(rdram, out_at)); };
    const auto advance_out = [&](std::int32_t by) {
        recomp::store_s16(rdram, out_at, static_cast<std::int16_t>(recomp::load_s16(rdram, out_at) + by));
    };
    const bool looped = loops_now(loader, pos, count);
    std::int32_t n_sam = looped ? loader.loop_end() - pos : count;
    const std::int32_t n_left = last != 0 ? kFrameSamples - last : 0;
    std::int32_t t_sam = at_least_zero(n_sam - n_left);
    std::int32_t frames = (t_sam + kFrameSamples - 1) >> kFrameShift;
    const std::int32_t bytes = kFrameBytes * frames;

    if (looped) {
        end = adpcm_chunk(rdram, ctx, end, bytes, loader, 0, static_cast<std::uint32_t>(loader.first()), out(),
                          t_sam);
        advance_out(last != 0 ? 2 * last : 2 * kFrameSamples);
        const std::int32_t loop_start = loader.loop_start();
        last = loop_start & (kFrameSamples - 1);
        loader.set_memory(wave.sample_data() +
                          static_cast<std::uint32_t>(kFrameBytes) *
                              ((static_cast<std::uint32_t>(loop_start) >> kFrameShift) + 1));
        pos = loop_start;
        std::uint32_t moved_to = out();
        while (n_sam < count) {
            count -= n_sam;
            const std::uint32_t chunk_out =
                (moved_to + static_cast<std::uint32_t>(2 * kFrameSamples * (frames + 1))) & ~31u;
            moved_to += 2 * static_cast<std::uint32_t>(n_sam);
            count_loop(loader);
            n_sam = static_cast<std::int32_t>(unsigned_min(count, loader.loop_end() - loop_start));
            t_sam = at_least_zero(n_sam - kFrameSamples + last);
            frames = (t_sam + kFrameSamples - 1) >> kFrameShift;
            end = adpcm_chunk(rdram, ctx, end, kFrameBytes * frames, loader, 0,
                              static_cast<std::uint32_t>(loader.first()) | game::audio::kLoopRestart, chunk_out,
                              t_sam);
            CommandWriter move(rdram, end);
            move.dmem_move(chunk_out + 2 * static_cast<std::uint32_t>(last), moved_to,
                           2 * static_cast<std::uint32_t>(n_sam));
            end = move.end();
        }
        loader.set_last_sample((count + last) & (kFrameSamples - 1));
        loader.set_sample(pos + count);
        loader.set_memory(loader.memory() + static_cast<std::uint32_t>(kFrameBytes * frames));
        recomp::set_result(ctx, end);
        return;
    }

    n_sam = kFrameSamples * frames;
    const std::int32_t over = at_least_zero(static_cast<std::int32_t>(
        loader.memory() + static_cast<std::uint32_t>(bytes) - (wave.sample_data() + static_cast<std::uint32_t>(wave.length()))));
    const std::int32_t n_over = std::min(over / kFrameBytes * kFrameSamples, n_left + n_sam);
    bool decoded = false;
    if (n_over - (n_over & (kFrameSamples - 1)) < count) {
        end = adpcm_chunk(rdram, ctx, end, bytes - over, loader, 0, static_cast<std::uint32_t>(loader.first()), out(),
                          n_sam - n_over);
        advance_out(last != 0 ? 2 * last : 2 * kFrameSamples);
        loader.set_last_sample((count + last) & (kFrameSamples - 1));
        loader.set_sample(pos + count);
        decoded = true;
    } else {
        loader.set_last_sample(0);
    }
    loader.set_memory(loader.memory() + static_cast<std::uint32_t>(kFrameBytes * frames));
    if (n_over != 0) {
        loader.set_last_sample(0);
        const std::int32_t start = decoded ? 2 * (n_left + n_sam - n_over) : 0;
        CommandWriter clear(rdram, end);
        clear.clear(out() + static_cast<std::uint32_t>(start), 2 * static_cast<std::uint32_t>(n_over));
        end = clear.end();
    }
    recomp::set_result(ctx, end);
}

// Raw 16-bit pull: a0 loader, a1 output offset word, a2 samples, a3 sample offset, stack 0x10
// list; loads the samples asked for at the output offset, through the loop and past the end.
void func_8009B4E4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [loader_addr, out_word, requested, offset, list] =
        recomp::args<std::uint32_t, std::uint32_t, std::int32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    static_cast<void>(offset);
    recomp::Frame frame(ctx, 0x48);
    const LoaderUnit loader(rdram, loader_addr);
    const std::uint32_t wave_addr = loader_wave(loader);
    if (requested == 0 || wave_addr == 0) {
        recomp::set_result(ctx, list);
        return;
    }
    const WaveTable wave(rdram, wave_addr);
    CommandWriter writer(rdram, list);
    std::int32_t count = requested;
    const std::int32_t pos = loader.sample();
    const std::uint32_t out_at = out_word;
    const auto out = [&] { return static_cast<std::uint32_t>(recomp::load_s16(rdram, out_at)); };
    const auto load_at = [&](std::uint32_t in, std::int32_t bytes) {
        const std::uint32_t at = dma(rdram, ctx, loader, loader.memory(), bytes);
        const std::uint32_t align = at & 7;
        writer.set_buffer(in, 0, load_count(bytes, align));
        writer.load(at - align);
        return align;
    };

    if (loops_now(loader, pos, count)) {
        std::int32_t n_sam = loader.loop_end() - pos;
        const std::uint32_t align = n_sam > 0 ? load_at(out(), 2 * n_sam) : 0;
        recomp::store_s16(rdram, out_word, static_cast<std::int16_t>(out() + align));
        const std::int32_t loop_start = loader.loop_start();
        loader.set_memory(wave.sample_data() + 2 * static_cast<std::uint32_t>(loop_start));
        std::uint32_t op = out();
        while (n_sam < count) {
            op += 2 * static_cast<std::uint32_t>(n_sam);
            count -= n_sam;
            count_loop(loader);
            n_sam = static_cast<std::int32_t>(unsigned_min(count, loader.loop_end() - loop_start));
            const std::uint32_t dmem_align = (op & 7) != 0 ? 8 - (op & 7) : 0;
            const std::uint32_t rdram_align = load_at(op + dmem_align, 2 * n_sam);
            if (rdram_align != 0 || dmem_align != 0) {
                writer.dmem_move(op + rdram_align + dmem_align, op, 2 * static_cast<std::uint32_t>(n_sam));
            }
        }
        loader.set_sample(loop_start + count);
        loader.set_memory(loader.memory() + 2 * static_cast<std::uint32_t>(count));
        recomp::set_result(ctx, writer.end());
        return;
    }

    std::int32_t bytes = 2 * count;
    const std::int32_t past_end = static_cast<std::int32_t>(loader.memory() + static_cast<std::uint32_t>(bytes) -
                                                            (wave.sample_data() + static_cast<std::uint32_t>(wave.length())));
    const std::int32_t over = std::clamp(past_end, 0, std::max(bytes, 0));
    if (over < bytes) {
        std::uint32_t align = 0;
        if (count > 0) {
            bytes -= over;
            align = load_at(out(), bytes);
        }
        recomp::store_s16(rdram, out_word, static_cast<std::int16_t>(out() + align));
        loader.set_sample(pos + count);
    }
    loader.set_memory(loader.memory() + 2 * static_cast<std::uint32_t>(count));
    if (over != 0) {
        const std::int32_t start = at_least_zero(2 * count - over);
        writer.clear(static_cast<std::uint32_t>(start) + out(), static_cast<std::uint32_t>(over));
    }
    recomp::set_result(ctx, writer.end());
}
