#pragma once
// Output files that appear only whole: each is written under a temporary name
// in its target's folder and renamed when complete. The temporaries of the
// process are known, so that an interrupted run removes them, and those that
// dead runs on this machine left behind are removed by the next run writing
// into the same folder.

#include <filesystem>
#include <string>

namespace render {

/// The temporary of one output file. Construction names it (nothing is made
/// yet) and, the first time the process writes into that folder, removes the
/// temporaries that runs no longer alive left there. commit() gives the file
/// its name; destruction without commit removes it.
class PendingFile {
public:
    explicit PendingFile(std::filesystem::path target);
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&&) = delete;
    ~PendingFile();

    /// Where the file is written until it is complete.
    const std::filesystem::path& temporary() const { return temporary_; }

    /// Renames the file to its target; throws ofxhost::HostError on failure.
    void commit();

private:
    std::filesystem::path temporary_;
    std::filesystem::path target_;
};

/// The temporary name of `target` for this process: ".NAME.tmp-HOST-PID.EXT"
/// in the same folder. The host name keeps apart runs of several machines
/// writing into one shared folder.
std::filesystem::path temporaryName(const std::filesystem::path& target);

/// Removes every temporary of the process and lets none be renamed into place
/// any more: for a process about to end on a signal (the lock it takes is
/// never released).
void abandonPendingFiles();

} // namespace render
