/*
 * Keeps one process-wide copy of the host's callback tables, along with the error and thread-name
 * helpers that use it. Each installer overwrites one table, and the getters return references into
 * the same storage, so a reference taken earlier sees a later install. The copies are made without
 * a lock, so installation belongs before the start of the threads that read the tables.
 */
#include "n64os/callbacks.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/quick_exit.hpp"

namespace n64os {
namespace {

struct CallbackSets {
    RspRuntimeCallbacks rsp;
    RendererCallbacks renderer;
    AudioOutputCallbacks audio;
    ControllerCallbacks controller;
    ViEventCallbacks vi_events;
    ErrorCallbacks error;
    ThreadNameCallbacks thread_names;
};

// Built on first use, so an install or lookup made during static initialisation finds it ready.
CallbackSets& sets() {
    static CallbackSets s;
    return s;
}

}  // namespace

void install_callbacks(const RspRuntimeCallbacks& rsp, const RendererCallbacks& renderer,
                       const AudioOutputCallbacks& audio, const ControllerCallbacks& controller,
                       const ViEventCallbacks& vi_events, const ErrorCallbacks& error,
                       const ThreadNameCallbacks& thread_names) {
    install_rsp_callbacks(rsp);
    install_renderer_callbacks(renderer);
    install_audio_callbacks(audio);
    install_input_callbacks(controller);
    install_vi_event_callbacks(vi_events);
    install_error_callbacks(error);
    install_thread_name_callbacks(thread_names);
}

void install_rsp_callbacks(const RspRuntimeCallbacks& callbacks) { sets().rsp = callbacks; }
void install_renderer_callbacks(const RendererCallbacks& callbacks) { sets().renderer = callbacks; }
void install_audio_callbacks(const AudioOutputCallbacks& callbacks) { sets().audio = callbacks; }
void install_input_callbacks(const ControllerCallbacks& callbacks) { sets().controller = callbacks; }
void install_vi_event_callbacks(const ViEventCallbacks& callbacks) { sets().vi_events = callbacks; }
void install_error_callbacks(const ErrorCallbacks& callbacks) { sets().error = callbacks; }
void install_thread_name_callbacks(const ThreadNameCallbacks& callbacks) { sets().thread_names = callbacks; }

const RspRuntimeCallbacks& rsp_callbacks() { return sets().rsp; }
const RendererCallbacks& renderer_callbacks() { return sets().renderer; }
const AudioOutputCallbacks& audio_callbacks() { return sets().audio; }
const ControllerCallbacks& controller_callbacks() { return sets().controller; }
const ViEventCallbacks& vi_event_callbacks() { return sets().vi_events; }
const ErrorCallbacks& error_callbacks() { return sets().error; }
const ThreadNameCallbacks& thread_name_callbacks() { return sets().thread_names; }

std::string game_thread_name(const OSThread& thread) {
    std::string name;
    if (sets().thread_names.name_game_thread != nullptr) {
        // The callback receives an empty string and whatever it leaves there is the name; the
        // numbered form, such as "Game Thread 5", is used when no callback is installed.
        sets().thread_names.name_game_thread(name, thread);
        return name;
    }
    return "Game Thread " + std::to_string(thread.id());
}

// Writes and flushes the text to stderr before calling the presenter, so the message is already
// out if that call blocks or never returns.
void report_error(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    if (sets().error.present_error != nullptr) {
        sets().error.present_error(text.c_str());
    }
}

// Logs the given location, then ends the process with the status; the flush comes first so that
// the line is not left in a buffer.
void fatal_exit(const char* file, int line, const char* function, int status) {
    std::fprintf(stderr, "Exiting with exit status '%i'. Function %s, at file %s:%i\n", status, function, file, line);
    std::fflush(stderr);
    platform::quick_exit(status);
}

void show_startup_error(const std::string& text) {
    report_error("An error has been encountered on startup: " + text);
}

}  // namespace n64os
