// Prints, as JSON, what the kernels compute for the footage encodings: their
// gamut matrices to and from AP1, the Bradford adaptation from D65 to the ACES
// white, and each curve at a spread of values. The colour-science cross-check
// (test_colour_science.py) compares them with that library's.

#include "modules/colorManagement/CameraEncodings.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace PAVO;

void printMatrix(const char* name, const Mat3& m) {
    std::printf("  \"%s\": [", name);
    for (int i = 0; i < 9; ++i) std::printf("%s%.9g", i ? ", " : "", m.m[i]);
    std::printf("],\n");
}

/// Pairs (value, curve(value)) for each value, as a JSON array.
template <class Curve>
std::string pairs(const std::vector<float>& values, Curve curve) {
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        char pair[64];
        std::snprintf(pair, sizeof pair, "%s[%.9g, %.9g]", i ? ", " : "", values[i], curve(values[i]));
        text += pair;
    }
    return text + "]";
}

/// Signals from deep shadow to above 1, and linear light up to `brightest`.
const std::vector<float> kSignals{0.f,   1e-4f, 1e-3f, 0.01f, 0.02f, 0.04f, 0.05f, 0.1f,  0.18f, 0.25f,
                                  0.38f, 0.5f,  0.51f, 0.6f,  0.75f, 0.9f,  1.f,   1.05f, 1.1f};
std::vector<float> linearValues(float brightest) {
    std::vector<float> values{0.f, 1e-5f, 1e-4f, 1e-3f, 0.003f, 0.01f, 0.05f, 0.08f, 0.1f, 0.18f, 0.5f, 1.f};
    for (float v = 2.f; v < brightest; v *= 2.f) values.push_back(v);
    values.push_back(brightest);
    return values;
}

template <int Encoding>
void printCurve(const char* name, float brightest, bool last) {
    std::printf("  \"%s\": {\"decode\": %s,\n    \"encode\": %s}%s\n", name,
                pairs(kSignals, [](float v) { return encodingToLinear<Encoding>(v); }).c_str(),
                pairs(linearValues(brightest), [](float x) { return linearToEncoding<Encoding>(x); }).c_str(),
                last ? "" : ",");
}

} // namespace

int main() {
    using namespace color_matrix;
    std::printf("{\"matrices\": {\n");
    printMatrix("rec709_to_ap1", gamutToAp1<kLinearRec709>());
    printMatrix("ap1_to_rec709", ap1ToGamut<kLinearRec709>());
    printMatrix("rec2020_to_ap1", gamutToAp1<kRec2100Pq>());
    printMatrix("ap1_to_rec2020", ap1ToGamut<kRec2100Pq>());
    printMatrix("rec709_to_xyz", narrow(rgbToXyz(kRec709Primaries)));
    printMatrix("ap1_to_xyz", narrow(rgbToXyz(kAp1Primaries)));
    const Matrix adaptation =
        bradfordAdaptation(bradfordCone(xyzOf(kRec709Primaries.white)), bradfordCone(xyzOf(kAp1Primaries.white)));
    std::printf("  \"d65_to_aces_white\": [");
    for (int i = 0; i < 9; ++i) std::printf("%s%.17g", i ? ", " : "", adaptation.m[i / 3][i % 3]);
    std::printf("]\n},\n\"curves\": {\n");
    printCurve<kRec709Display>("bt1886", 16.f, false);
    printCurve<kSrgb>("srgb", 16.f, false);
    printCurve<kRec2100Pq>("pq", 100.f, false);
    printCurve<kRec2100Hlg>("hlg", 16.f, true);
    std::printf("}}\n");
    return 0;
}
