#pragma once

#include "engine/TessalineModulesSettings.h"
#include "framework/BaseModule.h"
#include "modules/globalSettings/ResolutionFactor.h"

#include <map>
#include <string>

#include <ofxsupport/ImageProcessor.h>

namespace PAVO {

/// One render call: the images, the render arguments and the path the host
/// chose.
class TessalineProcessor : public OFX::ImageProcessor {
public:
    void setSrcImg(OFX::Image* image) { srcImg_ = image; }
    void setRenderTime(double time) { renderTime_ = time; }
    void setRenderContext(const RenderContext& context) { renderContext_ = context; }
    void registerModule(const std::string& name, const BaseModule* module) { modules_[name] = module; }

    /// Reads every module's block at the render time, in record order, plus the
    /// render flags, and sets the frame's resolution factor (from the source
    /// image's height for "auto"; scaled for previews with textures) (throws
    /// when a module is missing); then, on the CUDA path,
    /// makes sure the stream's device has a pipeline and asks for its clearance
    /// for `requiredVram` bytes.
    void gatherSettings(double time, double requiredVram);
    const TessalineModulesSettings& settings() const { return settings_; }

protected:
    void processImagesOpenCL() override;
    void processImagesCUDA() override;
    /// The whole frame through the same stages as on a GPU, in the host's
    /// threads, by the CPU renderer (the source copied through when a CUDA
    /// build finds no CPU renderer library).
    void processImagesCPU() override;
    void multiThreadProcessImages(const OfxRectI& window) override;

private:
    /// The source image's height and the render scale, as the resolution factor needs them.
    FrameScale frameScale(const TessalineModulesSettings& settings) const;
    /// Whether a CPU render runs the stages (CPU runtime builds) rather than a copy.
    bool rendersOnCpuRuntime() const;
    /// Copies the source into the destination over `window`; transparent black
    /// where the source has no pixel.
    void copySource(const OfxRectI& window) const;

    OFX::Image* srcImg_ = nullptr;
    double renderTime_ = 0;
    RenderContext renderContext_;
    std::map<std::string, const BaseModule*> modules_;
    TessalineModulesSettings settings_{};
    double requiredVram_ = 0;
};

} // namespace PAVO
