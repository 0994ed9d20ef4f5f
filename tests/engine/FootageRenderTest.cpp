// Footage as a host renders it: the same scene in any encoding gets the same
// look, the automatic resolution factor is that of the frame's height, and
// previews with textures scale every size with the picture.

#include "TextureChainFixture.h"

#include "modules/colorManagement/ColorReference.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

namespace ref = colour_reference;
using chain_test::Settings;

class FootageRenderTest : public chain_test::TextureChainTest {
protected:
    /// Renders `source` as it is, with `settings` on top of the current values.
    ofxhost::ImageBuffer renderAs(const Settings& settings, const ofxhost::ImageBuffer& source,
                                  ofxhost::RenderRequest request = {}) {
        for (const auto& [name, value] : settings) instance->setParam(name, value);
        instance->setSourceImage(source);
        EXPECT_EQ(instance->render(request).status, kOfxStatOK);
        return instance->outputImage();
    }

    static bool identical(const ofxhost::ImageBuffer& a, const ofxhost::ImageBuffer& b) {
        return a.width() == b.width() && a.height() == b.height() &&
               std::memcmp(a.data(), b.data(), a.rowBytes() * static_cast<size_t>(a.height())) == 0;
    }
};

/// A scene in linear AP1: greys, saturated colours (some outside Rec.709) and
/// highlights far above 1, alpha 1.
ref::Rgb sceneLight(int x, int y) {
    if (x % 7 == 3 && y % 5 == 2) return {40.0 + x, 25.0, 12.0 + y}; // highlights
    const double t = (x + 1.0) / chain_test::kWidth, u = (y + 1.0) / chain_test::kHeight;
    return {0.02 + 0.9 * t * t, 0.05 + 0.4 * u, 0.6 * (1.0 - t) * u};
}

/// The scene in a choice's encoding, by the published formulas.
ofxhost::ImageBuffer sceneIn(int choice) {
    ofxhost::ImageBuffer image(chain_test::kWidth, chain_test::kHeight);
    for (int y = 0; y < chain_test::kHeight; ++y)
        for (int x = 0; x < chain_test::kWidth; ++x) {
            const ref::Rgb light = ref::ap1ToCamera(choice, sceneLight(x, y));
            float* p = image.pixel(x, y);
            for (int c = 0; c < 3; ++c) p[c] = static_cast<float>(ref::encode(choice, light[c]));
            p[3] = 1.f;
        }
    return image;
}

/// A rendered pixel of a choice's encoding as linear AP1, by the published formulas.
ref::Rgb linearAp1(int choice, const float* p) {
    return ref::cameraToAp1(choice, {ref::decode(choice, p[0]), ref::decode(choice, p[1]), ref::decode(choice, p[2])});
}

TEST_F(FootageRenderTest, TheSameSceneInAnyEncodingGetsTheSameLook) {
    const Settings look{{"halation_enabled", true}, {"diffusion_enabled", true}};
    const ofxhost::ImageBuffer working = renderAs(look, sceneIn(0));
    for (const int choice : {PAVO::kSrgb, PAVO::kRec709Display, PAVO::kAcesCg, PAVO::kLinearRec709}) {
        const ofxhost::ImageBuffer out = renderAs({{"colorManagement_cmsChoices", choice}}, sceneIn(choice));
        for (int y = 0; y < chain_test::kHeight; ++y)
            for (int x = 0; x < chain_test::kWidth; ++x) {
                const ref::Rgb expected = linearAp1(0, working.pixel(x, y));
                const ref::Rgb got = linearAp1(choice, out.pixel(x, y));
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(got[c], expected[c], 2e-5 * std::max(std::abs(expected[c]), 1e-3))
                        << "choice " << choice << " at " << x << "," << y << " channel " << c;
            }
    }
}

/// A frame `height` pixels high and a few wide: highlights and mid-tones.
ofxhost::ImageBuffer tallFrame(int height) {
    ofxhost::ImageBuffer image(6, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 6; ++x) {
            float* p = image.pixel(x, y);
            const bool highlight = (y / 40) % 5 == 2 && x > 2;
            p[0] = highlight ? 1.2f : 0.3f + 0.0002f * y;
            p[1] = highlight ? 1.1f : 0.35f;
            p[2] = highlight ? 1.0f : 0.5f - 0.05f * x;
            p[3] = 1.f;
        }
    return image;
}

TEST_F(FootageRenderTest, AutoResolutionIsTheFactorOfTheFrameHeight) {
    // Every stage's sizes follow the factor: diffusion, halation and the grain grid.
    renderAs({{"diffusion_enabled", true}, {"halation_enabled", true}, {"grain_enabled", true}}, tallFrame(8));
    struct Case {
        int height;
        int choice;          // the resolution choice auto must equal
        double customFactor; // for "custom"
    };
    for (const Case& c : {Case{1080, 1, 0}, Case{2160, 2, 0}, Case{864, 4, 0.8}, Case{9000, 4, 8.0}}) {
        const ofxhost::ImageBuffer source = tallFrame(c.height);
        const ofxhost::ImageBuffer automatic = renderAs({{"globalSettings_resolution", 5}}, source);
        Settings chosen{{"globalSettings_resolution", c.choice}};
        if (c.choice == 4) chosen.push_back({"globalSettings_resolutionCustom", c.customFactor});
        EXPECT_TRUE(identical(renderAs(chosen, source), automatic)) << c.height << " pixels high";
        const ofxhost::ImageBuffer other = renderAs({{"globalSettings_resolution", c.choice == 1 ? 2 : 1}}, source);
        EXPECT_FALSE(identical(other, automatic)) << c.height << " pixels high";
    }
}

TEST_F(FootageRenderTest, PreviewsWithTexturesScaleTheFactorOfTheFullScaleHeight) {
    // A half-scale preview of a UHD frame is 1080 pixels high: "auto" takes the
    // UHD factor 2, and textures in previews multiply it by the render scale.
    const ofxhost::ImageBuffer frame = tallFrame(1080);
    renderAs({{"halation_enabled", true}, {"globalSettings_previewTextures", true}}, frame);
    ofxhost::RenderRequest half;
    half.renderScale = {0.5, 0.5};
    const ofxhost::ImageBuffer automatic = renderAs({{"globalSettings_resolution", 5}}, frame, half);
    EXPECT_TRUE(identical(renderAs({{"globalSettings_resolution", 2}}, frame, half), automatic));
    // Its sizes are those of a full-scale HD render of the same pixels.
    EXPECT_TRUE(identical(renderAs({{"globalSettings_resolution", 1}}, frame), automatic));
    // Thumbnails follow the same switch.
    ofxhost::RenderRequest thumbnail = half;
    thumbnail.thumbnailArgument = true;
    EXPECT_TRUE(identical(renderAs({{"globalSettings_resolution", 2}}, frame, thumbnail), automatic));
    // Without textures in previews, previews show the colour transforms only.
    const ofxhost::ImageBuffer plain = renderAs({{"halation_enabled", false}}, frame);
    renderAs({{"halation_enabled", true}, {"globalSettings_previewTextures", false}}, frame);
    EXPECT_TRUE(identical(renderAs({}, frame, half), plain));
    EXPECT_TRUE(identical(renderAs({}, frame, thumbnail), plain));
}

} // namespace
