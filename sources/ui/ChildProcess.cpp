/*
 * Runs a program found on PATH through posix_spawnp, with no shell, standard input from /dev/null
 * and standard output sent into a pipe. The parent reads the pipe to end of file and then waits
 * for the child, so the result holds both the output and the exit check.
 */
#include "ui/ChildProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace PAVO {

namespace {

class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            return text;
        }
    }
}

// True when the child exited with status 0. A host that ignores SIGCHLD has
// its children reaped by the kernel; their status is lost and the output alone
// has to tell.
bool exitedCleanly(pid_t pid) {
    int status = 0;
    pid_t result = 0;
    while ((result = waitpid(pid, &status, 0)) == -1 && errno == EINTR) {
    }
    if (result == -1) return errno == ECHILD;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

ProgramRun runProgram(const std::vector<std::string>& arguments) {
    ProgramRun run;
    if (arguments.empty()) return run;
    // posix_spawnp takes non-const char pointers, so the arguments are copied into strings owned
    // here, and argv ends with the null pointer it requires.
    std::vector<std::string> storage = arguments;
    std::vector<char*> argv;
    for (std::string& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return run;
    SpawnActions actions;
    posix_spawn_file_actions_adddup2(actions.get(), pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawnError = posix_spawnp(&pid, argv[0], actions.get(), nullptr, argv.data(), environ);
    // The parent's copy of the write end must be closed before reading, or read would never see
    // end of file after the child exits.
    close(pipeEnds[1]);
    if (spawnError == 0) {
        run.started = true;
        // All output is read before waiting, so a child that fills the pipe is not left blocked
        // while the parent waits for it.
        run.output = readAll(pipeEnds[0]);
        run.succeeded = exitedCleanly(pid);
    }
    close(pipeEnds[0]);
    return run;
}

} // namespace PAVO
