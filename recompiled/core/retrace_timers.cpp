// The retrace-driven counters. The scheduler thread steps the table on every retrace; game code
// on the game-loop thread initialises it, takes and releases entries. Game threads run one at a
// time, so no step sees a half-written entry.
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

using game::RetraceTimer;

namespace {

// The contents of a free entry.
void reset_entry(const RetraceTimer& t) {
    t.set_free(1);
    t.set_kind(RetraceTimer::kStopped);
    t.set_step(1);
    t.set_counter(0);
    t.set_period(1);
    t.set_value(0);
}

// The game's unsigned division, with its zero check.
std::uint32_t periods_done(std::uint32_t counter, std::uint32_t period) {
    if (period == 0) {
        do_break(game::address_of::func_80013BB0);
    }
    return counter / period;
}

}  // namespace

// Timer step: advances every entry in use of the table a0 with a1 entries by one retrace.
void func_80013BB0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [table, entries] = recomp::args<std::uint32_t, std::int32_t>(rdram, ctx);
    for (std::int32_t i = 0; i < entries; i++) {
        RetraceTimer t = RetraceTimer::element(rdram, table, static_cast<std::uint32_t>(i));
        if (t.free() != 0) {
            continue;
        }
        switch (t.kind()) {
        case RetraceTimer::kStopped:
            t.set_counter(0);
            break;
        case RetraceTimer::kRunning: {
            std::uint32_t counter = t.counter() + 1;
            t.set_counter(counter);
            if (periods_done(counter, t.period()) != 0) {
                t.set_counter(0);
                t.set_value(t.value() + t.step());
            }
            break;
        }
        case RetraceTimer::kStartFromZero:
        case RetraceTimer::kResume:
            if (t.kind() == RetraceTimer::kStartFromZero) {
                t.set_value(0);
            }
            t.set_kind(RetraceTimer::kRunning);
            t.set_counter(1);
            if (periods_done(1, t.period()) != 0) {
                t.set_counter(0);
                t.set_value(t.value() + t.step());
            }
            break;
        default:
            break;
        }
    }
}

// Timer table initialisation: every entry of a0 (a1 entries) becomes free; v0 = a1, or 0.
void func_80013CF0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [table, entries] = recomp::args<std::uint32_t, std::int32_t>(rdram, ctx);
    std::int32_t done = 0;
    for (; done < entries; done++) {
        reset_entry(RetraceTimer::element(rdram, table, static_cast<std::uint32_t>(done)));
    }
    recomp::set_result(ctx, done);
}

// Timer take: marks the first free entry in use and returns its index (0 also when none is free).
void func_80013DDC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [table, entries] = recomp::args<std::uint32_t, std::int32_t>(rdram, ctx);
    for (std::int32_t i = 0; i < entries; i++) {
        RetraceTimer t = RetraceTimer::element(rdram, table, static_cast<std::uint32_t>(i));
        if (t.free() == 1) {
            t.set_free(0);
            recomp::set_result(ctx, i);
            return;
        }
    }
    recomp::set_result(ctx, 0);
}

// Timer release: entry a1 of table a0 becomes free again (no bounds check); v0 = its address.
void func_80013ECC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [table, index] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    RetraceTimer t = RetraceTimer::element(rdram, table, index);
    reset_entry(t);
    recomp::set_result(ctx, t.address());
}
