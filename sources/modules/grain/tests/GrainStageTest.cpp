// The grain stage on the CPU runtime: the random set of a frame and the noise
// it seeds, the composition of the grain with the picture against its steps
// computed here in double precision, the whole stage on a small frame, and a
// frame's grain depending on nothing but its seed, frame, grid and settings.

#include "Defaults.h"
#include "modules/StageHarness.h"

#include "common/GPU/CPU/CpuRuntime.h"
#include "common/GPU/Hosted/Testing.h"
#include "modules/grain/GrainStage.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace stage_test;
using PAVO::GrainKeys;
using PAVO::GrainRandoms;
using PAVO::GrainSettings;
using PAVO::TexSurf;

constexpr double kTwoPi = 2 * std::numbers::pi;

using texture_defaults::grain;

/// The ">> advanced" row of the curated colours: all hues 0, all saturations 1.
GrainSettings advancedColours(GrainSettings g) {
    g.tetraHueR = g.tetraHueG = g.tetraHueB = g.tetraHueC = g.tetraHueM = g.tetraHueY = 0.f;
    g.tetraSatR = g.tetraSatG = g.tetraSatB = g.tetraSatC = g.tetraSatM = g.tetraSatY = 1.f;
    return g;
}

// ---------------------------------------------------------------------------
// The random set and the noise, as defined.

uint32_t pcg(uint32_t v) {
    const uint32_t state = v * 747796405u + 2891336453u;
    const uint32_t word = ((state >> ((state >> 28) + 4)) ^ state) * 277803737u;
    return (word >> 22) ^ word;
}

/// float(v) / 2^32 (the conversion to single precision rounds to nearest).
double unit(uint32_t v) { return double(static_cast<float>(v)) / 4294967296.0; }

/// Noise value k of a cell under the pair of random values (a, b).
double noiseValue(uint32_t cell, int k, float a, float b) {
    const uint32_t h1 = pcg(cell + 15731u * uint32_t(k)), h2 = pcg(cell + 15731u * uint32_t(k) + 7919u);
    const double u1 = std::clamp(unit(pcg(h1 ^ std::bit_cast<uint32_t>(a))), 0.0001, 0.9999);
    const double u2 = unit(pcg(h2 ^ std::bit_cast<uint32_t>(b)));
    return std::cos(kTwoPi * u2) * std::sqrt(-2 * std::log(u1));
}

/// Noise value k of a cell, blended by b with the previous set's (b > 0).
double noise(uint32_t cell, int k, const GrainRandoms& r, double b) {
    const double g = noiseValue(cell, k, r.current[2 * k], r.current[2 * k + 1]);
    if (b <= 0) return g;
    const double p = noiseValue(cell, k, r.previous[2 * k], r.previous[2 * k + 1]);
    return (g + b * (p - g)) / std::sqrt((1 - b) * (1 - b) + b * b);
}

/// The 12 values of a set seeded with `key`: float(x) / 2^32 of each output of
/// the published MT19937, skipping those that round to 1.
std::array<float, 12> drawnSet(uint32_t key) {
    std::mt19937 engine(key);
    std::array<float, 12> set{};
    for (float& u : set)
        for (u = 1.f; u >= 1.f;) u = static_cast<float>(static_cast<uint32_t>(engine())) / 4294967296.f;
    return set;
}

// ---------------------------------------------------------------------------
// The composition, as defined.

Colour times(const PAVO::Mat3& m, const Colour& c) {
    Colour r{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) r[i] += double(m.m[3 * i + k]) * c[k];
    return r;
}
Colour scaled(double s, const Colour& c) { return {s * c[0], s * c[1], s * c[2]}; }
Colour plus(const Colour& a, const Colour& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Colour minus(const Colour& a, const Colour& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double luminance(const Colour& c) { return 0.272228718 * c[0] + 0.674081743 * c[1] + 0.0536895171 * c[2]; }
double smooth(double t) { return t * t * (3 - 2 * t); }
double unitClamp(double t) { return std::clamp(t, 0.0, 1.0); }

double exposureWeight(double y, const GrainSettings& g) {
    const double stops[6] = {0.01125, 0.045, 0.18, 0.72, 2.88, 11.52};
    const double luma[6] = {g.luma0, g.luma1, g.luma2, g.luma3, g.luma4, g.luma5};
    const int j = y < 0.045 ? 0 : y < 0.18 ? 1 : y < 0.72 ? 2 : y < 2.88 ? 3 : 4;
    const double t = unitClamp((std::log2(std::max(y, 1e-6)) - std::log2(stops[j])) /
                               (std::log2(stops[j + 1]) - std::log2(stops[j])));
    return luma[j] + t * (luma[j + 1] - luma[j]);
}

double saturationCurve(double s) {
    if (s < 0) return 6.569175 * s;
    if (s <= 0.99686) return std::log(1 + 20 * s) / std::log(21.0);
    return 0.31375614 * s + 0.68624532;
}

double saturationFactor(const Colour& c, double blend) {
    if (blend <= 0) return 1;
    const Colour e{encode(c[0]), encode(c[1]), encode(c[2])};
    double a1 = 0.81649661 * e[0] - 0.40824831 * e[1] - 0.40824831 * e[2], a2 = 0.70710677 * (e[1] - e[2]);
    const double l = 0.57735026 * (e[0] + e[1] + e[2]), largest = std::max({e[0], e[1], e[2]});
    if (std::abs(a1) < 1e-6 * largest) a1 = 0;
    if (std::abs(a2) < 1e-6 * largest) a2 = 0;
    const double chroma = std::hypot(a1, a2);
    const double theta = chroma == 0 && l == 0 ? 0 : std::atan2(chroma, l);
    const double v = saturationCurve(1.046 * std::max(0.0, theta));
    const double a0 = unitClamp(1 - 1.4 * blend);
    const double s1 = smooth(unitClamp((v - a0) / (1.1 - blend - a0)));
    const double t2 = unitClamp((0.2126 * e[0] + 0.7152 * e[1] + 0.0722 * e[2]) / 0.3);
    return 1 - s1 * unitClamp(smooth(t2) - 0.3);
}

double edgeFactor(double z, double blend) {
    const double e = std::min(((z > 0) - (z < 0)) * std::pow(std::abs(z), 1 / 0.7), 1.0);
    return std::max(0.0, 1 - blend * e);
}

/// HSP → RGB, sector by sector as the colour model's table gives it.
Colour hsp(double h, double s, double p) {
    const double pr = 0.299, pg = 0.587, pb = 0.114, m = 1 - s;
    double r, g, b;
    const auto q = [m](double t) { return 1 + t * (1 / m - 1); };
    if (h < 1.0 / 6) {
        const double t = 6 * h;
        if (m > 0)
            b = p / std::sqrt(pr / (m * m) + pg * q(t) * q(t) + pb), r = b / m, g = b + t * (r - b);
        else
            r = std::sqrt(p * p / (pr + pg * t * t)), g = r * t, b = 0;
    } else if (h < 2.0 / 6) {
        const double t = 6 * (2.0 / 6 - h);
        if (m > 0)
            b = p / std::sqrt(pg / (m * m) + pr * q(t) * q(t) + pb), g = b / m, r = b + t * (g - b);
        else
            g = std::sqrt(p * p / (pg + pr * t * t)), r = g * t, b = 0;
    } else if (h < 3.0 / 6) {
        const double t = 6 * (h - 2.0 / 6);
        if (m > 0)
            r = p / std::sqrt(pg / (m * m) + pb * q(t) * q(t) + pr), g = r / m, b = r + t * (g - r);
        else
            g = std::sqrt(p * p / (pg + pb * t * t)), b = g * t, r = 0;
    } else if (h < 4.0 / 6) {
        const double t = 6 * (4.0 / 6 - h);
        if (m > 0)
            r = p / std::sqrt(pb / (m * m) + pg * q(t) * q(t) + pr), b = r / m, g = r + t * (b - r);
        else
            b = std::sqrt(p * p / (pb + pg * t * t)), g = b * t, r = 0;
    } else if (h < 5.0 / 6) {
        const double t = 6 * (h - 4.0 / 6);
        if (m > 0)
            g = p / std::sqrt(pb / (m * m) + pr * q(t) * q(t) + pg), b = g / m, r = g + t * (b - g);
        else
            b = std::sqrt(p * p / (pb + pr * t * t)), r = b * t, g = 0;
    } else {
        const double t = 6 * (1 - h);
        if (m > 0)
            g = p / std::sqrt(pr / (m * m) + pb * q(t) * q(t) + pg), r = g / m, b = g + t * (r - g);
        else
            r = std::sqrt(p * p / (pr + pb * t * t)), b = r * t, g = 0;
    }
    return {r, g, b};
}

struct Corners {
    Colour r, g, b, c, m, y;
};
Corners corners(const GrainSettings& s) {
    return {hsp(1 + s.tetraHueR, s.tetraSatR, std::sqrt(0.299)),
            hsp(1.0 / 3 + s.tetraHueG, s.tetraSatG, std::sqrt(0.587)),
            hsp(2.0 / 3 + s.tetraHueB, s.tetraSatB, std::sqrt(0.114)),
            hsp(1.0 / 2 + s.tetraHueC, s.tetraSatC, std::sqrt(0.587 + 0.114)),
            hsp(5.0 / 6 + s.tetraHueM, s.tetraSatM, std::sqrt(0.299 + 0.114)),
            hsp(1.0 / 6 + s.tetraHueY, s.tetraSatY, std::sqrt(0.299 + 0.587))};
}

Colour tetrahedral(const Colour& v, const Corners& k) {
    const double r = v[0], g = v[1], b = v[2];
    const Colour one{1, 1, 1};
    const auto sum = [](double a, const Colour& A, double b, const Colour& B, double c, const Colour& C) {
        return plus(plus(scaled(a, A), scaled(b, B)), scaled(c, C));
    };
    if (r > g && g > b) return sum(r, k.r, g, minus(k.y, k.r), b, minus(one, k.y));
    if (r > g && r > b) return sum(r, k.r, g, minus(one, k.m), b, minus(k.m, k.r));
    if (r > g) return sum(r, minus(k.m, k.b), g, minus(one, k.m), b, k.b);
    if (b > g) return sum(r, minus(one, k.c), g, minus(k.c, k.b), b, k.b);
    if (b > r) return sum(r, minus(one, k.c), g, k.g, b, minus(k.c, k.g));
    return sum(r, minus(k.y, k.g), g, k.g, b, minus(one, k.y));
}

const Colour kWhite{0.952646, 1.0, 1.008825};

Colour toLab(const Colour& xyz) {
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : (903.3 * t + 16) / 116; };
    const double fx = f(xyz[0] / kWhite[0]), fy = f(xyz[1] / kWhite[1]), fz = f(xyz[2] / kWhite[2]);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

Colour fromLab(const Colour& lab) {
    const double fy = (lab[0] + 16) / 116, fx = fy + lab[1] / 500, fz = fy - lab[2] / 200;
    const auto inverse = [](double f) { return f * f * f > 0.008856 ? f * f * f : (116 * f - 16) / 903.3; };
    const double y = lab[0] > 7.9996 ? fy * fy * fy : lab[0] / 903.3;
    return {inverse(fx) * kWhite[0], y * kWhite[1], inverse(fz) * kWhite[2]};
}

/// One pixel of the composition: ACEScct result and alpha, from its linear
/// colour c and alpha, blurred edge magnitude z and the fine and coarse grain
/// n and o at (x, y) of a width × height frame.
std::array<double, 4> composite(const Colour& c, double alpha, double z, const Colour& n, const Colour& o,
                                const GrainSettings& s, int x, int y, int width, int height) {
    Colour p = c;
    if (s.visuEnabled && s.visualizeOption == 0) p.fill(decode(s.visuSolid));
    if (s.visuEnabled && s.visualizeOption == 1) {
        const int a = 4 * width / 9, b = 5 * width / 9;
        p.fill(decode(x < a ? 0.414 * x / a : x > b ? 0.414 * x / b : 0.414));
    }
    if (s.visuEnabled && s.visualizeOption == 2) {
        const double lightness = toLab({0, decode(0.414), 0})[0];
        const double t = unitClamp((std::hypot(double(x) / width - 0.5, double(y) / height - 0.5) - 0.2) / 0.3);
        const double chroma = 22 - 22 * smooth(t);
        p = times(PAVO::XYZ_2_AP1_MAT, fromLab({lightness, chroma * std::cos(kTwoPi * s.visuSolid),
                                                chroma * std::sin(kTwoPi * s.visuSolid)}));
    }
    const double lum = luminance(p);
    const double fe = edgeFactor(z, s.edgeBlend);
    if (s.visuEnabled && s.visualizeOption == 3) return {0.484 * fe, 0.484 * fe, 0.484 * fe, alpha};

    const double d = s.decorrelation;
    const auto mix = [d](const Colour& v) {
        return Colour{v[0] + d * (v[1] + v[2]), v[1] + d * (v[0] + v[2]), v[2] + d * (v[0] + v[1])};
    };
    const double amplitude =
        s.blend * exposureWeight(lum, s) * saturationFactor(c, s.satBlend) * (s.visuEnabled ? 1 : fe);
    const Colour g0 = scaled(amplitude, mix(n)), g1 = scaled(amplitude, mix(o));
    // At pivot 0 a black pixel takes the coarse grain, as every dark one does.
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const double ratio = s.separationPivot > 0 ? lum / (2 * s.separationPivot) : (lum > 0 ? kInfinity : -kInfinity);
    const Colour grain = plus(g1, scaled(smooth(unitClamp((ratio - 0.1) / 0.7)), minus(g0, g1)));
    const Colour q = plus(grain, scaled(s.curatedBlend, minus(tetrahedral(grain, corners(s)), grain)));
    Colour lab = toLab(times(PAVO::AP1_2_XYZ_MAT, {decode(q[0]), decode(q[1]), decode(q[2])}));
    lab[1] *= s.globalSat;
    lab[2] *= s.globalSat;
    const Colour delta = times(PAVO::XYZ_2_AP1_MAT, fromLab(lab));
    return {encode(p[0]) + encode(delta[0]), encode(p[1]) + encode(delta[1]), encode(p[2]) + encode(delta[2]), 1};
}

// ---------------------------------------------------------------------------
// The composition on its own: a 7 × 5 frame of chosen colours, edges and grain.

constexpr int kW = 7, kH = 5;

/// Linear colours from black and negative values to highlights, saturated and not.
Colour pictureAt(int x, int y) {
    const Colour base[kW] = {{0.18, 0.18, 0.18},    {0.9, 0.05, 0.02}, {0.02, 0.3, 0.9}, {0, 0, 0},
                             {-0.01, 0.004, 0.002}, {14, 12, 10},      {0.05, 0.2, 0.04}};
    const double brightness[kH] = {1, 0.25, 4, 0.06, 1.7};
    return scaled(brightness[y], base[x]);
}
double alphaAt(int x, int) { return 0.3 + 0.1 * (x % 3); }
double edgeAt(int x, int y) { return 0.35 * ((x + 2 * y) % 6); }
Colour fineAt(int x, int y) {
    return {2.5 * std::sin(1.7 * x + 2.3 * y), 2.5 * std::sin(1.7 * x + 2.3 * y + 0.9),
            2.5 * std::sin(1.7 * x + 2.3 * y + 1.8)};
}
Colour coarseAt(int x, int y) {
    return {2 * std::cos(1.1 * x - 0.7 * y), 2 * std::cos(1.1 * x - 0.7 * y + 1.3),
            2 * std::cos(1.1 * x - 0.7 * y + 2.6)};
}

/// The composition's images, filled from functions of (x, y), composed with `settings`.
struct CompositionFrame {
    TexSurf working{0, kW, kH, 4}, edges{0, kW, kH, 1}, fine{0, kW, kH, 4}, coarse{0, kW, kH, 4};

    explicit CompositionFrame(const GrainSettings& settings, const std::function<Colour(int, int)>& fineGrain = fineAt,
                              const std::function<Colour(int, int)>& coarseGrain = coarseAt) {
        const auto write = [](const TexSurf& image, int x, int y, const Colour& c, double a) {
            image.surface<float4>().write(x, y, make_float4(float(c[0]), float(c[1]), float(c[2]), float(a)));
        };
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                write(working, x, y, pictureAt(x, y), alphaAt(x, y));
                edges.surface<float>().write(x, y, float(edgeAt(x, y)));
                write(fine, x, y, fineGrain(x, y), 1);
                write(coarse, x, y, coarseGrain(x, y), 1);
            }
        PAVO::composeGrain(nullptr, working, edges, fine, coarse, settings);
    }
    float4 at(int x, int y) const { return working.surface<float4>().read(x, y); }
    /// The offset added to pixel (x, y): result − encode(picture).
    Colour offset(int x, int y) const {
        const float4 p = at(x, y);
        const Colour c = pictureAt(x, y);
        return {p.x - encode(c[0]), p.y - encode(c[1]), p.z - encode(c[2])};
    }
};

TEST(GrainComposition, FollowsItsStepsForEverySetting) {
    struct Case {
        const char* name;
        GrainSettings settings;
    };
    std::vector<Case> cases;
    const auto with = [&](const char* name, const std::function<void(GrainSettings&)>& change) {
        GrainSettings g = grain();
        change(g);
        cases.push_back({name, g});
    };
    with("defaults", [](GrainSettings&) {});
    with("exposure weights of their own", [](GrainSettings& g) {
        g.luma0 = 0.01f, g.luma1 = 0.08f, g.luma2 = 0.03f, g.luma3 = 0.1f, g.luma4 = 0.f, g.luma5 = 0.06f;
    });
    with("saturation blend 0.3", [](GrainSettings& g) { g.satBlend = 0.3f; });
    with("saturation blend 1", [](GrainSettings& g) { g.satBlend = 1.f; });
    with("edge blend -1", [](GrainSettings& g) { g.edgeBlend = -1.f; });
    with("edge blend 1", [](GrainSettings& g) { g.edgeBlend = 1.f; });
    with("separation pivot 0", [](GrainSettings& g) { g.separationPivot = 0.f; });
    with("separation pivot 0.4", [](GrainSettings& g) { g.separationPivot = 0.4f; });
    with("dye coupler near its minimum", [](GrainSettings& g) { g.decorrelation = 0.99999f; });
    with("grain saturation 0", [](GrainSettings& g) { g.globalSat = 0.f; });
    with("grain saturation 2, blend 4", [](GrainSettings& g) { g.globalSat = 2.f, g.blend = 0.4f; });
    with("curated blend 0.5, hues moved", [](GrainSettings& g) {
        g.curatedBlend = 0.5f;
        g.tetraHueR = -0.7f, g.tetraHueG = 0.9f, g.tetraHueB = -1.f, g.tetraSatC = 0.f, g.tetraSatM = 1.f;
    });
    for (int option = 0; option <= 4; ++option) {
        static const char* const kNames[] = {"solid grey", "gradient", "solid colour", "edge gradient", "option 4"};
        with(kNames[option], [option](GrainSettings& g) {
            g.visuEnabled = true, g.visualizeOption = option, g.visuSolid = 0.3f, g.satBlend = 0.5f;
        });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CompositionFrame frame(c.settings);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const auto expected = composite(pictureAt(x, y), alphaAt(x, y), edgeAt(x, y), fineAt(x, y),
                                                coarseAt(x, y), c.settings, x, y, kW, kH);
                const float4 got = frame.at(x, y);
                const float channels[4] = {got.x, got.y, got.z, got.w};
                for (int k = 0; k < 4; ++k)
                    ASSERT_NEAR(channels[k], expected[k], 2e-5 * (1 + std::abs(expected[k])))
                        << "pixel " << x << "," << y << " channel " << k;
            }
    }
}

TEST(GrainComposition, CuratedBlendZeroLeavesEachChannelItsOwnGrain) {
    // Without the colour map (and at grain saturation 1) a channel's offset
    // comes from that channel of the planes alone; the default map mixes them.
    const auto otherGreenAndBlue = [](const std::function<Colour(int, int)>& f) {
        return [f](int x, int y) { return Colour{f(x, y)[0], -f(x, y)[2], 0.5 * f(x, y)[1]}; };
    };
    GrainSettings uncoloured = grain();
    uncoloured.curatedBlend = 0.f;
    double largestMix[2] = {};
    for (const int mapped : {0, 1}) {
        const GrainSettings& g = mapped ? grain() : uncoloured;
        const CompositionFrame a(g), b(g, otherGreenAndBlue(fineAt), otherGreenAndBlue(coarseAt));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                largestMix[mapped] = std::max(largestMix[mapped], std::abs(a.offset(x, y)[0] - b.offset(x, y)[0]));
    }
    EXPECT_LT(largestMix[0], 1e-7);
    EXPECT_GT(largestMix[1], 1e-4);
}

TEST(GrainComposition, GrainSaturationZeroGivesTheSameOffsetInEveryChannel) {
    GrainSettings g = grain();
    g.globalSat = 0.f, g.blend = 0.4f;
    const CompositionFrame frame(g);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Colour o = frame.offset(x, y);
            EXPECT_NEAR(o[1], o[0], 1e-5) << x << "," << y;
            EXPECT_NEAR(o[2], o[0], 1e-5) << x << "," << y;
        }
}

TEST(GrainComposition, AdvancedColoursMakeTheColourMapTheIdentity) {
    const GrainSettings advanced = advancedColours(grain());
    const std::array<PAVO::Rgb, 6> k = PAVO::grainCorners(advanced);
    const float expected[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}}; // R G B C M Y
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(k[i].r, expected[i][0], 1e-6) << i;
        EXPECT_NEAR(k[i].g, expected[i][1], 1e-6) << i;
        EXPECT_NEAR(k[i].b, expected[i][2], 1e-6) << i;
    }
    GrainSettings unmapped = advanced;
    unmapped.curatedBlend = 0.f;
    const CompositionFrame mapped(advanced), plain(unmapped);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            EXPECT_NEAR(mapped.at(x, y).x, plain.at(x, y).x, 1e-6);
            EXPECT_NEAR(mapped.at(x, y).y, plain.at(x, y).y, 1e-6);
            EXPECT_NEAR(mapped.at(x, y).z, plain.at(x, y).z, 1e-6);
        }
}

TEST(GrainComposition, TheRedCornerHasANegativeBlueAtTheDefaultHue) {
    // h = 1.578 lies beyond the last sector's start: t = 6 (1 − h) < 0.
    const PAVO::Rgb red = PAVO::grainCorners(grain())[0];
    EXPECT_NEAR(red.b, -0.98, 0.005);
    EXPECT_NEAR(red.r, 0.673, 0.001);
    EXPECT_NEAR(red.g, 0.303, 0.001);
}

TEST(GrainComposition, EdgeBlendRemovesOrDoublesTheGrainOnStrongEdges) {
    // Pixels whose blurred edge magnitude reaches 1: blend 1 leaves no grain,
    // −1 twice the grain of blend 0.
    GrainSettings none = grain(), removed = grain(), doubled = grain();
    none.edgeBlend = 0.f, removed.edgeBlend = 1.f, doubled.edgeBlend = -1.f;
    const CompositionFrame plain(none), off(removed), twice(doubled);
    int strongEdges = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (edgeAt(x, y) < 1) continue;
            ++strongEdges;
            const Colour base = plain.offset(x, y), zero = off.offset(x, y), two = twice.offset(x, y);
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(zero[c], 0, 2e-6) << x << "," << y;
                EXPECT_NEAR(two[c], 2 * base[c], 2e-6 + 1e-5 * std::abs(base[c])) << x << "," << y;
            }
        }
    EXPECT_GT(strongEdges, 5);
}

TEST(GrainComposition, PivotZeroTakesTheFineGrainWhereverThereIsLight) {
    GrainSettings g = grain();
    g.separationPivot = 0.f;
    const auto otherCoarse = [](int x, int y) { return scaled(-3, coarseAt(y, x)); };
    const CompositionFrame a(g), b(g, fineAt, otherCoarse);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            double difference = 0;
            for (int c = 0; c < 3; ++c)
                difference = std::max(difference, std::abs(a.offset(x, y)[c] - b.offset(x, y)[c]));
            // Black and negative pixels take the coarse grain, as every dark one does.
            if (luminance(pictureAt(x, y)) > 0) {
                EXPECT_LT(difference, 1e-6) << x << "," << y;
            } else {
                EXPECT_GT(difference, 1e-4) << x << "," << y;
            }
        }
}

TEST(GrainComposition, EdgeGradientShowsTheEdgeFactorAndKeepsAlpha) {
    GrainSettings g = grain();
    g.visuEnabled = true, g.visualizeOption = 3, g.edgeBlend = 0.6f;
    const CompositionFrame frame(g);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double z = edgeAt(x, y), shade = 0.484 * std::max(0.0, 1 - 0.6 * std::min(std::pow(z, 1 / 0.7), 1.0));
            EXPECT_NEAR(frame.at(x, y).x, shade, 1e-6);
            EXPECT_NEAR(frame.at(x, y).z, shade, 1e-6);
            EXPECT_FLOAT_EQ(frame.at(x, y).w, float(alphaAt(x, y)));
        }
}

// ---------------------------------------------------------------------------
// The random set and the noise.

TEST(GrainRandomSet, IsDrawnFromTheStandardMersenneTwister) {
    // The published MT19937 seeded 5489 starts 3499211612, 581869302.
    GrainSettings g = grain();
    g.seed = 5489;
    std::mt19937 engine;
    engine.discard(1000); // what the engine did before never matters
    const GrainRandoms r = PAVO::drawGrainRandoms(g, engine);
    EXPECT_EQ(r.current[0], static_cast<float>(3499211612u) / 4294967296.f);
    EXPECT_EQ(r.current[1], static_cast<float>(581869302u) / 4294967296.f);
    for (float v : r.previous) EXPECT_EQ(v, 0.f); // no temporal blend
}

TEST(GrainRandomSet, DrawsAgainWhatRoundsToOne) {
    // 2^32 − 1 and 2^32 − 128 round to 2^32 in single precision; 2^32 − 129 to 2^32 − 256.
    struct Scripted {
        std::vector<uint32_t> outputs;
        size_t next = 0;
        uint32_t operator()() { return outputs[next++]; }
    } engine{{0xFFFFFFFFu, 0xFFFFFF80u, 0xFFFFFF7Fu, 7u}};
    EXPECT_EQ(PAVO::drawUnit(engine), 1.f - 0x1p-24f);
    EXPECT_EQ(engine.next, 3u);
}

TEST(GrainRandomSet, KeysFollowTheTimeStepOffsetAndSeed) {
    struct Case {
        float frame;
        int step, offset, seed;
        uint32_t current, previous;
    };
    for (const Case& c : {
             Case{0, 1, 0, 0, 0, 0xFFFFFFFFu}, // base −1 for the previous set
             Case{7.9f, 1, 0, 3, 10, 9},       // the render time is truncated
             Case{5, 3, 1, 7, 9, 8},           // (5 + 1) / 3 + 7
             Case{-1, 2, 0, 4, 4, 3},          // −1 / 2 rounds toward zero; (−2) / 2 = −1
             Case{-3, 2, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFEu},
             Case{100, 25, 24, 32767, 32771, 32771},
         }) {
        GrainSettings g = grain();
        g.frameTime = c.frame, g.timeStep = c.step, g.timeOffset = c.offset, g.seed = c.seed;
        const PAVO::GrainKeys keys = PAVO::grainKeys(g);
        EXPECT_EQ(keys.current, c.current) << "frame " << c.frame;
        EXPECT_EQ(keys.previous, c.previous) << "frame " << c.frame;
    }
}

TEST(GrainRandomSet, TimeStepsHoldTheGrainForRunsOfFrames) {
    struct Case {
        int step, offset;
        std::vector<std::vector<int>> runs;
    };
    for (const Case& c : {Case{3, 0, {{0, 1, 2}, {3, 4, 5}}}, Case{3, 1, {{0, 1}, {2, 3, 4}, {5, 6, 7}}},
                          Case{2, 0, {{-1, 0, 1}, {2, 3}}}}) {
        GrainSettings g = grain();
        g.timeStep = c.step, g.timeOffset = c.offset, g.temporalBlend = 0.2f;
        const auto setOf = [&g](int frame) {
            g.frameTime = float(frame);
            std::mt19937 engine;
            const GrainRandoms r = PAVO::drawGrainRandoms(g, engine);
            return std::vector<float>(std::begin(r.current), std::end(r.current));
        };
        for (size_t run = 0; run < c.runs.size(); ++run) {
            for (const int frame : c.runs[run]) EXPECT_EQ(setOf(frame), setOf(c.runs[run][0])) << "frame " << frame;
            if (run > 0) {
                EXPECT_NE(setOf(c.runs[run][0]), setOf(c.runs[run - 1][0])) << "run " << run;
            }
        }
        // The previous set of a run's first frame is the set of the run before.
        g.frameTime = float(c.runs[1][0]);
        std::mt19937 engine;
        const GrainRandoms r = PAVO::drawGrainRandoms(g, engine);
        EXPECT_EQ(std::vector<float>(std::begin(r.previous), std::end(r.previous)), setOf(c.runs[0][0]));
    }
}

/// The noise of a width × height grid for a random set.
struct NoiseGrid {
    int width, height;
    PAVO::GrainNoise noise;

    NoiseGrid(int w, int h, const GrainRandoms& r, float temporalBlend)
        : width(w), height(h), noise(PAVO::grainNoise(r, temporalBlend)) {}
    /// Value k (0..5) of cell (x, y).
    float value(int x, int y, int k) const {
        const uint32_t cell = uint32_t(y) * uint32_t(width) + uint32_t(x);
        return noise.temporalBlend > 0 ? PAVO::grainNoise<true>(noise, cell, k)
                                       : PAVO::grainNoise<false>(noise, cell, k);
    }
};

GrainRandoms someRandoms() {
    GrainRandoms r{};
    for (int i = 0; i < 12; ++i) {
        r.current[i] = 0.0625f + 0.07f * i;
        r.previous[i] = 0.93f - 0.065f * i;
    }
    return r;
}

TEST(GrainNoise, IsTheHashedBoxMullerValueOfEachCell) {
    for (const float b : {0.f, 0.35f}) {
        const NoiseGrid grid(37, 5, someRandoms(), b);
        for (int y = 0; y < grid.height; ++y)
            for (int x = 0; x < grid.width; ++x)
                for (int k = 0; k < 6; ++k)
                    ASSERT_NEAR(grid.value(x, y, k), noise(uint32_t(y * 37 + x), k, someRandoms(), b), 1e-5)
                        << "cell " << x << "," << y << " value " << k << " blend " << b;
    }
}

TEST(GrainNoise, IsStandardNormalAndStaysSoWithTemporalCoherence) {
    constexpr int kSide = 256;
    GrainSettings g = grain();
    g.frameTime = 11;
    for (const float b : {0.f, 0.5f}) {
        g.temporalBlend = b;
        std::mt19937 engine;
        const NoiseGrid grid(kSide, kSide, PAVO::drawGrainRandoms(g, engine), b);
        for (int k = 0; k < 6; ++k) {
            double sum = 0, squares = 0, products = 0, largest = 0;
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    const double v = grid.value(x, y, k);
                    sum += v, squares += v * v, products += v * grid.value(x, y, (k + 1) % 6);
                    largest = std::max(largest, std::abs(v));
                }
            const double n = kSide * kSide, mean = sum / n;
            EXPECT_NEAR(mean, 0, 0.02) << "value " << k << " blend " << b;
            EXPECT_NEAR(squares / n - mean * mean, 1, 0.03) << "value " << k << " blend " << b;
            EXPECT_NEAR(products / n, 0, 0.02) << "values " << k << " and next, blend " << b;
            if (b == 0) {
                EXPECT_LE(largest, std::sqrt(-2 * std::log(0.0001)) + 1e-5);
            }
        }
    }
}

TEST(GrainNoise, AFrameWhosePreviousSetIsItsOwnIsScaledBackUp) {
    // Time step 2: frame 1 and its previous time step share a key, so the
    // blend of a value with itself is the value times 1 / √((1 − b)² + b²): √2 at b = 0.5.
    GrainSettings g = grain();
    g.timeStep = 2, g.frameTime = 1, g.temporalBlend = 0.5f;
    std::mt19937 engine;
    const GrainRandoms r = PAVO::drawGrainRandoms(g, engine);
    EXPECT_TRUE(std::equal(std::begin(r.current), std::end(r.current), std::begin(r.previous)));
    const NoiseGrid blended(16, 4, r, 0.5f), plain(16, 4, r, 0.f);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            for (int k = 0; k < 6; ++k)
                EXPECT_NEAR(blended.value(x, y, k), std::sqrt(2.0) * plain.value(x, y, k), 1e-5);
}

// ---------------------------------------------------------------------------
// The whole stage.

/// The grain stage on ACEScct frame `in` at `factor`, step by step in double precision.
Image expectedStage(const Image& in, const GrainSettings& g, double factor) {
    const int w = in.width, h = in.height;
    const Image linear = in.map(decode);
    // Edges: Sobel of the AP1 luminance, edges clamped, then blurred.
    const auto lumAt = [&](int x, int y) {
        return luminance(linear.at(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1)));
    };
    Image edges(w, h, [&](int x, int y) {
        const double gx = lumAt(x + 1, y - 1) - lumAt(x - 1, y - 1) + 2 * (lumAt(x + 1, y) - lumAt(x - 1, y)) +
                          lumAt(x + 1, y + 1) - lumAt(x - 1, y + 1);
        const double gy = lumAt(x - 1, y + 1) - lumAt(x - 1, y - 1) + 2 * (lumAt(x, y + 1) - lumAt(x, y - 1)) +
                          lumAt(x + 1, y + 1) - lumAt(x + 1, y - 1);
        const double m = std::hypot(gx, gy);
        return Colour{m, m, m};
    });
    edges = blur(edges, g.edgeBlur * factor);

    // Noise on the grid, each field blurred with its layer's σ; the planes resampled.
    const double s = double(g.size * float(factor));
    const int gw = s < 1 ? int(float(w) / float(s)) : w, gh = s < 1 ? int(float(h) / float(s)) : h;
    const GrainKeys keys = PAVO::grainKeys(g);
    GrainRandoms r{};
    const auto current = drawnSet(keys.current), previous = drawnSet(keys.previous);
    std::copy(current.begin(), current.end(), r.current);
    if (g.temporalBlend > 0) std::copy(previous.begin(), previous.end(), r.previous);
    const double sigmas[3] = {g.layerBlur0 * g.spatialGlobalOffset, g.layerBlur1 * g.spatialGlobalOffset,
                              g.layerBlur2 * g.spatialGlobalOffset};
    const auto plane = [&](int first, double scaleX, double scaleY) {
        const Image raw(gw, gh, [&](int x, int y) {
            const uint32_t cell = uint32_t(y * gw + x);
            return Colour{noise(cell, first, r, g.temporalBlend), noise(cell, first + 1, r, g.temporalBlend),
                          noise(cell, first + 2, r, g.temporalBlend)};
        });
        Image blurred = raw;
        for (int c = 0; c < 3; ++c) {
            const Image b = blur(raw, sigmas[c]);
            for (size_t i = 0; i < raw.pixels.size(); ++i) blurred.pixels[i][c] = b.pixels[i][c];
        }
        return resample(blurred, scaleX, scaleY);
    };
    const double coarse = g.separationStrength * s;
    const Image fine = plane(0, s * g.anamorphicCoeff, s), coarsePlane = plane(3, coarse * g.anamorphicCoeff, coarse);

    return Image(w, h, [&](int x, int y) {
        const auto p =
            composite(linear.at(x, y), 1, edges.at(x, y)[0], fine.at(x, y), coarsePlane.at(x, y), g, x, y, w, h);
        return Colour{p[0], p[1], p[2]};
    });
}

TEST(GrainStage, WholeStageFollowsItsSteps) {
    struct Case {
        const char* name;
        GrainSettings settings;
        float factor;
    };
    GrainSettings defaultsAt = grain();
    defaultsAt.seed = 1234, defaultsAt.frameTime = 7;
    GrainSettings everything = defaultsAt;
    everything.temporalBlend = 0.3f, everything.satBlend = 0.5f, everything.globalSat = 1.3f;
    everything.anamorphicCoeff = 1.4f, everything.decorrelation = 0.2f, everything.blend = 0.2f;
    everything.edgeBlur = 0.8f, everything.spatialGlobalOffset = 1.f;
    GrainSettings fine = defaultsAt;
    fine.size = 0.7f; // a grid larger than the picture: 12 × 10 cells
    for (const Case& c : {Case{"defaults", defaultsAt, 1.f}, Case{"every part at work", everything, 1.f},
                          Case{"fine grain", fine, 1.f}, Case{"factor 2", defaultsAt, 2.f}}) {
        SCOPED_TRACE(c.name);
        StageHarness frame(9, 7);
        frame.setWorking(testFrame());
        PAVO::GrainStage stage;
        EXPECT_EQ(frame.run(stage, c.settings, c.factor), PAVO::StageOutcome::Continue);
        frame.expectWorking(expectedStage(testFrame(), c.settings, c.factor), 3e-5);
    }
}

TEST(GrainStage, MakesItsGridOnlyOnceGrainRuns) {
    // A small grain scale makes a grid of many times the frame: no memory for
    // it while grain is off.
    GrainSettings off = grain();
    off.enabled = false, off.size = 0.5f;
    StageHarness harness(40, 30);
    const size_t before = PAVO::gpu::testing::usedBytes();
    PAVO::GrainStage stage;
    const PAVO::StageSetup setup{0, harness.pool, 40, 30, 1.f};
    stage.allocate(setup, off);
    EXPECT_EQ(stage.grid().width, 0);
    EXPECT_LT(PAVO::gpu::testing::usedBytes() - before, size_t{40 * 30 * 4 * 2});
    GrainSettings on = off;
    on.enabled = true;
    stage.prepare(setup, on);
    EXPECT_EQ(stage.grid(), (PAVO::GrainGrid{80, 60, 0.5f}));
    // A new frame size frees the grid until grain runs again.
    stage.giveBack(harness.pool);
    harness.pool.purge();
    EXPECT_EQ(stage.grid().width, 0);
    EXPECT_LT(PAVO::gpu::testing::usedBytes() - before, size_t{40 * 30 * 4 * 2});
}

TEST(GrainStage, BlendZeroReturnsTheInput) {
    GrainSettings g = grain();
    g.blend = 0.f;
    StageHarness frame(9, 7);
    frame.setWorking(testFrame());
    PAVO::GrainStage stage;
    frame.run(stage, g);
    frame.expectWorking(testFrame(), 1e-5);
}

TEST(GrainStage, KeepsEveryPixelFiniteAtTheEdgesOfTheWorkingRange) {
    // The texture stages receive working values within ±65504 linear, NaN as 0.
    const Image extremes(9, 7, [](int x, int y) -> Colour {
        const double v[5] = {PAVO::kWorkingLow, PAVO::kWorkingHigh, 0.0, -0.2, 0.0729055};
        return {v[(x + y) % 5], v[(x + 2 * y) % 5], v[(2 * x + y) % 5]};
    });
    GrainSettings g = grain();
    g.separationPivot = 0.f, g.satBlend = 1.f, g.globalSat = 2.f, g.edgeBlend = -1.f, g.blend = 0.4f;
    g.luma0 = g.luma5 = 0.1f, g.decorrelation = 1.f, g.temporalBlend = 0.5f;
    for (const bool shown : {false, true}) {
        g.visuEnabled = shown, g.visualizeOption = 2;
        StageHarness frame(9, 7);
        frame.setWorking(extremes);
        PAVO::GrainStage stage;
        frame.run(stage, g);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) {
                const float4 p = frame.working(x, y);
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << x << "," << y;
            }
    }
}

/// A width × height ACEScct frame of ramps, each channel its own.
Image rampFrame(int width, int height) {
    return Image(width, height, [width, height](int x, int y) {
        return Colour{0.2 + 0.9 * x / width, 0.3 + 0.6 * y / height, 0.6 - 0.3 * (x + y) / (width + height)};
    });
}

/// Runs `stage` (allocated before) on a frame of ramps at `frame` and returns the result.
std::vector<float4> grainAt(StageHarness& harness, PAVO::GrainStage& stage, GrainSettings g, float frame) {
    g.frameTime = frame;
    harness.setWorking(rampFrame(harness.width, harness.height));
    harness.runAgain(stage, g);
    std::vector<float4> out;
    for (int y = 0; y < harness.height; ++y)
        for (int x = 0; x < harness.width; ++x) out.push_back(harness.working(x, y));
    return out;
}

bool identical(const std::vector<float4>& a, const std::vector<float4>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float4)) == 0;
}

TEST(GrainStage, AFrameGetsTheSameGrainWhateverWasRenderedBefore) {
    GrainSettings g = grain();
    g.temporalBlend = 0.25f;
    StageHarness harness(9, 7);
    PAVO::GrainStage stage;
    harness.run(stage, g);
    const auto five = grainAt(harness, stage, g, 5), two = grainAt(harness, stage, g, 2);
    EXPECT_TRUE(identical(grainAt(harness, stage, g, 5), five));
    EXPECT_FALSE(identical(two, five));
    StageHarness fresh(9, 7);
    PAVO::GrainStage other;
    fresh.run(other, g);
    EXPECT_TRUE(identical(grainAt(fresh, other, g, 5), five));
}

TEST(GrainStage, OneThreadOrTwoGiveTheSameGrain) {
    const unsigned threads = PAVO::gpu::cpu::threadCount();
    GrainSettings g = grain();
    g.size = 0.8f, g.anamorphicCoeff = 1.3f, g.satBlend = 0.4f, g.globalSat = 1.5f;
    std::vector<float4> results[2];
    for (const unsigned count : {1u, 2u}) {
        PAVO::gpu::cpu::setThreadCount(count);
        StageHarness harness(61, 47);
        PAVO::GrainStage stage;
        harness.run(stage, g);
        results[count - 1] = grainAt(harness, stage, g, 3);
    }
    PAVO::gpu::cpu::setThreadCount(threads);
    EXPECT_TRUE(identical(results[0], results[1]));
}

TEST(GrainStage, GrainOnMidGreyHasZeroMeanAndTheDyeCouplersCorrelation) {
    // Uncoloured grain on a uniform 0.18 grey: the offset's mean is 0; with
    // dye coupler 1 the channels carry their own noise, near its minimum
    // (decorrelation 0.99999) all three the same sum.
    constexpr int kSide = 96;
    const Image grey(kSide, kSide, [](int, int) { return Colour{encode(0.18), encode(0.18), encode(0.18)}; });
    for (const float decorrelation : {0.f, 0.99999f}) {
        GrainSettings g = grain();
        g.curatedBlend = 0.f, g.decorrelation = decorrelation, g.blend = 0.2f;
        StageHarness frame(kSide, kSide);
        frame.setWorking(grey);
        PAVO::GrainStage stage;
        frame.run(stage, g);
        double sum[3] = {}, squares[3] = {}, products[3] = {}; // products: rg, gb, br
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const float4 p = frame.working(x, y);
                const double o[3] = {p.x - encode(0.18), p.y - encode(0.18), p.z - encode(0.18)};
                for (int c = 0; c < 3; ++c) {
                    sum[c] += o[c], squares[c] += o[c] * o[c], products[c] += o[c] * o[(c + 1) % 3];
                }
            }
        const double n = kSide * kSide;
        for (int c = 0; c < 3; ++c) {
            const double deviation = std::sqrt(squares[c] / n);
            EXPECT_GT(deviation, 1e-3) << "channel " << c;
            EXPECT_LT(std::abs(sum[c] / n), 0.1 * deviation) << "channel " << c;
            const double correlation = products[c] / std::sqrt(squares[c] * squares[(c + 1) % 3]);
            if (decorrelation == 0.f) {
                EXPECT_LT(std::abs(correlation), 0.1) << "channels " << c << ", " << (c + 1) % 3;
            } else {
                EXPECT_GT(correlation, 0.9999) << "channels " << c << ", " << (c + 1) % 3;
            }
        }
    }
}

} // namespace
