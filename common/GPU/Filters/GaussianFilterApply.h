#pragma once
// GaussianFilter::applyFused, for sources that launch kernels: the blur at its
// working level, reading through the blur's read at the first step that reads
// the source (the row pass, or the first half-resolution step) and writing
// through its write at the last step (the column pass, or the last
// double-resolution step).

#include "common/GPU/Filters/GaussianFilter.h"
#include "common/GPU/Filters/GaussianPasses.h"

#include <stdexcept>

namespace PAVO {

template <class T, class Read, class Write>
void GaussianFilter::applyFused(gpu::Stream stream, const Read& read, const Write& write) const {
    if (!set_) throw std::logic_error("GaussianFilter::apply: the buffer set was given back");
    requireSize("read", read.width(), read.height());
    requireSize("write", write.width(), write.height());
    if (plan_.factor == 0) {
        runGaussianPasses<T>(stream, read, *set_->mainImage(), write, plan_.taps);
        return;
    }
    // Reduced images 0..2 of the set hold levels 1/2, 1/4, 1/8; 3..5 the pass
    // intermediates of the same levels.
    const int level = plan_.factor == 2 ? 0 : (plan_.factor == 4 ? 1 : 2);
    const TexSurf* reduced[kReducedImageCount];
    for (int i = 0; i < kReducedImageCount; ++i) reduced[i] = set_->downsampleImage(i);

    runHalfResDown<T>(stream, read, reduced[0]->surface<T>());
    for (int i = 1; i <= level; ++i)
        runHalfResDown<T>(stream, TexelRead<T>{reduced[i - 1]->texture<T>()}, reduced[i]->surface<T>());

    const TexSurf* blurred = reduced[level];
    runGaussianPasses<T>(stream, TexelRead<T>{blurred->texture<T>()}, *reduced[level + 3],
                         PixelWrite<T>{blurred->surface<T>()}, plan_.taps);

    for (int i = level; i >= 1; --i)
        runHalfResUp<T>(stream, reduced[i]->texture<T>(), PixelWrite<T>{reduced[i - 1]->surface<T>()});
    runHalfResUp<T>(stream, reduced[0]->texture<T>(), write);
}

} // namespace PAVO
