// The printer device: a pipe into the system's print spooler. The spooler
// is always started as the bare command "lp" found on the PATH; no text the
// user typed ever becomes part of its command line.
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Dos.h"

extern char** environ;

namespace dos {
namespace {

pid_t spooler = -1;
std::FILE* spooler_stream = nullptr;
struct sigaction saved_sigpipe {};

// Waits for the spooler; true when it ended with status 0.
bool WaitSpooler(pid_t pid) {
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    return r == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

Stream OpenPrinter() {
    if (spooler_stream)
        return {}; // one print job at a time
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};

    // The spooler reads the job from the pipe; what it says about the job
    // must not land on the program's screen.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    char program[] = "lp";
    char* argv[] = {program, nullptr};
    pid_t pid = -1;
    const int started = ::posix_spawnp(&pid, "lp", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (started != 0) {
        ::close(fds[1]);
        return {};
    }
    std::FILE* stream = ::fdopen(fds[1], "wb");
    if (!stream) {
        ::close(fds[1]);
        WaitSpooler(pid);
        return {};
    }
    // A spooler that quits early must give a failed write, not end the
    // program with SIGPIPE.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &saved_sigpipe);
    spooler = pid;
    spooler_stream = stream;
    return Stream(stream, ClosePrinter);
}

int ClosePrinter(std::FILE* printer) {
    if (!printer || printer != spooler_stream)
        return -1;
    const bool flushed = std::fclose(printer) == 0;
    const bool took_it = WaitSpooler(spooler);
    ::sigaction(SIGPIPE, &saved_sigpipe, nullptr);
    spooler = -1;
    spooler_stream = nullptr;
    return flushed && took_it ? 0 : -1;
}

} // namespace dos
