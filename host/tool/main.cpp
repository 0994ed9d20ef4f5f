#include "RenderCommand.h"
#include "Signals.h"

#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    render::keepFrameMemory();
    render::stopCleanlyOnSignals();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return render::run(arguments, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
