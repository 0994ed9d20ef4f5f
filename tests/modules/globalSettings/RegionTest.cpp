// The region of interest: margins and offsets from the conform block, the
// padding of the input stage and the bars of the output stage.

#include "engine/FrameHarness.h"
#include "modules/colorManagement/ColorReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

using namespace PAVO;
using kernel_test::colourSettings;
using kernel_test::Frame;
using kernel_test::samePixel;
namespace ref = colour_reference;

GlobalSettings region(float ratio, float zoom = 1.f, float offsetWidth = 0.f, float offsetHeight = 0.f) {
    return GlobalSettings{.resolutionFactor = 1.f,
                          .resolutionFromHeight = false,
                          .roiActive = true,
                          .roiRatio = ratio,
                          .roiZoom = zoom,
                          .roiOffsetWidth = offsetWidth,
                          .roiOffsetHeight = offsetHeight,
                          .roiShow = false,
                          .previewTextures = false};
}

TEST(RoiParams, MarginsAndOffsetsOfA1920x1080Frame) {
    const struct {
        const char* name;
        GlobalSettings globalSettings;
        int vertical, horizontal, verticalOffset, horizontalOffset;
    } cases[] = {
        // floor((1080 − 1920 / 2.39) / 2) = floor(138.33)
        {"2.39", region(2.39f), 138, 0, 0, 0},
        // floor((1920 − 1080 · 1.33) / 2) = floor(241.8)
        {"1.33", region(1.33f), 0, 241, 0, 0},
        // floor((1080 − 1920 / 1.78) / 2) = floor(0.67): no whole row
        {"1.78", region(1.78f), 0, 0, 0, 0},
        {"16:9", region(1920.f / 1080.f), 0, 0, 0, 0},
        // floor((1080 − 1920 / 2) / 2) = 60
        {"2.00", region(2.f), 60, 0, 0, 0},
        // floor(1080 · 0.3) = 324, limited to the margin, sign kept
        {"2.39 offset 0.3", region(2.39f, 1.f, 0.f, 0.3f), 138, 0, 138, 0},
        {"2.39 offset -0.3", region(2.39f, 1.f, 0.f, -0.3f), 138, 0, -138, 0},
        // floor(1080 · 0.1) = 108
        {"2.39 offset 0.1", region(2.39f, 1.f, 0.f, 0.1f), 138, 0, 108, 0},
        // floor(1080 · −0.01) = floor(−10.8) = −11
        {"2.39 offset -0.01", region(2.39f, 1.f, 0.f, -0.01f), 138, 0, -11, 0},
        // Offset width on a wide ratio: (1920 − 1080 · 2.39) / 2 < 1, no side bars, no offset.
        {"2.39 offset width", region(2.39f, 1.f, 0.1f, 0.f), 138, 0, 0, 0},
        // Zoom 2: floor((1080 − 1080 / 2) / 2) = 270 and floor((1920 − 1080 · 1.33 / 2) / 2) = floor(600.9)
        {"1.33 zoom 2", region(1.33f, 2.f), 270, 600, 0, 0},
        // floor(1920 · 0.25) = 480 limited to 241; floor(1920 · −0.05) = −96
        {"1.33 offset 0.25", region(1.33f, 1.f, 0.25f, 0.f), 0, 241, 0, 241},
        {"1.33 offset -0.05", region(1.33f, 1.f, -0.05f, 0.f), 0, 241, 0, -96},
    };
    for (const auto& c : cases) {
        const RoiParams roi = computeRoiParams(c.globalSettings, 1920, 1080);
        EXPECT_TRUE(roi.active) << c.name;
        EXPECT_EQ(roi.verticalMargin, c.vertical) << c.name;
        EXPECT_EQ(roi.horizontalMargin, c.horizontal) << c.name;
        EXPECT_EQ(roi.verticalOffset, c.verticalOffset) << c.name;
        EXPECT_EQ(roi.horizontalOffset, c.horizontalOffset) << c.name;
        EXPECT_EQ(roi.roiRatio, c.globalSettings.roiRatio) << c.name;
        EXPECT_EQ(roi.roiZoom, c.globalSettings.roiZoom) << c.name;
        EXPECT_EQ(roi.roiOffsetWidth, c.globalSettings.roiOffsetWidth) << c.name;
        EXPECT_EQ(roi.roiOffsetHeight, c.globalSettings.roiOffsetHeight) << c.name;
        EXPECT_EQ(roi.imageWidth, 1920) << c.name;
        EXPECT_EQ(roi.imageHeight, 1080) << c.name;
    }
}

TEST(RoiParams, InactiveOrUnusableRegionsGiveTheEmptyRecord) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GlobalSettings off = region(2.39f);
    off.roiActive = false;
    const GlobalSettings cases[] = {
        off, region(0.f), region(nan), region(2.39f, 0.5f), region(2.39f, nan), region(2.39f, 1.f, nan, 0.f)};
    for (const GlobalSettings& c : cases) {
        const RoiParams roi = computeRoiParams(c, 1920, 1080);
        EXPECT_FALSE(roi.active);
        EXPECT_EQ(roi.verticalMargin, 0);
        EXPECT_EQ(roi.horizontalMargin, 0);
        EXPECT_EQ(roi.verticalOffset, 0);
        EXPECT_EQ(roi.horizontalOffset, 0);
        EXPECT_EQ(roi.roiRatio, 0.f);
        EXPECT_EQ(roi.roiZoom, 1.f);
        EXPECT_EQ(roi.imageWidth, 0);
        EXPECT_EQ(roi.imageHeight, 0);
    }
}

/// A 9 × 7 region with bars on all four sides: top = 2, bottom = 2 (rows 0, 1
/// and 6 are bars: 7 − y < 2), left = 3 + 1 = 4, right = 3 − 1 = 2 (columns
/// 0…3 and 8). The picture is rows 2…5, columns 4…7.
constexpr RoiParams kSmallRegion{.active = true,
                                 .verticalMargin = 2,
                                 .horizontalMargin = 3,
                                 .verticalOffset = 0,
                                 .horizontalOffset = 1,
                                 .roiRatio = 0.f,
                                 .roiZoom = 1.f,
                                 .roiOffsetWidth = 0.f,
                                 .roiOffsetHeight = 0.f,
                                 .imageWidth = 9,
                                 .imageHeight = 7};
constexpr int kPictureTop = 2, kPictureBottom = 5, kPictureLeft = 4, kPictureRight = 7;

bool inPicture(int x, int y) {
    return y >= kPictureTop && y <= kPictureBottom && x >= kPictureLeft && x <= kPictureRight;
}

/// A 9 × 7 tracer frame: (x + 10y, x, y, 1).
struct SmallFrame : Frame {
    SmallFrame() : Frame(9, 7) {
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) at(x, y) = make_float4(float(x + 10 * y), float(x), float(y), 1.f);
    }
};

TEST(RegionOfInterest, InputPadsTheBarsWithTheNearestPicturePixel) {
    SmallFrame f;
    f.init(colourSettings(0, false), kSmallRegion);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            const int sx = std::clamp(x, kPictureLeft, kPictureRight);
            const int sy = std::clamp(y, kPictureTop, kPictureBottom);
            EXPECT_TRUE(samePixel(f.working(x, y), f.at(sx, sy))) << x << "," << y;
        }
}

TEST(RegionOfInterest, OutputPaintsTheBars) {
    // Bars are (v, 0, 0, 1): v = 0 unless shown, then the working grey 0.5 in
    // the camera encoding.
    for (int choice = 0; choice < 8; ++choice)
        for (const bool show : {false, true}) {
            SmallFrame f;
            TessalineModulesSettings settings = colourSettings(choice, false);
            settings.globalSettings.roiShow = show;
            f.init(settings, kSmallRegion);
            f.out(settings, kSmallRegion);
            const double v = !show ? 0.0 : ref::workingToCamera(choice, {0.5, 0.5, 0.5})[0];
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 9; ++x) {
                    if (inPicture(x, y)) continue;
                    const float4 o = f.out(x, y);
                    EXPECT_NEAR(o.x, v, 1e-6) << "choice " << choice << " show " << show << " at " << x << "," << y;
                    EXPECT_EQ(o.y, 0.f);
                    EXPECT_EQ(o.z, 0.f);
                    EXPECT_EQ(o.w, 1.f);
                }
            if (choice != 0) continue;
            for (int y = kPictureTop; y <= kPictureBottom; ++y)
                for (int x = kPictureLeft; x <= kPictureRight; ++x) {
                    EXPECT_TRUE(samePixel(f.out(x, y), f.at(x, y))) << x << "," << y;
                }
        }
}

TEST(RegionOfInterest, ReducedAndThumbnailRendersNeitherPadNorPaint) {
    for (const bool thumbnail : {false, true}) {
        SmallFrame f;
        TessalineModulesSettings settings = colourSettings(0, false);
        settings.globalSettings.roiShow = true;
        settings.reducedRender = !thumbnail;
        settings.thumbnailRender = thumbnail;
        f.init(settings, kSmallRegion);
        f.out(settings, kSmallRegion);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) {
                EXPECT_TRUE(samePixel(f.working(x, y), f.at(x, y))) << x << "," << y;
                EXPECT_TRUE(samePixel(f.out(x, y), f.at(x, y))) << x << "," << y;
            }
    }
}

/// Runs both stages on a 1920 × 1080 grey frame with the bars shown and checks
/// every pixel: bars are (0.5, 0, 0, 1), the picture keeps its grey.
template <class IsBar>
void expectBars(const GlobalSettings& conform, IsBar isBar) {
    const int w = 1920, h = 1080;
    Frame f(w, h);
    const float4 grey = make_float4(0.25f, 0.25f, 0.25f, 1.f);
    std::fill(f.source.begin(), f.source.end(), grey);
    TessalineModulesSettings settings = colourSettings(0, false);
    settings.globalSettings = conform;
    settings.globalSettings.roiShow = true;
    const RoiParams roi = computeRoiParams(conform, w, h);
    f.init(settings, roi);
    f.out(settings, roi);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float4 expected = isBar(x, y) ? make_float4(0.5f, 0.f, 0.f, 1.f) : grey;
            ASSERT_TRUE(samePixel(f.out(x, y), expected)) << "at " << x << "," << y;
        }
}

TEST(RegionOfInterest, WideRatioGivesTopAndBottomBars) {
    // 1080 − y < 138: rows 943 … 1079.
    expectBars(region(2.39f), [](int, int y) { return y <= 137 || y >= 943; });
}

TEST(RegionOfInterest, NarrowRatioGivesSideBars) {
    // 1920 − x < 241: columns 1680 … 1919.
    expectBars(region(1.33f), [](int x, int) { return x <= 240 || x >= 1680; });
}

TEST(RegionOfInterest, OffsetMovesThePicture) {
    // Offset 0.1: top = 138 + 108, bottom = 138 − 108 = 30 (1080 − y < 30: rows 1051 …).
    expectBars(region(2.39f, 1.f, 0.f, 0.1f), [](int, int y) { return y <= 245 || y >= 1051; });
}

} // namespace
