// The controller set-up (main thread, once at boot) and the controller thread (id 30, priority
// 80): one read per retrace once the game loop has taken the last, turned into per-action hold
// counters, pressed buttons and stick direction counters for the game loop. Game threads run one at a time, so the records need no
// lock.
#include "core/scheduler_messages.hpp"
#include "n64os/sdk_records.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

using game::ContPad;
using game::ControllerState;
using game::PlayerInput;

namespace {

constexpr std::uint32_t kPorts = 4;
constexpr std::uint8_t kStatusNoResponse = 0x08;

// Points each character's input word at the hold counters of its controller's record.
void refresh_character_pointers(std::uint8_t* rdram, const ControllerState& cs) {
    const game::PlayState play(rdram, game::kPlayState);
    for (std::uint32_t k = 0; k < ControllerState::kPortsCount; k++) {
        play.set_hold_counters(k, PlayerInput::element(rdram, cs.inputs(), cs.ports(k)).hold_address(0));
    }
}

// The counter of one stick axis: retraces beyond the threshold, signed by the side.
std::int32_t direction_counter(std::int32_t counter, std::int16_t now, std::int16_t before) {
    if (now >= PlayerInput::kStickThreshold) {
        return before <= -PlayerInput::kStickThreshold ? 1 : counter + 1;
    }
    if (now <= -PlayerInput::kStickThreshold) {
        return before >= PlayerInput::kStickThreshold ? -1 : counter - 1;
    }
    return 0;
}

// One read of one connected port into its record.
void step_record(const PlayerInput& r, const ContPad& pad) {
    std::uint16_t buttons = 0;
    std::int16_t x = 0, y = 0;
    if (pad.error() == 0) {
        buttons = pad.buttons();
        x = pad.stick_x();
        y = pad.stick_y();
        r.set_pressed(static_cast<std::uint16_t>((buttons ^ r.buttons()) & buttons));
        r.set_buttons(buttons);
        r.set_unusable(0);
    } else {
        r.set_unusable(1);
    }

    for (std::uint32_t b = 0; b < 16; b++) {
        const std::uint32_t a = r.action(b);
        if ((buttons & (1u << b)) != 0 && r.lock(a) == 0 && r.unusable() == 0) {
            r.set_hold(a, r.hold(a) + 1);
        } else {
            r.set_last_hold(a, r.hold(a));
            r.set_hold(a, 0);
        }
    }

    r.set_prev_stick_x(r.stick_x());
    r.set_prev_stick_y(r.stick_y());
    r.set_stick_x(x);
    r.set_stick_y(y);
    r.set_x_counter(direction_counter(r.x_counter(), x, r.prev_stick_x()));
    r.set_y_counter(direction_counter(r.y_counter(), y, r.prev_stick_y()));
}

// The end of every read (and of every retrace in the save-message mode): fresh input is there.
void input_ready(std::uint8_t* rdram, const ControllerState& cs) {
    refresh_character_pointers(rdram, cs);
    cs.set_read_pending(0);
    cs.set_read_done(1);
    game::GameState(rdram, game::kGameState).set_input_ready(1);
}

}  // namespace

// SI set-up: a0 SI queue, a1 its messages, a2 their count, a3 word kept; sp+0x10 controller state,
// sp+0x14 input records, sp+0x18/+0x1C two bytes kept. Probes controllers and EEPROM and prepares
// one input record per port; v0 = -1 when no controller was found.
void func_80001C38(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [queue, messages, count, kept, state, inputs, byte_1f4, byte_1f5] =
        recomp::args<std::uint32_t, std::uint32_t, std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                     std::uint8_t, std::uint8_t>(rdram, ctx);
    const ControllerState cs(rdram, state);
    recomp::Frame frame(ctx, 0x68);
    const std::uint32_t mask_byte = frame.at(0x5F);

    game::kControllerReadMessage.store(rdram, game::message_type::kControllerRead);
    recomp::call(rdram, ctx, osCreateMesgQueue_recomp, queue, messages, count);
    recomp::call(rdram, ctx, osSetEventMesg_recomp, n64os::kEventSi, queue, game::kControllerReadMessage.address);
    recomp::call(rdram, ctx, osContInit_recomp, queue, mask_byte, cs.status_address(0));
    const std::int32_t eeprom = recomp::call<std::int32_t>(rdram, ctx, osEepromProbe_recomp, queue);
    game::kEepromPresent.store(rdram, eeprom != 0 ? 1 : 0);

    const PlayerInput missing = PlayerInput::element(rdram, inputs, ControllerState::kNoPort);
    missing.set_unusable(1);
    missing.set_buttons(0);
    missing.set_stick_x(0);
    missing.set_stick_y(0);
    missing.set_prev_stick_x(0);
    missing.set_prev_stick_y(0);

    cs.set_found(0);
    for (std::uint32_t k = 0; k < ControllerState::kPortsCount; k++) {
        cs.set_ports(k, ControllerState::kNoPort);
        cs.set_port_pak_failed(k, 0);
    }

    const std::uint8_t mask = recomp::load_u8(rdram, mask_byte);
    for (std::uint32_t p = 0; p < kPorts; p++) {
        const PlayerInput r = PlayerInput::element(rdram, inputs, p);
        if ((mask & (1u << p)) == 0 || (cs.status(p).error() & kStatusNoResponse) != 0) {
            r.set_unusable(1);
        } else {
            cs.set_ports(cs.found(), static_cast<std::uint8_t>(p));
            cs.set_found(static_cast<std::uint8_t>(cs.found() + 1));
            r.set_unusable(0);
            const std::uint32_t pak = recomp::call<std::uint32_t>(rdram, ctx, os_stub_one_recomp, queue,
                                                                  cs.pak_records_address(p), p);
            cs.set_pak_result(p, recomp::low_byte(pak));
            if (cs.pak_result(p) == 0) {
                cs.set_pak_failed(1);
                cs.set_port_pak_failed(p, 1);
            }
        }
        for (std::uint32_t b = 0; b < PlayerInput::kActions; b++) {
            r.set_hold(b, 0);
            r.set_action(b, static_cast<std::uint16_t>(b));
            r.set_last_hold(b, 0);
            r.set_lock(b, 0);
        }
        r.set_buttons(0);
        r.set_pressed(0);
        r.set_stick_x(0);
        r.set_stick_y(0);
        r.set_prev_stick_x(0);
        r.set_prev_stick_y(0);
    }

    cs.set_inputs(inputs);
    cs.set_queue(queue);
    cs.set_read_pending(0);
    cs.set_kept_word(kept);
    cs.set_unknown_0x1F4(byte_1f4);
    cs.set_read_done(0);
    cs.set_unknown_0x1D0(10);
    cs.set_unknown_0x1F5(recomp::low_byte(byte_1f5 - 1u));
    recomp::set_result(ctx, cs.found() == 0 ? -1 : 0);
}

// Controller thread: a0 controller state. Starts a read on a retrace once the game loop has taken
// the last one and turns each completed read into the input records; returns after a stop message.
void func_800016D0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [state] = recomp::args<std::uint32_t>(rdram, ctx);
    const ControllerState cs(rdram, state);
    recomp::Frame frame(ctx, 0x90);
    const std::uint32_t pads = frame.at(0x58), running = frame.at(0x7F), msg_slot = frame.at(0x78);
    recomp::store_u8(rdram, running, 1);
    recomp::call(rdram, ctx, func_80000AE0, game::kGameScheduler.address, game::kControllerClient.address, cs.queue());

    while (recomp::load_u8(rdram, running) == 1) {
        recomp::call(rdram, ctx, osRecvMesg_recomp, cs.queue(), msg_slot, n64os::kMessageBlock);
        switch (recomp::load_u16(rdram, recomp::load_u32(rdram, msg_slot))) {
        case game::message_type::kRetrace: {
            const game::GameState game_state(rdram, game::kGameState);
            // A read starts only once the game loop has taken the last one (its input-ready
            // byte is back at 0). The console's loop takes every read within its retrace; a busy
            // host may hand this thread two retraces before the loop's next pass, and a press
            // counted 1 and then 2 before any pass saw it was lost (a menu's A, a scene's Start).
            if (game_state.current_mode() == game::GameState::kSaveMessageMode) {
                input_ready(rdram, cs);
            } else if (cs.found() != 0 && cs.read_pending() == 0 && game_state.input_ready() == 0) {
                cs.set_read_pending(1);
                recomp::call(rdram, ctx, func_80001BF8, cs.queue());
            }
            break;
        }
        case game::message_type::kControllerRead:
            recomp::call(rdram, ctx, osContGetReadData_recomp, pads);
            for (std::uint32_t i = 0; i < cs.found(); i++) {
                const std::uint32_t p = cs.ports(i);
                step_record(PlayerInput::element(rdram, cs.inputs(), p), ContPad::element(rdram, pads, p));
            }
            input_ready(rdram, cs);
            break;
        case game::message_type::kStopController:
            recomp::store_u8(rdram, running, 0);
            break;
        default:
            break;
        }
    }
}

// Read start: a0 SI queue; v0 = the result of starting the controller read.
void func_80001BF8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [queue] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::call(rdram, ctx, osContStartReadData_recomp, queue);
}

// Passes a0 and a1 + 10 to an SDK routine that answers 0 here; v0 = 0.
void func_80001C18(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, a1] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::call(rdram, ctx, os_stub_zero_recomp, a0, a1 + 10);
    recomp::set_result(ctx, 0);
}
