#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "recomp/register_context.hpp"

// Save storage: the save buffer behind the EEPROM calls, the save file it is written to, and the
// "Save Writer" thread that writes the whole buffer shortly after each change.
//
// Threads: the EEPROM calls run on game threads; the writer on its own thread; open_save_data on
// the Game Start Thread; switch_save_file on whichever thread the caller runs; stop_save_writer
// on the main thread at teardown. The save buffer is guarded by the save buffer mutex, the save
// path by its own mutex.
namespace recomp {

// Sets the save file name from the current game id, sizes the buffer for the running save type,
// loads the save file and starts the writer (once per process). Does nothing when a quit has
// cleared the current game. Game Start Thread.
void open_save_data(std::uint8_t* rdram);

// saves folder of the configuration folder / subfolder / name + ".bin".
void set_save_file_name(const std::filesystem::path& subfolder, const std::string& name);
std::filesystem::path current_save_path();

// Sizes the buffer for the running save type and fills it from the save file, else from its
// ".bak", else with zeros. Only a regular file of exactly the buffer's size is loaded: any other
// file (too short, too long, unreadable) is damaged, reported once by name and kept aside under
// a ".damaged" name (platform::set_damaged_file_aside); a folder in a file's place is reported and left
// alone. A save folder that cannot be created is reported and leaves the buffer zero-filled.
// With a save type without storage (buffer size 0) no file is touched.
void load_save_file();

// Lets the writer finish the batch in progress (so pending data reaches the old file, or is given
// up when it still cannot be written), then moves to the new file and loads it. Answers at once when the writer is not running. Accepts only a
// relative subfolder without ".." and a plain file name; returns false (and changes nothing)
// otherwise.
bool switch_save_file(const std::filesystem::path& subfolder, const std::string& name);

// A save that cannot be written (a full disk, a folder made read-only) stays pending: it is
// written again at the next change, a few seconds later, at a switch of the save file and at the
// quit, until a write lands or the program ends. Each failure is printed; the first of a run of
// failures goes to the error box too, with the system's reason; the write that lands after
// failures says how many there were; one that never lands is said to be lost (at the switch or at
// the end).
//
// Joins the writer (which ends once the quit flag is set, after writing what is pending) and
// writes once more if a change arrived after its last batch or a save is still pending. Main
// thread, at teardown.
void stop_save_writer();
// The wait before a failed save is tried again without a change: 3 s; tests shorten it. Any thread.
void set_save_retry_delay(std::chrono::milliseconds delay);
// Returns once every change the EEPROM calls made so far has been written (the writer writes them at
// once, a save still pending among them; a writer that has ended leaves them to this call), without
// ending the writer; nothing to do when the writer never started or has been stopped. Any thread but
// the writer's that holds none of the save storage's locks: the fault reporter, while a game thread
// that faulted waits, so that a crash loses no save.
void drain_save_writer();
// True on the save writer's thread (a fault there leaves the drain out). Async-signal-safe.
bool on_save_writer_thread();
bool save_writer_running();
// Number of save file commits since the process started (diagnostics and tests). A commit is
// counted once its write is done, the report of the failures before it included.
std::uint64_t save_file_commit_count();

// Copies of the buffer for callers outside the EEPROM calls; take the save buffer mutex.
std::vector<std::uint8_t> save_buffer_snapshot();

// The writer's body.
void save_writer_thread_main();

// What a save file (or its backup) holds, checked against the size of the running save type.
enum class SaveFileState { good, missing, wrong_size, not_a_file, unreadable };
struct SaveFileCheck {
    SaveFileState state = SaveFileState::missing;
    std::uintmax_t size = 0;          // bytes on disk (wrong_size, good)
    std::vector<std::uint8_t> bytes;  // the whole file (good only)
    std::string error;                // the system's reason (unreadable)
};
// Any thread; reads the file once.
SaveFileCheck check_save_file(const std::filesystem::path& path, std::size_t expected_size);

// The bytes a load puts into a buffer of size bytes: the save file's when it is good, else its
// ".bak"'s when that is good, else zeros. Reports and sets aside every damaged file on the way
// (the rules of load_save_file). Game Start Thread, or whichever thread switches the save file.
std::vector<std::uint8_t> read_save_or_backup(const std::filesystem::path& path, std::size_t size);

// Writes the save image durably to path. The current file is kept as path + ".bak" only when it
// is a good save of bytes.size() bytes; any other regular file there is set aside as damaged (and
// reported) instead, so that the backup only ever holds a good save. False, with reason set and
// path unchanged, when the backup or the file cannot be written. A path that is a link stays: the
// file it names is written, with its backup and damaged copies beside it
// (platform::write_target_of), and read_save_or_backup reads them there. Save writer thread.
bool write_save_image(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& reason);

// The durable writer that write_save_image writes through (platform::write_file_durably by
// default): tests replace it to imitate a full disk. Null restores the default. Set while no
// write runs.
using SaveFileWriter = bool (*)(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                std::string* reason);
void set_save_file_writer(SaveFileWriter writer);

// File helpers shared with the other writers of the configuration folder.
// Opens path + ".temp" for binary output (truncated).
std::ofstream open_temp_output_file(const std::filesystem::path& path,
                                    std::ios::openmode mode = std::ios::binary | std::ios::trunc);
// Keeps the current file (when there is one) as path + ".bak", copied durably with its mode
// (platform::copy_file_durably), then moves path + ".temp" over path durably
// (platform::replace_file_durably). False, with the ".temp" file removed, when either step fails;
// the current file is then untouched.
bool commit_temp_output_file(const std::filesystem::path& path);
// Opens path for binary input and, when that fails, path + ".bak".
std::ifstream open_input_file_or_backup(const std::filesystem::path& path,
                                        std::ios::openmode mode = std::ios::binary);

}  // namespace recomp

// EEPROM calls in compiled-code form: a0 = message queue (ignored), a1 = block, a2 = RDRAM
// address, a3 = byte count (long forms). v0 = 0, or -1 when the range leaves the save buffer.
// A save type without EEPROM ends the process with status 1.
RecompiledFunction osEepromProbe_recomp;
RecompiledFunction osEepromRead_recomp;
RecompiledFunction osEepromWrite_recomp;
RecompiledFunction osEepromLongRead_recomp;
RecompiledFunction osEepromLongWrite_recomp;
