#include "recomp/report_once.hpp"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace recomp {

bool report_once(std::string_view what) {
    static std::mutex lock;
    static std::set<std::string, std::less<>> reported;
    const std::lock_guard<std::mutex> guard(lock);
    if (reported.find(what) != reported.end()) return false;
    reported.emplace(what);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(what.size()), what.data());
    return true;
}

}  // namespace recomp
