#include "presets/PresetFile.h"

#include "presets/TextNumbers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace PAVO {

namespace {
/// Closes a file descriptor on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};
} // namespace

bool readPresetFile(const std::string& path, std::string& text, std::string& error) {
    // Non-blocking, so that a pipe given as a preset cannot hang the host.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        error = std::string("the file cannot be opened (") + std::strerror(errno) + ")";
        return false;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "it is not a regular file";
        return false;
    }
    const size_t limit = xmls::kMaxDocumentBytes;
    if (static_cast<uint64_t>(info.st_size) > limit) {
        error = "the file is larger than " + std::to_string(limit) + " bytes";
        return false;
    }
    std::string content(limit + 1, '\0');
    size_t filled = 0;
    while (filled < content.size()) {
        const ssize_t got = ::read(file.get(), content.data() + filled, content.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::string("the file cannot be read (") + std::strerror(errno) + ")";
            return false;
        }
        if (got == 0) break;
        filled += static_cast<size_t>(got);
    }
    // The file may have grown since it was measured.
    if (filled > limit) {
        error = "the file is larger than " + std::to_string(limit) + " bytes";
        return false;
    }
    content.resize(filled);
    text = std::move(content);
    return true;
}

int32_t versionNumber(const std::string& text) {
    int32_t value = 0;
    switch (xmls::readLeadingInt(text, value)) {
    case xmls::NumberRead::Ok:
        return value;
    case xmls::NumberRead::NoNumber:
        throw std::invalid_argument("invalid stoi argument");
    case xmls::NumberRead::OutOfRange:
        break;
    }
    throw std::out_of_range("stoi argument out of range");
}

namespace {
std::string systemError(const char* what) { return std::string(what) + " (" + std::strerror(errno) + ")"; }

/// Writes all of `text`, retrying short writes.
bool writeAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t put = ::write(fd, text.data() + written, text.size() - written);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        written += static_cast<size_t>(put);
    }
    return true;
}
} // namespace

bool writeFileReplacing(const std::string& path, const std::string& text, std::string& error) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.empty()) {
        error = "the path names no file";
        return false;
    }
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = systemError("the file cannot be created");
        return false;
    }
    bool ok = writeAll(fd, text);
    if (!ok) error = systemError("the file cannot be written");
    if (ok && ::fsync(fd) != 0) ok = false, error = systemError("the file cannot be written");
    if (::close(fd) != 0 && ok) ok = false, error = systemError("the file cannot be written");
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0)
        ok = false, error = systemError("the file cannot be replaced");
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

PresetHeader readPresetHeader(const xmls::XmlElement& root) {
    PresetHeader header;
    if (root.name != "SerializableClass") return header;
    header.hasRoot = true;
    for (const xmls::XmlElement& child : root.children) {
        if (child.name != "Member") continue;
        const std::string name = child.attribute("Name");
        const std::string text = child.text.value_or("");
        if (name == "pluginName")
            header.pluginName = text;
        else if (name == "pluginVersionMajor")
            header.major = versionNumber(text);
        else if (name == "pluginVersionMinor")
            header.minor = versionNumber(text);
        else if (name == "drtTarget")
            header.drtTarget = text;
    }
    return header;
}

} // namespace PAVO
