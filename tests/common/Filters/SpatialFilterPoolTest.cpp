// The filter pool: keys, byte counts, sharing between filters, purging, and
// its state when GPU memory runs out.

#include "common/GPU/Filters/SpatialFilterPool.h"
#include "common/GPU/CPU/CpuRuntime.h"
#include "common/GPU/Filters/GaussianFilter.h"
#include "common/GPU/Filters/LanczosFilter.h"
#include "common/GPU/GpuErrors.h"
#include "common/GPU/Hosted/Testing.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using PAVO::BufferSetKey;
using PAVO::ChannelFormat;
using PAVO::GaussianFilter;
using PAVO::LanczosFilter;
using PAVO::SpatialFilterPool;

TEST(BufferSetKey, DescriptionAndBytes) {
    struct Row {
        BufferSetKey key;
        const char* text;
        int64_t bytes;
    };
    for (const Row& row : {
             // 16 × (1920·1080 + 2 × (960·540 + 480·270 + 240·135))
             Row{{1920, 1080, ChannelFormat::F4}, "1920x1080_F4", 16 * (2073600 + 2 * (518400 + 129600 + 32400))},
             // 4 × (37·23 + 2 × (18·11 + 9·5 + 4·2))
             Row{{37, 23, ChannelFormat::F1}, "37x23_F1", 4 * (851 + 2 * (198 + 45 + 8))},
             // 8 × (5·3 + 2 × (2·1 + 1·0 + 0·0)): reduced levels counted by the formula
             Row{{5, 3, ChannelFormat::F2}, "5x3_F2", 8 * (15 + 2 * 2)},
         }) {
        EXPECT_EQ(row.key.description(), row.text);
        EXPECT_EQ(row.key.bytes(), row.bytes) << row.text;
    }
}

TEST(BytesText, UnitsChangeAtOneKibiAndOneMebibyte) {
    for (const auto& [bytes, text] : std::vector<std::pair<int64_t, std::string>>{{0, "0 B"},
                                                                                  {1023, "1023 B"},
                                                                                  {1024, "1 KB"},
                                                                                  {1048575, "1023 KB"},
                                                                                  {1048576, "1 MB"},
                                                                                  {54950400, "52 MB"}})
        EXPECT_EQ(PAVO::bytesText(bytes), text) << bytes;
}

TEST(SpatialFilterPool, FiltersOfOneSizeAndFormatShareOneSet) {
    SpatialFilterPool pool(0);
    GaussianFilter a(0, pool, 64, 32, 3.f, 4), b(0, pool, 64, 32, 45.f, 4);
    EXPECT_EQ(pool.setCount(), 1u);
    EXPECT_EQ(pool.createdCount(), 1);
    EXPECT_EQ(pool.acquisitionCount(), 2);
    const BufferSetKey f4{64, 32, ChannelFormat::F4}, f1{64, 32, ChannelFormat::F1};
    EXPECT_EQ(pool.totalBytes(), f4.bytes());

    LanczosFilter resample(0, pool, 64, 32, make_float2(0.5f, 0.5f), 4); // same key: shares it
    GaussianFilter mask(0, pool, 64, 32, 1.f, 1);                        // another format: its own set
    EXPECT_EQ(pool.setCount(), 2u);
    EXPECT_EQ(pool.totalBytes(), f4.bytes() + f1.bytes());
    EXPECT_EQ(pool.totalBytesText(), PAVO::bytesText(f4.bytes() + f1.bytes()));
}

TEST(SpatialFilterPool, ASetMadeWithoutReducedImagesGainsThemWhenAsked) {
    SpatialFilterPool pool(0);
    const BufferSetKey key{40, 20, ChannelFormat::F2};
    const auto plain = pool.acquire(key, false);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->hasDownsample());
    EXPECT_EQ(plain->downsampleImage(0), nullptr);
    const auto full = pool.acquire(key, true);
    EXPECT_EQ(full, plain);
    EXPECT_TRUE(full->hasDownsample());
    const int sizes[6][2] = {{20, 10}, {10, 5}, {5, 2}, {20, 10}, {10, 5}, {5, 2}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(full->downsampleImage(i)->width(), sizes[i][0]) << i;
        EXPECT_EQ(full->downsampleImage(i)->height(), sizes[i][1]) << i;
        EXPECT_EQ(full->downsampleImage(i)->channels(), 2) << i;
    }
    EXPECT_EQ(full->downsampleImage(6), nullptr);
    EXPECT_EQ(full->downsampleImage(-1), nullptr);
    EXPECT_EQ(pool.setCount(), 1u);
}

TEST(SpatialFilterPool, ResizingAndPurgingLeavesOnlyTheNewSize) {
    SpatialFilterPool pool(0);
    const size_t before = PAVO::gpu::testing::usedBytes();
    GaussianFilter colour(0, pool, 40, 30, 5.f, 4), mask(0, pool, 40, 30, 2.f, 1);
    LanczosFilter resample(0, pool, 40, 30, make_float2(2.f, 2.f), 4);
    for (GaussianFilter* f : {&colour, &mask}) f->resize(pool, 21, 13);
    resample.resize(pool, 21, 13);
    EXPECT_EQ(pool.setCount(), 4u); // the old sets stay until the purge
    pool.purgeIfDirty();
    EXPECT_EQ(pool.setCount(), 2u);
    const BufferSetKey f4{21, 13, ChannelFormat::F4}, f1{21, 13, ChannelFormat::F1};
    EXPECT_EQ(pool.totalBytes(), f4.bytes() + f1.bytes());
    EXPECT_EQ(colour.width(), 21);
    // The new sets (and the Lanczos tables) are all the memory still held.
    const auto set4 = pool.acquire(f4, true), set1 = pool.acquire(f1, true);
    EXPECT_EQ(pool.createdCount(), 4); // nothing new was made for the acquisitions above
    size_t held = 0;
    for (const auto& set : {set4, set1}) {
        held += set->mainImage()->bytesFor(21, 13, set->mainImage()->channels());
        for (int i = 0; i < 6; ++i) {
            const PAVO::TexSurf* image = set->downsampleImage(i);
            held += image->bytesFor(image->width(), image->height(), image->channels());
        }
    }
    // The Lanczos filter's weight tables: 7 taps (scale 2, radius 3) per column and per row.
    held += PAVO::TexSurf::bytesFor(7, 21, 1) + PAVO::TexSurf::bytesFor(7, 13, 1);
    EXPECT_EQ(PAVO::gpu::testing::usedBytes() - before, held);
}

TEST(SpatialFilterPool, PurgeKeepsHeldSetsAndPurgeIfDirtyWaitsForAMark) {
    SpatialFilterPool pool(0);
    GaussianFilter kept(0, pool, 16, 16, 1.f, 4), given(0, pool, 16, 16, 1.f, 2);
    given.giveBack(pool);
    pool.purge();
    EXPECT_EQ(pool.setCount(), 1u); // the F4 set is still held
    { GaussianFilter temporary(0, pool, 8, 8, 1.f, 1); }
    pool.purgeIfDirty(); // nothing marked the pool since the purge
    EXPECT_EQ(pool.setCount(), 2u);
    pool.markDirty();
    pool.purgeIfDirty();
    EXPECT_EQ(pool.setCount(), 1u);
    EXPECT_EQ(pool.totalBytes(), (BufferSetKey{16, 16, ChannelFormat::F4}.bytes()));
}

TEST(SpatialFilterPool, ExhaustedMemoryLeavesThePoolAsItWas) {
    SpatialFilterPool pool(0);
    const BufferSetKey held{32, 16, ChannelFormat::F4};
    const auto set = pool.acquire(held, false);
    const size_t used = PAVO::gpu::testing::usedBytes();

    // A new set whose main image cannot be made: nothing enters the pool.
    PAVO::gpu::testing::failNextAllocations(1);
    EXPECT_THROW(pool.acquire({64, 64, ChannelFormat::F4}, true), PAVO::CudaMemoryException);
    EXPECT_EQ(pool.setCount(), 1u);
    EXPECT_EQ(pool.totalBytes(), held.bytes());
    EXPECT_EQ(PAVO::gpu::testing::usedBytes(), used);

    // Reduced images that run out part-way: the held set keeps only its main image.
    // Room for images 0..2 (16×8, 8×4, 4×2 float4) but not image 3.
    PAVO::gpu::testing::setMemoryTotal(used + (16 * 8 + 8 * 4 + 4 * 2) * 16 + 8);
    EXPECT_THROW(pool.acquire(held, true), PAVO::CudaMemoryException);
    PAVO::gpu::testing::setMemoryTotal(size_t{8} << 30);
    EXPECT_FALSE(set->hasDownsample());
    EXPECT_EQ(set->downsampleImage(0), nullptr);
    EXPECT_EQ(PAVO::gpu::testing::usedBytes(), used);

    // The pool's lock was released on the way out: it works on.
    EXPECT_TRUE(pool.acquire(held, true)->hasDownsample());
    PAVO::gpu::testing::failNextAllocations(1);
    EXPECT_THROW(GaussianFilter(0, pool, 10, 10, 1.f, 1), PAVO::CudaMemoryException);
    EXPECT_EQ(pool.setCount(), 1u);
}

TEST(SpatialFilterPool, AnImpossibleSizeGivesNoSetAndTheFiltersSaySo) {
    SpatialFilterPool pool(0);
    EXPECT_FALSE(pool.acquire({0, 10, ChannelFormat::F4}, false));
    EXPECT_EQ(pool.setCount(), 0u);
    try {
        GaussianFilter(0, pool, 0, 10, 1.f, 4);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to acquire Gaussian buffer set");
    }
    try {
        LanczosFilter(0, pool, 10, -1, make_float2(1.f, 1.f), 4);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to acquire Lanczos buffer set");
    }
}

} // namespace
