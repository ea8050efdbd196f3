// The host replacements of the SDK's event, VI, RSP-task, controller and audio-interface
// routines. Each reads its arguments from the register context by the o32 convention, calls the
// emulated OS and writes its result back. They run on the game thread that calls them; the VI
// and event operations take the events mutex themselves.

#include <array>
#include <cstdint>

#include "n64os/audio_interface.hpp"
#include "n64os/controller_interface.hpp"
#include "n64os/event_threads.hpp"
#include "n64os/events.hpp"
#include "n64os/sdk_records.hpp"
#include "n64os/video_interface.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recomp/register_context.hpp"
#include "recomp/replacements.hpp"

namespace {

using recomp::arg_u32;

// The runtime's pad records: a port that gives no reading keeps what it last read.
std::array<n64os::HostPad, n64os::kControllerPorts> g_pads{};

// The results that travel zero-extended in v0.
void set_return_unsigned(RegisterContext* ctx, std::uint32_t v) { ctx->r[reg::v0] = v; }

}  // namespace

// a0 event, a1 queue, a2 message.
void osSetEventMesg_recomp(std::uint8_t*, RegisterContext* ctx) {
    n64os::bind_event_message(arg_u32(ctx, reg::a0), arg_u32(ctx, reg::a1), arg_u32(ctx, reg::a2));
}

// a0 mode record.
void osViSetMode_recomp(std::uint8_t* rdram, RegisterContext* ctx) { n64os::vi_set_mode(rdram, arg_u32(ctx, reg::a0)); }

// a0: its low byte non-zero blanks the screen.
void osViSetBlank_recomp(std::uint8_t*, RegisterContext* ctx) { n64os::vi_set_blank(arg_u32(ctx, reg::a0) & 0xFF); }

// a0 queue, a1 message, a2 retrace count.
void osViSetEvent_recomp(std::uint8_t*, RegisterContext* ctx) {
    n64os::vi_set_event(arg_u32(ctx, reg::a0), arg_u32(ctx, reg::a1), arg_u32(ctx, reg::a2));
}

void osViGetCurrentFramebuffer_recomp(std::uint8_t*, RegisterContext* ctx) {
    recomp::set_return(ctx, n64os::vi_current_framebuffer());
}

void osViGetNextFramebuffer_recomp(std::uint8_t*, RegisterContext* ctx) {
    recomp::set_return(ctx, n64os::vi_next_framebuffer());
}

// a0 framebuffer.
void osViSwapBuffer_recomp(std::uint8_t*, RegisterContext* ctx) { n64os::vi_swap_buffer(arg_u32(ctx, reg::a0)); }

// a0 feature bits.
void osViSetSpecialFeatures_recomp(std::uint8_t*, RegisterContext* ctx) {
    n64os::vi_set_special_features(arg_u32(ctx, reg::a0));
}

// a0 task.
void osSpTaskStartGo_recomp(std::uint8_t* rdram, RegisterContext* ctx) {
    n64os::dispatch_rsp_task(rdram, arg_u32(ctx, reg::a0));
}

// a0 queue (not read), a1 address of the present-mask byte, a2 status array; v0 0.
void osContInit_recomp(std::uint8_t* rdram, RegisterContext* ctx) {
    std::uint8_t mask = 0;
    const std::int32_t result = n64os::probe_controllers(rdram, &mask, arg_u32(ctx, reg::a2));
    recomp::store_u8(rdram, arg_u32(ctx, reg::a1), mask);
    recomp::set_return(ctx, result);
}

// a0 queue (not read); v0 0.
void osContStartReadData_recomp(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::set_return(ctx, n64os::begin_pad_read(rdram));
}

// a0 pad array: every served port that was read gets button, stick and errno 0; ports with an
// error are not written.
void osContGetReadData_recomp(std::uint8_t* rdram, RegisterContext* ctx) {
    n64os::read_pads(g_pads);
    const std::uint32_t array = arg_u32(ctx, reg::a0);
    for (int port = 0; port < n64os::served_controller_ports(); port++) {
        const n64os::HostPad& pad = g_pads[static_cast<std::size_t>(port)];
        if (pad.error != 0) {
            continue;
        }
        const n64os::OSContPad out = n64os::OSContPad::port(rdram, array, port);
        out.set_button(pad.button);
        out.set_stick_x(pad.stick_x);
        out.set_stick_y(pad.stick_y);
        out.set_error(0);
    }
}

// a0 frequency in Hz; v0 = a0, zero-extended.
void osAiSetFrequency_recomp(std::uint8_t*, RegisterContext* ctx) {
    const std::uint32_t frequency = arg_u32(ctx, reg::a0);
    n64os::ai_set_frequency(frequency);
    set_return_unsigned(ctx, frequency);
}

// a0 buffer, a1 byte count; v0 0.
void osAiSetNextBuffer_recomp(std::uint8_t* rdram, RegisterContext* ctx) {
    n64os::ai_queue_buffer(rdram, arg_u32(ctx, reg::a0), arg_u32(ctx, reg::a1));
    recomp::set_return(ctx, 0);
}

// v0 bytes still to be played, zero-extended.
void osAiGetLength_recomp(std::uint8_t*, RegisterContext* ctx) { set_return_unsigned(ctx, n64os::ai_get_length()); }
