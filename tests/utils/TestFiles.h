/*
 * Test helpers that read a whole file as raw bytes, read it as lines, or write a string over a
 * file, each opening its own stream.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testfiles {

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::vector<std::string> readLines(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    // A missing file yields no lines, and each line comes without its newline.
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace testfiles
