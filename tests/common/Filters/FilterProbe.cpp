// Writes the results of every case of the filter table on this build's back
// end (the CPU runtime) into a file, for the emulated device's test to compare
// its own with: tessaline_filter_probe OUTPUT.

#include "FilterTable.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: tessaline_filter_probe OUTPUT\n", stderr);
        return 2;
    }
    std::vector<filter_table::Outcome> outcomes;
    for (const filter_table::FilterCase& c : filter_table::filterTable()) outcomes.push_back(filter_table::run(c));
    std::ofstream out(argv[1], std::ios::binary);
    filter_table::write(out, outcomes);
    return out ? 0 : 1;
}
