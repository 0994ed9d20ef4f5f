#pragma once

#include "support/TempHome.h"

#include <ofxhost/Host.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hosttest {

/// Tests that load the fixture plug-in; each test gets a private HOME.
class FixtureHostTest : public ::testing::Test {
protected:
    /// Replaces any host by a new one with these options and loads the fixture bundle into it.
    ofxhost::Host& start(ofxhost::HostOptions options = {});
    /// Texts of the plug-in's messages that begin with the prefix, in order.
    std::vector<std::string> messages(std::string_view prefix = "") const;

    testsupport::TempHome home_;
    std::optional<ofxhost::Host> host_;
};

/// A small RGBA float image whose pixels all differ: (0.1 x, 0.2 y, 0.05 (x + y), 1 - 0.1 x).
ofxhost::ImageBuffer gradientImage(int width, int height);

} // namespace hosttest
