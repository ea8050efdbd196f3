#include "app/report_box_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <iterator>
#include <vector>

extern char** environ;

// POSIX: the box leads a process group of its own, so that closing the box ends the box's own
// helper process too (the message box of SDL's X11 driver draws in a child it forks); when the
// program ends in any other way, the box's parent-death signal ends the group.
namespace zentorik::app::report_box {
namespace {

// The box's process group (its pid); 0 when none is up. Read by end_now too.
std::atomic<pid_t> g_group{0};
// The read end of a pipe whose only write end the box and its helper hold (as descriptor 3): it
// reads as closed once both have ended. -1 when no box is up. Main thread.
int g_life = -1;
constexpr int kLifeDescriptor = 3;

void close_life() {
    if (g_life >= 0) {
        close(g_life);
        g_life = -1;
    }
}

// Collects the ended box.
void collect(pid_t group) {
    int status = 0;
    while (waitpid(group, &status, 0) < 0 && errno == EINTR) {
    }
}

// The box process's end: its whole group (the helper that draws the box included).
void end_own_group(int) { kill(0, SIGKILL); }

// Starts this program as a box with the text on its standard input: the box's pid and the read
// end of its life pipe in life_end, or 0 with the reason.
pid_t spawn(const std::string& text, int& life_end, std::string& reason) {
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) {
        reason = std::strerror(errno);
        return 0;
    }
    int life[2];
    if (pipe2(life, O_CLOEXEC) != 0) {
        reason = std::strerror(errno);
        close(input[0]);
        close(input[1]);
        return 0;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, life[1], kLifeDescriptor);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> environment;
    std::string marker = std::string(kBoxVariable) + "=1";
    for (char** entry = environ; *entry != nullptr; entry++) {
        if (std::strncmp(*entry, kBoxVariable, std::strlen(kBoxVariable)) != 0) {
            environment.push_back(*entry);
        }
    }
    environment.push_back(marker.data());
    environment.push_back(nullptr);
    char name[] = "zento64-report-box";
    char* arguments[] = {name, nullptr};

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(input[0]);
    close(life[1]);
    if (spawned != 0) {
        close(input[1]);
        close(life[0]);
        reason = std::strerror(spawned);
        return 0;
    }
    life_end = life[0];
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t n = write(input[1], text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    close(input[1]);
    return pid;
}

}  // namespace

bool start(const std::string& text, std::string& reason) {
    int life = -1;
    const pid_t pid = spawn(text, life, reason);
    if (pid == 0) {
        return false;
    }
    close_life();
    g_life = life;
    g_group.store(pid);
    return true;
}

namespace {

// Waits until the box of the group, whose life pipe's read end is life, has ended (true: collected),
// or until stop() says to end it (false, once it has been ended and collected). stop is asked at
// the start and each time wake wakes the wait.
bool wait_for_box(pid_t group, int life, Wake wake, const std::function<bool()>& stop) {
    const auto end_group = [group] {
        kill(-group, SIGTERM);
        collect(group);
    };
    for (;;) {
        if (stop()) {
            end_group();
            return false;
        }
        pollfd watched[2] = {{life, POLLIN, 0}, {wake, POLLIN, 0}};
        const int ready = poll(watched, wake >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno != EINTR) {
            end_group();  // nothing left to wait with: the box goes, as at a quit
            return true;
        }
        if (ready > 0 && watched[0].revents != 0) {
            // The box and its helper have closed their end: the box has ended.
            collect(group);
            return true;
        }
        if (ready > 0 && (watched[1].revents & POLLIN) != 0) {
            char drained[64];
            while (read(wake, drained, sizeof drained) > 0) {
            }
        }
    }
}

}  // namespace

// The box's parent-death signal is tied to the spawning thread, which waits here until the box ends.
bool show_and_wait(const std::string& text, std::string& reason, Wake wake, const std::function<bool()>& stop) {
    int life = -1;
    const pid_t pid = spawn(text, life, reason);
    if (pid == 0) {
        return false;
    }
    wait_for_box(pid, life, wake, stop);
    close(life);
    return true;
}

bool running() {
    const pid_t group = g_group.load();
    if (group <= 0) {
        return false;
    }
    int status = 0;
    if (waitpid(group, &status, WNOHANG) == group) {
        g_group.store(0);
        close_life();
        return false;
    }
    return true;
}

void end() {
    const pid_t group = g_group.exchange(0);
    if (group > 0) {
        kill(-group, SIGTERM);
        collect(group);
    }
    close_life();
}

bool wait_for_end(Wake wake, const std::function<bool()>& stop) {
    const pid_t group = g_group.load();
    if (group <= 0 || g_life < 0) {
        if (stop()) {
            end();
            return false;
        }
        return true;
    }
    const bool closed = wait_for_box(group, g_life, wake, stop);
    g_group.store(0);
    close_life();
    return closed;
}

void end_now() {
    const pid_t group = g_group.load();
    if (group > 0) {
        kill(-group, SIGTERM);
    }
}

bool enter(std::string& text) {
    const char* marker = std::getenv(kBoxVariable);
    if (marker == nullptr || std::strcmp(marker, "1") != 0) {
        return false;
    }
    unsetenv(kBoxVariable);
    setpgid(0, 0);  // the group its SIGTERM ends is its own (the program starts it so already)
    signal(SIGTERM, end_own_group);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1) {
        return true;  // the program has already ended
    }
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace zentorik::app::report_box
