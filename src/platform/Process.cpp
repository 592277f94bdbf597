#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Console.h"
#include "Dos.h"

namespace dos {
namespace {

// While the child has the terminal, the keys that send signals are its:
// the program itself ignores them, as a shell's caller does.
struct IgnoreTerminalSignals {
    IgnoreTerminalSignals() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGINT, &ignore, &saved_int);
        ::sigaction(SIGQUIT, &ignore, &saved_quit);
    }
    ~IgnoreTerminalSignals() { Restore(); }
    void Restore() const {
        ::sigaction(SIGINT, &saved_int, nullptr);
        ::sigaction(SIGQUIT, &saved_quit, nullptr);
    }
    IgnoreTerminalSignals(const IgnoreTerminalSignals&) = delete;
    IgnoreTerminalSignals& operator=(const IgnoreTerminalSignals&) = delete;
    struct sigaction saved_int {};
    struct sigaction saved_quit {};
};

} // namespace

int RunProgram(const char* program, int* error) {
    if (program == nullptr || *program == '\0') {
        *error = kDosFileNotFound;
        return -1;
    }
    // The child reports a failed exec through this pipe; a successful exec
    // closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        *error = DosErrorOf(errno);
        return -1;
    }
    SuspendConsole();
    IgnoreTerminalSignals ignoring;
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        ignoring.Restore();
        ResumeConsole();
        *error = DosErrorOf(e);
        return -1;
    }
    if (pid == 0) {
        ignoring.Restore(); // handlers become the defaults at exec
        ::close(report[0]);
        char* const argv[] = {const_cast<char*>(program), nullptr};
        ::execv(program, argv);
        const int e = errno;
        [[maybe_unused]] const ssize_t n = ::write(report[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(report[1]);
    int child_error = 0;
    ssize_t got = 0;
    do
        got = ::read(report[0], &child_error, sizeof child_error);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ignoring.Restore();
    ResumeConsole();
    if (got == static_cast<ssize_t>(sizeof child_error)) {
        *error = DosErrorOf(child_error);
        return -1;
    }
    return 0;
}

} // namespace dos
