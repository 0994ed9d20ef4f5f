#include "ToolProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <map>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace rendertest {

namespace {

std::vector<std::string> environmentWith(const ToolSetting& setting) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : setting.environment) {
        if (value)
            variables[name] = *value;
        else
            variables.erase(name);
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
    return result;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ToolProcess::ToolProcess(const std::vector<std::string>& arguments, const std::filesystem::path& errFile,
                         const ToolSetting& setting) {
    // Everything is prepared before the fork: the child only makes system calls.
    std::vector<std::string> argumentTexts{TESSALINE_RENDER_TOOL};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environmentTexts = environmentWith(setting);
    const std::vector<char*> argv = pointersTo(argumentTexts);
    const std::vector<char*> envp = pointersTo(environmentTexts);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (err < 0) throw std::runtime_error("cannot open " + errFile.string());
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(err, STDERR_FILENO);
        if (setting.fileSizeLimit) {
            const rlimit limit{*setting.fileSizeLimit, *setting.fileSizeLimit};
            ::signal(SIGXFSZ, SIG_IGN); // an ignored signal stays ignored across exec
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
        }
        if (setting.user &&
            (::setgroups(0, nullptr) != 0 || ::setgid(*setting.user) != 0 || ::setuid(*setting.user) != 0))
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(err);
    if (pid_ < 0) throw std::runtime_error("fork failed");
}

ToolProcess::~ToolProcess() {
    if (status_ || pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    wait();
}

void ToolProcess::signal(int number) const { ::kill(pid_, number); }

int ToolProcess::wait() {
    if (!status_) {
        int raw = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(pid_, &raw, 0)) < 0 && errno == EINTR) {
        }
        status_ = ended != pid_ ? -1 : WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    return *status_;
}

int runTool(const std::vector<std::string>& arguments, std::string& err, const std::filesystem::path& errFile,
            const ToolSetting& setting) {
    ToolProcess tool(arguments, errFile, setting);
    const int status = tool.wait();
    std::ifstream in(errFile);
    err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return status;
}

} // namespace rendertest
