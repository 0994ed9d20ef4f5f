#pragma once
// What a module's render stage is built from. A stage owns the images and
// filters of its module, allocates, resizes, retunes and releases them with the
// device pipeline, and launches its kernels on the frame's shared images. It
// sees only its own block of the render settings; the engine binds it to that
// block (see engine/RenderStage.h).

#include "common/GPU/Filters/GaussianFilter.h"
#include "common/GPU/Kernel/Device.h"
#include "common/GPU/TexSurf.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace PAVO {

/// f(std::true_type) or f(std::false_type), as `flag` is: a frame-wide choice
/// made on the host becomes a kernel's compile-time constant.
template <class F>
void withFlag(bool flag, const F& f) {
    if (flag)
        f(std::true_type{});
    else
        f(std::false_type{});
}

/// Four-channel scratch images of the frame's size the stages share: as many
/// as the stage that needs most (diffusion's level, blend and maximum).
inline constexpr int kScratchImageCount = 3;

/// The images every stage of a frame shares, owned by the device pipeline: the
/// working image (ACEScct, AP1, edited in place), the scratch images and a
/// one-channel mask, all of the frame's size.
struct FrameImages {
    TexSurf* work;
    std::array<TexSurf*, kScratchImageCount> scratch;
    TexSurf* mask;
};

/// Where a stage allocates: the device, its filter pool, the frame size and
/// the conform resolution factor that scales every spatial size.
struct StageSetup {
    int device;
    ISpatialFilterPool& pool;
    int width, height;
    float resolutionFactor;
};

/// One frame's run of a stage, on the host's stream.
struct StageRun {
    gpu::Stream stream;
    int width, height;
    const FrameImages& images;
};

/// Whether the frame goes on to the next stage, or straight to the output (a
/// stage showing a selection or a zone ends the chain).
enum class StageOutcome { Continue, EndChain };

/// A module's render stage, for its settings block `Stage::Settings`:
/// - kBytesPerPixel: the GPU memory its images and filters take per frame pixel;
/// - allocate: creates them for the frame (every stage, enabled or not);
/// - giveBack / resize: the frame size is about to change / has changed;
/// - prepare: before a run of the enabled stage, retunes what the settings or
///   the factor changed;
/// - release: frees everything; run: launches the stage's kernels.
template <class Stage>
concept ModuleStage = requires(Stage stage, const Stage& constStage, const typename Stage::Settings& settings,
                               const StageSetup& setup, ISpatialFilterPool& pool, const StageRun& run) {
    { Stage::kBytesPerPixel } -> std::convertible_to<double>;
    { settings.enabled } -> std::convertible_to<bool>;
    stage.allocate(setup, settings);
    stage.giveBack(pool);
    stage.resize(setup);
    stage.prepare(setup, settings);
    stage.release();
    { constStage.run(run, settings) } -> std::same_as<StageOutcome>;
};

/// N Gaussian blurs of one size and channel count, tuned together.
template <size_t N>
class GaussianBank {
public:
    using Sigmas = std::array<float, N>;

    /// GPU memory per image pixel of N blurs of `channels`.
    static constexpr double bytesPerPixel(int channels) {
        return N * bufferSetBytesPerPixel(channelFormatFor(channels));
    }

    void allocate(const StageSetup& setup, int width, int height, const Sigmas& sigmas, int channels) {
        for (size_t i = 0; i < N; ++i)
            blurs_[i] = std::make_unique<GaussianFilter>(setup.device, setup.pool, width, height, sigmas[i], channels);
    }
    void retune(const Sigmas& sigmas) {
        for (size_t i = 0; i < N; ++i) blurs_[i]->setRadius(sigmas[i]);
    }
    void giveBack(ISpatialFilterPool& pool) {
        for (auto& blur : blurs_) blur->giveBack(pool);
    }
    void resize(ISpatialFilterPool& pool, int width, int height) {
        for (auto& blur : blurs_) blur->resize(pool, width, height);
    }
    void release() {
        for (auto& blur : blurs_) blur.reset();
    }
    const GaussianFilter& operator[](size_t i) const { return *blurs_[i]; }

private:
    std::array<std::unique_ptr<GaussianFilter>, N> blurs_;
};

/// A stage whose filters are N four-channel blurs of the frame's size, with
/// radii `Sigmas`(settings, factor), retuned when those radii change. The
/// module's stage adds its run.
template <class SettingsBlock, size_t N, auto Sigmas>
class FrameBlurStage {
public:
    using Settings = SettingsBlock;
    static constexpr double kBytesPerPixel = GaussianBank<N>::bytesPerPixel(4);

    void allocate(const StageSetup& setup, const Settings& settings) {
        tuned_ = Sigmas(settings, setup.resolutionFactor);
        blurs_.allocate(setup, setup.width, setup.height, tuned_, 4);
    }
    void giveBack(ISpatialFilterPool& pool) { blurs_.giveBack(pool); }
    void resize(const StageSetup& setup) { blurs_.resize(setup.pool, setup.width, setup.height); }
    /// Retunes the blurs when their radii for `settings` and the factor
    /// differ from those they have: a stage that was off while its inputs or
    /// the factor changed is retuned when it next runs.
    void prepare(const StageSetup& setup, const Settings& settings) {
        const typename GaussianBank<N>::Sigmas sigmas = Sigmas(settings, setup.resolutionFactor);
        if (sigmas == tuned_) return;
        blurs_.retune(sigmas);
        tuned_ = sigmas;
    }
    void release() { blurs_.release(); }

protected:
    GaussianBank<N> blurs_;

private:
    typename GaussianBank<N>::Sigmas tuned_{};
};

} // namespace PAVO
