#pragma once
// The CPU back end's outcomes of the filter table, as its probe
// (TESSALINE_FILTER_PROBE, from the emulated build's CPU sub-build) writes
// them, read once per test process.

#include "FilterTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace filter_table {

inline const std::vector<Outcome>& cpuOutcomes() {
    static const std::vector<Outcome> outcomes = [] {
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("tessaline-filter-table-" + std::to_string(getpid()));
        const std::string command = std::string(TESSALINE_FILTER_PROBE) + " " + file.string();
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(file, std::ios::binary);
        std::vector<Outcome> read = filter_table::read(in);
        std::filesystem::remove(file);
        return read;
    }();
    return outcomes;
}

} // namespace filter_table
