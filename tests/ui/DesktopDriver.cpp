/*
 * Drives a private X server and real dialog windows for the UI tests. ChildRun spawns a program
 * with its standard output on a pipe and later reaps it. XvfbDisplay uses one ChildRun to start
 * Xvfb and reads the display number from its first output line. The xdotool and xwd helpers list
 * and measure windows, and Screenshot turns an xwd dump into RGB pixels it can search by colour.
 * FrameWatch installs the dialog frame observer so tests can wait for frame numbers and run
 * actions on the dialog thread; readLine and its waits are bounded by kPatience.
 */
#include "ui/DesktopDriver.h"

#include "ui/ChildProcess.h"
#include "ui/DialogScreen.h"
#include "ui/ImguiUI.h"
#include "utils/TestFiles.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace uitest {

namespace {

// Twenty seconds, the limit for readLine and the FrameWatch waits; the header's "20 s" refers to
// this.
constexpr auto kPatience = std::chrono::seconds(20);

// Reads four bytes starting at `offset`, most significant first, so bytes 00 00 01 02 give 258.
// The caller must make sure offset + 4 is within `bytes`.
std::uint32_t bigEndian32(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

std::uint32_t littleEndian32(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    // Walks the bytes from offset + 3 down to offset, so the byte at `offset` ends up least
    // significant: 02 01 00 00 gives 258.
    for (std::size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// Isolates the masked bits and shifts them down to bit 0. With mask 0x00FF0000 and pixel
// 0x00336699, the shift is 16 and the result is 0x33 = 51. The zero-mask return also keeps the
// shift loop from running forever.
int channel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1U) == 0) ++shift;
    return static_cast<int>((pixel & mask) >> shift);
}

} // namespace

// ---- child processes

ChildRun::ChildRun(const std::vector<std::string>& arguments, const std::string& errorFile) {
    // The copy gives mutable strings whose data() pointers stay valid through posix_spawnp.
    // posix_spawnp requires the argv list to end with a null pointer.
    std::vector<std::string> storage = arguments;
    std::vector<char*> argv;
    for (std::string& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int ends[2];
    // O_CLOEXEC keeps both pipe ends out of this child and any later child. The child's only write
    // end is then the dup2 copy on its standard output, and readLine sees end of file once that
    // copy closes.
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    // The child opens the file itself, truncated and owner-only. Without a file name, the child
    // inherits the test's standard error.
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    // posix_spawnp looks argv[0] up in PATH and returns an error number instead of setting errno.
    const int error = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed, or read would never return 0 after the child exits.
    close(ends[1]);
    output_ = ends[0];
    if (error != 0) {
        // A throwing constructor runs no destructor, so the read end has to be closed here.
        close(output_);
        throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(error));
    }
}

// stop returns at once when exitStatus or an earlier stop already reaped the child, so a reused
// pid is never signalled.
ChildRun::~ChildRun() {
    stop(SIGKILL);
    close(output_);
}

// Lines already buffered in pending_ are returned first. Otherwise the loop polls with the time
// left and appends up to 256 bytes per read. At end of file, a trailing partial line with no line
// feed is not returned; it stays in pending_.
std::optional<std::string> ChildRun::readLine() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd watch{output_, POLLIN, 0};
        // A timeout, interruption or error just loops back, and the deadline check above then ends
        // the wait.
        if (poll(&watch, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[256];
        const ssize_t count = read(output_, buffer, sizeof buffer);
        // Zero bytes means every write end is closed: the child has exited or closed its output.
        if (count == 0) return std::nullopt;
        // A failed read (negative count) is ignored and retried until the deadline.
        if (count > 0) pending_.append(buffer, static_cast<std::size_t>(count));
    }
}

std::optional<int> ChildRun::exitStatus() {
    int status = 0;
    // waitUntil repeats the non-blocking waitpid until it reports this pid. Setting reaped_
    // afterwards keeps stop and the destructor from signalling the pid again.
    const bool ended = waitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
    if (!ended) return std::nullopt;
    reaped_ = true;
    // An exit caused by a signal is reported as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildRun::stop(int signal) {
    if (reaped_) return;
    ::kill(pid_, signal);
    int status = 0;
    // Blocks until the child is reaped, retrying only when a signal interrupts waitpid. reaped_ is
    // set below even if waitpid failed for another reason.
    while (waitpid(pid_, &status, 0) == -1 && errno == EINTR) {
    }
    reaped_ = true;
}

// ---- the X server

XvfbDisplay::XvfbDisplay() {
    // The server's messages go to a file, not to the test's output: a server
    // left behind by a crashed test then holds no pipe of the test runner open.
    std::string pattern = (std::filesystem::temp_directory_path() / "tessaline-xvfb-XXXXXX").string();
    // mkstemp fills in the XXXXXX in place and creates the file. Only the name is kept, and the
    // child reopens the file with O_TRUNC.
    const int file = mkstemp(pattern.data());
    if (file < 0) throw std::runtime_error("mkstemp failed");
    close(file);
    errorFile_ = pattern;
    // -displayfd: the server picks a free display and writes its number once it
    // accepts clients. -noreset: by default the server resets whenever its last
    // client leaves, dropping connections still being set up (a dialog window
    // connecting while a short xdotool run ends).
    const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
    // "-displayfd 1" makes the server write its display number to its descriptor 1, which is the
    // pipe. "-nolisten tcp" keeps it to local connections.
    server_ = std::make_unique<ChildRun>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
        errorFile_);
    // The first line is the bare display number: "1" becomes DISPLAY ":1". This waits up to 20 s.
    const std::optional<std::string> number = server_->readLine();
    if (!number || number->empty()) {
        // Killing and reaping the server first means its messages are complete before the file is
        // read. The file is removed here because no destructor runs after the throw.
        server_->stop(SIGKILL);
        const std::string said = testfiles::readText(errorFile_);
        std::filesystem::remove(errorFile_);
        throw std::runtime_error("Xvfb did not report its display: " + said);
    }
    // The environment changes only once the server has answered.
    display_.emplace("DISPLAY", ":" + *number);
    wayland_.emplace("WAYLAND_DISPLAY", std::nullopt);
}

XvfbDisplay::~XvfbDisplay() {
    // SIGTERM lets Xvfb shut down normally, and stop waits for it before the message file is
    // removed.
    server_->stop(SIGTERM);
    std::filesystem::remove(errorFile_);
}

// ---- windows

bool xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // Only the exit status is used; the tool's output is discarded.
    return PAVO::runProgram(command).succeeded;
}

std::vector<std::string> shownDialogWindows() {
    // Lists visible windows whose class name matches, one id per line.
    const PAVO::ProgramRun run =
        PAVO::runProgram({"xdotool", "search", "--onlyvisible", "--classname", "PAVO_ImGuiDialog_Tessaline"});
    std::vector<std::string> ids;
    std::istringstream lines(run.output);
    // The exit status is not checked: every non-empty output line counts as an id, and blank lines
    // are skipped.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) ids.push_back(line);
    return ids;
}

std::optional<WindowGeometry> windowGeometry(const std::string& windowId) {
    // "Window N\n  Position: X,Y (screen: 0)\n  Geometry: WxH\n"
    const PAVO::ProgramRun run = PAVO::runProgram({"xdotool", "getwindowgeometry", windowId});
    WindowGeometry geometry;
    const auto position = run.output.find("Position: ");
    const auto size = run.output.find("Geometry: ");
    if (!run.succeeded || position == std::string::npos || size == std::string::npos) return std::nullopt;
    // Each sscanf starts at its label, so "Position: 302,249" gives x = 302 and y = 249. Both
    // pairs must parse, or the result is nullopt.
    if (std::sscanf(run.output.c_str() + position, "Position: %d,%d", &geometry.x, &geometry.y) != 2 ||
        std::sscanf(run.output.c_str() + size, "Geometry: %dx%d", &geometry.width, &geometry.height) != 2)
        return std::nullopt;
    return geometry;
}

// Each channel is compared on its own. The default tolerance of 2 absorbs small rounding
// differences.
bool Rgb::near(const Rgb& other, int tolerance) const {
    return std::abs(r - other.r) <= tolerance && std::abs(g - other.g) <= tolerance &&
           std::abs(b - other.b) <= tolerance;
}

std::optional<Screenshot> Screenshot::ofWindow(const std::string& windowId) {
    // xwd writes the window dump to standard output, so the whole file is in run.output.
    const PAVO::ProgramRun run = PAVO::runProgram({"xwd", "-silent", "-id", windowId});
    const std::string& file = run.output;
    // 100 bytes covers the 25 header fields, so every field read below stays inside the file.
    if (!run.succeeded || file.size() < 100) return std::nullopt;
    // The XWD header: 25 big-endian 32-bit fields, then the window name and the colour map.
    const auto field = [&](int index) { return bigEndian32(file, static_cast<std::size_t>(index) * 4); };
    // These are XWD header fields: 0 is the header size including the window name, 2 the pixmap
    // format, 4 and 5 the width and height, and 7 the byte order (0 means least significant
    // first). Then 11 is bits per pixel, 12 bytes per line, 14 to 16 the colour masks, and 19 the
    // number of 12-byte colour entries.
    const std::uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5);
    const std::uint32_t byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12);
    const std::uint32_t redMask = field(14), greenMask = field(15), blueMask = field(16), colours = field(19);
    // Pixel data follows the header and the colour map. For example, 256 colours add 3072 bytes.
    const std::size_t data = headerSize + colours * 12;
    // Only format 2 (ZPixmap) at 32 bits per pixel is accepted. The size check guarantees that
    // every pixel offset read below is inside the file.
    if (format != 2 || bitsPerPixel != 32 || file.size() < data + std::size_t{bytesPerLine} * height)
        return std::nullopt;
    Screenshot shot;
    shot.width_ = static_cast<int>(width);
    shot.height_ = static_cast<int>(height);
    shot.pixels_.reserve(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Rows advance by bytesPerLine, which may be more than width × 4 when rows are padded.
            const std::size_t offset = data + std::size_t{y} * bytesPerLine + std::size_t{x} * 4;
            const std::uint32_t pixel = byteOrder == 0 ? littleEndian32(file, offset) : bigEndian32(file, offset);
            shot.pixels_.push_back({channel(pixel, redMask), channel(pixel, greenMask), channel(pixel, blueMask)});
        }
    }
    return shot;
}

// Pixels are stored row-major. vector::at throws std::out_of_range when y × width + x is past the
// end.
Rgb Screenshot::at(int x, int y) const { return pixels_.at(static_cast<std::size_t>(y) * width_ + x); }

// Scans every pixel with near's default tolerance, counts the matches and tracks their bounding
// box. The centre is the integer midpoint of that box: left 10 and right 13 give 11. With no
// match, count and centre stay 0. With scattered matches, the centre may land on a pixel that does
// not match.
Screenshot::Area Screenshot::areaOf(const Rgb& colour) const {
    int left = width_, top = height_, right = -1, bottom = -1;
    Area area;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            if (!at(x, y).near(colour)) continue;
            ++area.count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (area.count > 0) {
        area.centreX = (left + right) / 2;
        area.centreY = (top + bottom) / 2;
    }
    return area;
}

// ---- dialog frames

FrameWatch::FrameWatch() {
    // This runs on the dialog thread at the start of each frame. The action is copied under the
    // lock but run after the lock is released and waiters are notified, so an action can call
    // atFrame without deadlocking. Actions stay in the map, so one runs again whenever a frame
    // with the same number begins while this watch lives.
    PAVO::setDialogFrameObserver([this](int frame) {
        std::function<void()> action;
        {
            std::lock_guard lock(mutex_);
            lastFrame_ = frame;
            if (const auto found = actions_.find(frame); found != actions_.end()) action = found->second;
        }
        advanced_.notify_all();
        if (action) action();
    });
}

// Removes the observer, which captures `this`, before the members it uses are destroyed.
FrameWatch::~FrameWatch() { PAVO::setDialogFrameObserver(nullptr); }

void FrameWatch::atFrame(int frame, std::function<void()> action) {
    std::lock_guard lock(mutex_);
    // A later call for the same frame replaces the earlier action.
    actions_[frame] = std::move(action);
}

bool FrameWatch::waitForFrame(int frame) {
    std::unique_lock lock(mutex_);
    // lastFrame_ starts at -1, so waitForFrame(0) waits for the first frame, while a frame already
    // passed returns at once. On timeout, the predicate's current value is returned.
    return advanced_.wait_for(lock, kPatience, [&] { return lastFrame_ >= frame; });
}

// Reads the current frame and waits for it plus `count`. With lastFrame_ 7 and count 3, this waits
// for frame 10; the ≥ test means frames begun in between are not missed.
bool FrameWatch::waitForMoreFrames(int count) {
    int now = 0;
    {
        std::lock_guard lock(mutex_);
        now = lastFrame_;
    }
    return waitForFrame(now + count);
}

// AsyncDialog's destructor calls this when its request is still blocked.
void endOpenDialogs() { PAVO::imguiUI::shutdown(); }

} // namespace uitest
