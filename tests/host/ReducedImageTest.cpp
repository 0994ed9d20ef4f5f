// Images at a reduced render scale, as our host delivers them: each pixel the
// average of the source area it covers.

#include <ofxhost/HostError.h>
#include <ofxhost/ReducedImage.h>

#include <gtest/gtest.h>

namespace {

using ofxhost::areaReduced;
using ofxhost::ImageBuffer;

TEST(ReducedImageTest, SidesAreRoundedToWholePixels) {
    EXPECT_EQ(ofxhost::reducedLength(1920, 0.5), 960);
    EXPECT_EQ(ofxhost::reducedLength(1080, 1.0 / 3.0), 360);
    EXPECT_EQ(ofxhost::reducedLength(5, 0.5), 3); // 2.5 rounds up
    EXPECT_EQ(ofxhost::reducedLength(3, 0.01), 1);
}

TEST(ReducedImageTest, PartlyCoveredPixelsCountByTheirShare) {
    // Three pixels in a row at scale 2/3: two pixels 1.5 source pixels wide,
    // each the whole of one pixel and half of the middle one.
    ImageBuffer row(3, 1);
    const float values[3] = {3.f, 6.f, 12.f};
    for (int x = 0; x < 3; ++x)
        for (int c = 0; c < 4; ++c) row.pixel(x, 0)[c] = values[x] * (c + 1);
    const ImageBuffer reduced = areaReduced(row, 2.0 / 3.0);
    ASSERT_EQ(reduced.width(), 2);
    ASSERT_EQ(reduced.height(), 1);
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(reduced.pixel(0, 0)[c], (3.f + 0.5f * 6.f) / 1.5f * (c + 1)) << c;
        EXPECT_FLOAT_EQ(reduced.pixel(1, 0)[c], (0.5f * 6.f + 12.f) / 1.5f * (c + 1)) << c;
    }
}

TEST(ReducedImageTest, RefusesScalesOutsideZeroToOne) {
    const ImageBuffer image(4, 4);
    for (const double scale : {0.0, -0.5, 1.5}) EXPECT_THROW(areaReduced(image, scale), ofxhost::HostError) << scale;
}

} // namespace
