#pragma once
// A frame for running the input and output stages on the CPU runtime: the
// host's source and destination buffers and the working image.

#include "common/GPU/Hosted/Testing.h"
#include "common/GPU/TexSurf.h"
#include "engine/FrameStage.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace kernel_test {

/// The record with everything off but the colour choice and gamut compression.
inline PAVO::TessalineModulesSettings colourSettings(int choice, bool compress) {
    PAVO::TessalineModulesSettings settings{};
    settings.colorManagement.cmsChoice = choice;
    settings.colorManagement.rgcEnabled = compress;
    return settings;
}

struct Frame {
    int width, height;
    std::vector<float4> source;
    std::vector<float4> destination;
    PAVO::TexSurf work;

    Frame(int w, int h)
        : width(w), height(h), source(size_t(w) * h), destination(size_t(w) * h, make_float4(-7.f, -7.f, -7.f, -7.f)),
          work(0, w, h, 4) {}

    float4& at(int x, int y) { return source[size_t(y) * width + x]; }
    float4 out(int x, int y) const { return destination[size_t(y) * width + x]; }
    float4 working(int x, int y) const { return work.surface<float4>().read(x, y); }

    /// The stages, done when they return.
    void init(const PAVO::TessalineModulesSettings& settings, const PAVO::RoiParams& roi = {}) {
        PAVO::launchInputStage(nullptr, host(), work, settings.colorManagement, region(settings, roi), false);
        PAVO::gpu::testing::streamSynchronize(nullptr);
    }
    void out(const PAVO::TessalineModulesSettings& settings, const PAVO::RoiParams& roi = {}) {
        PAVO::launchOutputStage(nullptr, host(), work, settings.colorManagement, region(settings, roi));
        PAVO::gpu::testing::streamSynchronize(nullptr);
    }

private:
    PAVO::HostFrame host() { return {width, height, source.data(), destination.data()}; }
    PAVO::RegionUse region(const PAVO::TessalineModulesSettings& settings, const PAVO::RoiParams& roi) const {
        return PAVO::regionUse(roi, settings, width, height);
    }
};

/// Bit-identical, or both NaN.
inline bool sameFloat(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool samePixel(const float4& a, const float4& b) {
    return sameFloat(a.x, b.x) && sameFloat(a.y, b.y) && sameFloat(a.z, b.z) && sameFloat(a.w, b.w);
}

} // namespace kernel_test
