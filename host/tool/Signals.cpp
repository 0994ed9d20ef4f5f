#include "Signals.h"

#include "PendingFiles.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace render {

namespace {

// The handler only passes the signal on: removing files takes a lock, which a
// handler may not. A thread of its own does the rest.
int signalPipe[2] = {-1, -1};

void passOn(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

[[noreturn]] void stopOn(int number) {
    abandonPendingFiles();
    const std::string line = std::string("tessaline-render: stopped by ") + (number == SIGINT ? "SIGINT" : "SIGTERM") +
                             "; unfinished files were removed\n";
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
    std::_Exit(128 + number);
}

} // namespace

void stopCleanlyOnSignals() {
    if (::pipe2(signalPipe, O_CLOEXEC) != 0) return;
    std::thread([] {
        unsigned char byte = 0;
        ssize_t got = 0;
        while ((got = ::read(signalPipe[0], &byte, 1)) < 0 && errno == EINTR) {
        }
        if (got == 1) stopOn(byte);
    }).detach();
    struct sigaction action {};
    action.sa_handler = &passOn;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace render
