// The negative control of the emulated device: the Gaussian passes built with
// the barrier after their tile's load left out (TESSALINE_LEAVE_OUT_TILE_BARRIER,
// defined for this test alone). Threads then read tile elements other threads
// have not loaded yet; the emulation must report a fault or give results that
// differ from the CPU back end's, or it could not catch a missing barrier.

#include "CpuProbe.h"

#include <cstring>

namespace {

TEST(MissingBarrier, IsReportedOrChangesTheResult) {
    const std::vector<filter_table::FilterCase> table = filter_table::filterTable();
    int checked = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const filter_table::FilterCase& c = table[i];
        // A blur whose lines span more than one warp, within one tile.
        if (c.filter != filter_table::Filter::Gaussian || c.radius != 4 || c.width < 64) continue;
        ASSERT_GT(filter_table::cpuOutcomes().size(), i);
        const filter_table::Outcome& cpu = filter_table::cpuOutcomes()[i];
        const filter_table::Outcome emulated = filter_table::run(c);
        const bool differs =
            emulated.floats.size() != cpu.floats.size() ||
            std::memcmp(emulated.floats.data(), cpu.floats.data(), cpu.floats.size() * sizeof(float)) != 0;
        EXPECT_TRUE(!emulated.error.empty() || differs) << c.name() << " ran as if the barrier were there";
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

} // namespace
