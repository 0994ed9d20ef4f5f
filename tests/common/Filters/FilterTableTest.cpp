// The filter table on the emulated CUDA device against the CPU back end (the
// results its probe writes): bit for bit. Both sum every tap in the same order
// (the taps beyond the first tile too, with explicit fused multiply-adds), so
// no case needs a tolerance.

#include "CpuProbe.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using filter_table::cpuOutcomes;
using filter_table::FilterCase;
using filter_table::Outcome;

/// Units in the last place between two floats of the same sign.
int64_t ulpsBetween(float a, float b) {
    int32_t ia = 0, ib = 0;
    std::memcpy(&ia, &a, sizeof a);
    std::memcpy(&ib, &b, sizeof b);
    if ((ia < 0) != (ib < 0)) return a == b ? 0 : INT64_MAX;
    return std::abs(static_cast<int64_t>(ia) - static_cast<int64_t>(ib));
}

class FilterTableTest : public ::testing::TestWithParam<size_t> {};

TEST_P(FilterTableTest, GivesWhatTheCpuBackEndGives) {
    const FilterCase c = filter_table::filterTable().at(GetParam());
    ASSERT_GT(cpuOutcomes().size(), GetParam()) << "the CPU probe wrote no result for " << c.name();
    const Outcome& cpu = cpuOutcomes()[GetParam()];
    const Outcome emulated = filter_table::run(c);
    ASSERT_EQ(emulated.error, cpu.error);
    ASSERT_EQ(emulated.floats.size(), cpu.floats.size());
    int64_t largest = 0;
    size_t at = 0;
    for (size_t i = 0; i < cpu.floats.size(); ++i) {
        const float a = emulated.floats[i], b = cpu.floats[i];
        const int64_t ulps =
            std::isnan(a) || std::isnan(b) ? (std::isnan(a) && std::isnan(b) ? 0 : INT64_MAX) : ulpsBetween(a, b);
        if (ulps > largest) {
            largest = ulps;
            at = i;
        }
    }
    EXPECT_EQ(largest, 0) << "ulps at float " << at << ": " << emulated.floats[at] << " emulated, " << cpu.floats[at]
                          << " on the CPU back end";
}

INSTANTIATE_TEST_SUITE_P(Table, FilterTableTest, ::testing::Range(size_t{0}, filter_table::filterTable().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return filter_table::filterTable()[info.param].name();
                         });

} // namespace
