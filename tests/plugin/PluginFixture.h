#pragma once
// Loads the built bundle through our host, with a private user folder.

#include "support/TempHome.h"

#include <ofxhost/Host.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace plugintest {

inline constexpr const char* kHostName = "uk.co.pavo.tessaline-render";

class PluginTest : public ::testing::Test {
protected:
    testsupport::TempHome home;
    std::unique_ptr<ofxhost::Host> host;

    ofxhost::LoadOutcome load(ofxhost::HostOptions options = {}) {
        host = std::make_unique<ofxhost::Host>(std::move(options));
        return host->load(TESSALINE_BUNDLE_DIR);
    }

    /// Loads and fails the test unless every load action succeeded.
    void loadOrFail(ofxhost::HostOptions options = {}) {
        const ofxhost::LoadOutcome outcome = load(std::move(options));
        ASSERT_TRUE(outcome.ok()) << outcome.failedAction << " failed with status " << outcome.status;
    }

    std::filesystem::path userFolder() const { return home.makerFolder() / "Tessaline13"; }
    std::filesystem::path logFolder() const { return userFolder() / "log"; }
    std::filesystem::path logPath(const std::string& roleSuffix = "") const {
        return logFolder() / ("PAVO_Tessaline13_" + std::string(kHostName) + roleSuffix + ".log");
    }

    std::string logText(const std::string& roleSuffix = "") const {
        std::ifstream in(logPath(roleSuffix));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    /// A width × height RGBA float image whose pixel (x, y) holds (x, y, x + y, 0.5):
    /// a tracer that shows any misplaced pixel.
    static ofxhost::ImageBuffer tracer(int width, int height, ofxhost::PixelFormat format = {}) {
        ofxhost::ImageBuffer image(width, height, format);
        if (format.depth != kOfxBitDepthFloat || format.components != kOfxImageComponentRGBA) return image;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float* p = image.pixel(x, y);
                p[0] = static_cast<float>(x);
                p[1] = static_cast<float>(y);
                p[2] = static_cast<float>(x + y);
                p[3] = 0.5f;
            }
        return image;
    }
};

} // namespace plugintest
