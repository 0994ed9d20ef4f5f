#include "FixtureHost.h"

namespace hosttest {

ofxhost::Host& FixtureHostTest::start(ofxhost::HostOptions options) {
    host_.reset();
    host_.emplace(std::move(options));
    const ofxhost::LoadOutcome outcome = host_->load(TESSALINE_FIXTURE_BUNDLE);
    EXPECT_TRUE(outcome.ok()) << outcome.failedAction;
    return *host_;
}

std::vector<std::string> FixtureHostTest::messages(std::string_view prefix) const {
    std::vector<std::string> texts;
    for (const auto& message : host_->messages())
        if (message.text.starts_with(prefix)) texts.push_back(message.text);
    return texts;
}

ofxhost::ImageBuffer gradientImage(int width, int height) {
    ofxhost::ImageBuffer image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float* p = image.pixel(x, y);
            p[0] = 0.1f * static_cast<float>(x);
            p[1] = 0.2f * static_cast<float>(y);
            p[2] = 0.05f * static_cast<float>(x + y);
            p[3] = 1.0f - 0.1f * static_cast<float>(x);
        }
    }
    return image;
}

} // namespace hosttest
