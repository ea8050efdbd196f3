/*
 * Prints a message to stderr the first time its text or key is seen in the process, and returns
 * whether it did.
 */
#include "recomp/report_once.hpp"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace recomp {

namespace {

struct Reported {
    std::mutex lock;
    std::set<std::string, std::less<>> texts;  // under lock
    std::set<std::string, std::less<>> keys;   // under lock
};

Reported& reported() {
    static Reported r;
    return r;
}

// seen selects the set to search. Texts and keys are kept apart, so a text reported alone does not
// silence an equal key.
bool first_time(std::set<std::string, std::less<>> Reported::*seen, std::string_view key, std::string_view what) {
    Reported& r = reported();
    const std::lock_guard<std::mutex> guard(r.lock);
    if ((r.*seen).find(key) != (r.*seen).end()) return false;
    (r.*seen).emplace(key);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(what.size()), what.data());
    return true;
}

}  // namespace

bool report_once(std::string_view what) { return first_time(&Reported::texts, what, what); }

bool report_once(std::string_view key, std::string_view what) { return first_time(&Reported::keys, key, what); }

}  // namespace recomp
