#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The game played on the test cartridge in this process, as the program plays it: the runtime with
// the game registered for the cartridge's digest, the front-end's window and event pump, the real
// renderer context on the validated lavapipe device, the real input layer fed by a virtual SDL
// gamepad that a frame-indexed script drives, and the audio callbacks into a capture sink.
//
// The run writes what it sees as it goes, one line at a time, to report.txt in its folder (so that
// a run that ends at an unbuilt function leaves everything up to that point):
//     frame <n> mode <m> vi <v>   the game mode and game time (VIs) of each graphics task the
//                                 renderer (or, without drawing, the run) received
//     mode <m>                    the game mode at the stop
//     stand-in <name>             a function not built yet, reached and replaced by its stand-in
//     list <n> <problem>          a command of frame n's display lists the decoder does not know
//     rom-read <rom> <size> outside  a cartridge read outside every block the builder placed
//     rom-reads <count> <block>   how many reads lay in each placed block
//     screenshot <name> <file>    a PNG of the window showing the frame named
//     input <n> <buttons>         the buttons the game's controller read saw at frame n (when they change)
//     watch <n> <words>           what the run's watch read from RDRAM as frame n reached the renderer
//     update <n> <words>          what the watch read after each update of the game loop whose words
//                                 differ from the update before (n: the frames received by then)
//     when <n> <press>            the first frame at which the condition of a scripted press held
//     poke <n> <name>             a write into the game's memory, done as frame n was the last one
//     validation <message>        a message of the validation layer
//     audio <samples> <peak> <first loud sample index or -1> <first sequence frame or -1>
//     audio-rate <hz>             the sample pairs a second the game last set
//     audio-part <mode> <music or -1> <pairs> <peak> <level> <movement>  the samples that came
//                                 while the game was in a mode and played that music number
//                                 (-1: none): the level about the mean of the quieter side, the
//                                 sample-to-sample movement against it of the other (a tune
//                                 stays below 0.5)
//     presents <count> <shown> <blanked again>  the VI frames presented, those that show a
//                                 framebuffer the game drew, and those of them blanked after the
//                                 first shown one
//     end <frames drawn>          the run quit after drawing its frames (or its frames in the end mode)
//     stop <function> <frames drawn>  the run reached the function it ends at (the summary
//                                 lines above come first)
// It runs once per process (the runtime's quit flag is never cleared): the test runs it in a child.
namespace test::cartridge {

// What the game's memory holds at a moment of the run (any thread; reads only).
using RdramCondition = std::function<bool(const std::uint8_t* rdram)>;

struct ScriptedPress {
    int frame;           // the game frame (graphics task) from which the buttons are held
    std::uint32_t pad;   // SDL game-controller buttons held, bit b = SDL_GameControllerButton b
    // When not zero: frame counts from the first frame the renderer received in this game mode
    // (how long a mode's earlier ones take in frames varies from run to run with the game's lag;
    // a press keyed to its mode lands in the same scene state in every run).
    int mode = 0;
    // The left stick held with the buttons, in SDL's axis values (y grows downwards).
    std::int16_t stick_x = 0, stick_y = 0;
    // When set (and mode is zero): frame counts from the first frame at which the condition held,
    // looked for once the presses before this one have begun (a menu page reached, a player
    // standing): a press keyed to the game's own state lands there in every run. A press with
    // neither counts from where the press before it counts (from frame 0 for the first).
    RdramCondition when = nullptr;
    std::string name = "";  // the condition's name in the report
    // When set: the left stick held is what this returns for the game's memory at the moment the
    // pad is set (stick_x and stick_y unused), so that a press can steer the character (toward a
    // place, whichever way the camera looks). Any thread; reads only.
    std::function<std::pair<std::int16_t, std::int16_t>(const std::uint8_t* rdram)> steer = nullptr;
};

// A step the run takes between two frames: a write into the game's memory (a boss's hit points set
// to zero, a stage to enter), or a change of the PC settings as the menu makes it. Once the pokes
// before it are done, it waits `frame` frames from the first frame the renderer received in `mode`
// (when not zero), else from the first frame at which `when` held (from where the poke before it
// was done when there is neither), then writes. It runs on the run's pace thread while the game
// waits for its next retrace, so no game thread reads or writes at the same time.
struct RdramPoke {
    int frame = 0;
    RdramCondition when = nullptr;
    std::function<void(std::uint8_t* rdram)> write;
    std::string name = "";  // its name in the report ("poke <frame> <name>")
    int mode = 0;
};

struct ChosenFrame {
    int frame;           // the game time to show, in VIs: the first frame built at or after it
    std::string name;    // the screenshot's name (and its golden's)
    // When not negative: and not before a running screen fade has reached this step. The fade
    // steps once a VI from the game frame that starts it, so at a given VI its level varies with
    // the game's lag; keyed to its step, a fading shot shows one level in every run.
    int fade_step = -1;
    // When not zero: frame counts VIs from the game time of the first frame in this game mode.
    int mode = 0;
    // When set (and mode is zero): frame counts VIs from the game time of the first frame at which
    // the condition held, looked for once the shots before this one are taken.
    RdramCondition when = nullptr;
};

struct RunOptions {
    std::filesystem::path folder;           // ROM, settings, saves, screenshots and the report
    int frames = 0;                         // the most game frames drawn before the run quits
    // When not zero: the run quits earlier, once the game has drawn this many frames in this mode
    // (a frame number is only close to a game time, so an end keyed to the mode reached holds in
    // every run where a frame count alone may fall short of it).
    int end_mode = 0;
    int frames_in_end_mode = 0;
    std::vector<ScriptedPress> script;      // in the order the game reaches them; the pad is released before the first
    std::vector<ChosenFrame> screenshots;   // in the order the game reaches them
    std::vector<std::string> stand_ins;     // functions not built yet that the run replaces by no-ops
    std::string stop_at;                    // the function not built yet at which the run ends, or none
    // When set: read as each frame reaches the renderer (Gfx Thread), its words reported as a
    // watch line when not empty (the state a checkpoint follows frame by frame), and after every
    // update of the game loop (its thread), reported as an update line when they changed (every
    // state a thing passes through, also one that lasts one update). Reads only.
    std::function<std::string(const std::uint8_t* rdram)> watch = nullptr;
    // When false, the game plays without the renderer: each frame's display lists are checked as
    // in every run and its task then ends at once; no window opens and no screenshot is taken.
    // Such a run needs neither the GPU nor the X server and plays at the game's own pace, for the
    // checkpoints that read RDRAM, the sound and the report.
    bool draw = true;
    std::vector<RdramPoke> pokes;           // in the order the game reaches them
};

// Builds the cartridge into the folder, plays it and returns once the run has quit. Exits the
// process instead when the game reaches a function that is not built and has no stand-in, or the
// one it stops at. The game's time moves one VI at a time, each once the renderer has caught up.
void play_cartridge(const RunOptions& options);

}  // namespace test::cartridge
