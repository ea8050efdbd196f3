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

}  // namespace recomp
