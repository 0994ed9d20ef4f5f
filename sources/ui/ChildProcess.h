#pragma once

#include <string>
#include <vector>

namespace PAVO {

/// How a program run ended.
struct ProgramRun {
    bool started = false;   // false: not found on PATH, or it could not be started
    bool succeeded = false; // it exited with status 0
    std::string output;     // everything it wrote to its standard output
};

/// Runs the program `arguments[0]`, looked up on PATH, with `arguments` as its
/// argument vector (no shell is involved, so no argument is ever interpreted),
/// standard input from /dev/null, and waits for it, collecting its standard output.
ProgramRun runProgram(const std::vector<std::string>& arguments);

} // namespace PAVO
