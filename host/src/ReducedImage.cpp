/*
 * Shrinks an RGBA float image by a render scale through area averaging. For each side, a table
 * lists which source pixels fall under each reduced pixel and what share of it each covers. Each
 * output pixel is then the sum of its source pixels, weighted by the product of their row and
 * column shares.
 */
#include "ofxhost/ReducedImage.h"

#include "ofxhost/HostError.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ofxhost {

namespace {

/// A source pixel and the share of a reduced pixel it covers.
struct Tap {
    int source;
    double weight;
};

/// For each of `to` reduced pixels along a side of `from` source pixels, the
/// source pixels under it and their shares (summing to 1).
std::vector<std::vector<Tap>> coverage(int from, int to) {
    // Each reduced pixel spans `step` source pixels; for example, from 5 to 2 gives a step of 2.5,
    // so pixel 0 takes sources 0, 1 and 2 with shares 0.4, 0.4 and 0.2.
    const double step = static_cast<double>(from) / to;
    std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(to));
    for (int i = 0; i < to; ++i) {
        // `end` is clamped to `from` so that rounding never reaches past the last source pixel.
        const double begin = i * step, end = std::min((i + 1) * step, static_cast<double>(from));
        for (int s = static_cast<int>(begin); s < end; ++s) {
            const double covered = std::min(end, s + 1.0) - std::max(begin, static_cast<double>(s));
            // Zero-width overlaps are dropped so that no tap has weight 0.
            if (covered > 0.0) taps[static_cast<std::size_t>(i)].push_back({s, covered / step});
        }
    }
    return taps;
}

} // namespace

// Rounds to the nearest length with a minimum of 1; for example, 5 at scale 0.5 gives lround(2.5),
// which is 3.
int reducedLength(int full, double scale) { return std::max(1, static_cast<int>(std::lround(full * scale))); }

ImageBuffer areaReduced(const ImageBuffer& image, double scale) {
    // The negated test also rejects NaN.
    if (!(scale > 0.0 && scale <= 1.0)) throw HostError("a render scale lies in (0, 1]");
    // Only the default-constructed pixel format is accepted.
    if (image.format() != PixelFormat{}) throw HostError("only RGBA float images are reduced");
    ImageBuffer reduced(reducedLength(image.width(), scale), reducedLength(image.height(), scale));
    const auto columns = coverage(image.width(), reduced.width());
    const auto rows = coverage(image.height(), reduced.height());
    for (int y = 0; y < reduced.height(); ++y)
        for (int x = 0; x < reduced.width(); ++x) {
            // Sums are kept in double and narrowed to float only when the pixel is written.
            double sum[4] = {0, 0, 0, 0};
            for (const Tap& row : rows[static_cast<std::size_t>(y)])
                for (const Tap& column : columns[static_cast<std::size_t>(x)]) {
                    const float* in = image.pixel(column.source, row.source);
                    for (int c = 0; c < 4; ++c) sum[c] += row.weight * column.weight * in[c];
                }
            float* out = reduced.pixel(x, y);
            for (int c = 0; c < 4; ++c) out[c] = static_cast<float>(sum[c]);
        }
    return reduced;
}

} // namespace ofxhost
