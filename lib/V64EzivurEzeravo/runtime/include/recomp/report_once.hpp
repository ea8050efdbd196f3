#pragma once

#include <string_view>

// The one report-once rule of game code: a fault that game data can cause every frame (a record
// outside memory, a list without its end mark, an unknown kind) is reported on standard error the
// first time its text is seen and silently handled after that. Any thread; one process-wide set
// of texts under its own lock, never cleared.
namespace recomp {

// Prints what and a newline on standard error unless the same text was printed before. True
// when it printed.
bool report_once(std::string_view what);

// The same rule for a fault whose text carries data that changes from one time to the next (an
// address, a length): what is printed the first time key is seen, so the fault is reported once
// whatever its data. Keys are apart from the texts of the form above.
bool report_once(std::string_view key, std::string_view what);

}  // namespace recomp
