#pragma once
// The table of filter cases whose results the emulated CUDA device must give
// bit for bit as the CPU back end gives them: Gaussian passes of 1, 2 and 4 channels from
// one pixel to long lines and radii beyond two tiles, the half- and
// double-resolution steps, Lanczos resampling at several scales. The same
// source runs each case on either back end: the CPU build's probe
// (tessaline_filter_probe) writes its results, the emulated build's test
// compares its own with them.

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace filter_table {

enum class Filter { Gaussian, HalfDown, HalfUp, Lanczos };

struct FilterCase {
    Filter filter;
    int channels;
    int width, height; ///< the source's size
    int radius;        ///< Gaussian: the last tap
    float scale;       ///< Lanczos: output pixels per source pixel on both axes

    std::string name() const;
};

std::vector<FilterCase> filterTable();

/// What a case gave: its output's floats in row order, or the error it threw.
struct Outcome {
    std::vector<float> floats;
    std::string error;
};

/// Runs the case on this build's back end (its device in host memory).
Outcome run(const FilterCase& c);

void write(std::ostream& out, const std::vector<Outcome>& outcomes);
std::vector<Outcome> read(std::istream& in);

} // namespace filter_table
