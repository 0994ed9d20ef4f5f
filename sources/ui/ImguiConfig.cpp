/*
 * Turns a failed Dear ImGui check into ImguiCheckFailure, naming the expression, the bare file
 * name and the line.
 */
#include "ui/ImguiConfig.h"

#include <string>

namespace PAVO {

void failImguiCheck(const char* expression, const char* file, int line) {
    const std::string path = file;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    throw ImguiCheckFailure(std::string(expression) + " (" + name + ":" + std::to_string(line) + ")");
}

} // namespace PAVO
