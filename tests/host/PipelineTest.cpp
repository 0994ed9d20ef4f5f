// The three-stage pipeline of sequence renders, and the progress clock.

#include "Pipeline.h"
#include "Progress.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(FramePipelineTest, PassesEveryItemThroughTheStagesInOrder) {
    std::vector<std::string> written;
    render::runPipeline(
        5, [](std::size_t i) { return std::to_string(i); },
        [](std::size_t i, std::string text) { return text + "r" + std::to_string(i); },
        [&](std::size_t i, std::string text) { written.push_back(text + "w" + std::to_string(i)); });
    EXPECT_EQ(written, (std::vector<std::string>{"0r0w0", "1r1w1", "2r2w2", "3r3w3", "4r4w4"}));
}

TEST(FramePipelineTest, AFailureStopsTheRunAndWhatWasProcessedBeforeItIsWritten) {
    enum Stage { Read, Process, Write };
    for (const Stage failing : {Read, Process, Write}) {
        std::mutex mutex;
        std::vector<std::size_t> processed, written;
        const auto failAt2 = [&](Stage stage, std::size_t i) {
            if (stage == failing && i == 2) throw std::runtime_error("stage " + std::to_string(stage));
        };
        try {
            render::runPipeline(
                100,
                [&](std::size_t i) {
                    failAt2(Read, i);
                    return i;
                },
                [&](std::size_t i, std::size_t) {
                    failAt2(Process, i);
                    std::lock_guard lock(mutex);
                    processed.push_back(i);
                    return i;
                },
                [&](std::size_t i, std::size_t) {
                    failAt2(Write, i);
                    std::lock_guard lock(mutex);
                    written.push_back(i);
                });
            ADD_FAILURE() << "no exception from stage " << failing;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "stage " + std::to_string(failing));
        }
        // At most one item waits between stages, so the others stop within a few
        // items; the items before the failing one were processed, and are written.
        EXPECT_LE(processed.size(), 5u) << failing;
        EXPECT_EQ(written, (std::vector<std::size_t>{0, 1})) << failing;
    }
}

TEST(ProgressClockTest, ShowsMinutesAndHours) {
    EXPECT_EQ(render::clockText(0.0), "0:00");
    EXPECT_EQ(render::clockText(59.4), "0:59");
    EXPECT_EQ(render::clockText(61.0), "1:01");
    EXPECT_EQ(render::clockText(3600.0), "1:00:00");
    EXPECT_EQ(render::clockText(3725.0), "1:02:05");
    EXPECT_EQ(render::clockText(-5.0), "0:00");
}

} // namespace
