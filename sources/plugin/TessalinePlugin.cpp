#include "plugin/TessalinePlugin.h"

#include "GPU/TessalineProcessor.h"
#include "plugin/HostExtensions.h"

#include <ofxsupport/Exceptions.h>

#include <stdexcept>

namespace PAVO {

namespace {
/// GPU memory of a render: a fixed 32 MiB plus the images and filters per pixel.
constexpr double kVramBaseBytes = 33554432.0;
constexpr double kVramBytesPerPixel = 1583.125;
} // namespace

TessalinePlugin::TessalinePlugin(OfxImageEffectHandle handle, IBaseFactory* factory) : BasePlugin(handle, factory) {}

void TessalinePlugin::describeModules(const ParamToolkit&, const ModuleDescribeContext&) {}

RenderContext TessalinePlugin::computeRenderContext(const OFX::RenderArguments& args) const {
    RenderContext context;
    if (isFilmLightHost())
        context.reducedRender = args.noSpatialAwareness == "true";
    else
        context.reducedRender = args.renderScale.x < 1.0 || args.renderScale.y < 1.0;
    context.thumbnailRender = sourceClip_->props().getInt("kOfxImageClipPropThumbnail", 0, 0) != 0 ||
                              args.thumbnailRender;
    return context;
}

void TessalinePlugin::renderFrame(const OFX::RenderArguments& args) {
    beforeRender();
    TessalineProcessor processor;
    const std::unique_ptr<OFX::Image> dst = outputClip_->fetchImage(args.time);
    const std::unique_ptr<OFX::Image> src = sourceClip_->fetchImage(args.time);
    if (!dst || !src) throw std::runtime_error("the host gave no source or output image for this frame");
    if (dst->pixelDepth() != src->pixelDepth() || dst->pixelComponents() != src->pixelComponents())
        throw OFX::Exception::Suite(kOfxStatErrValue, "source and output images differ in depth or components");

    processor.setDstImg(dst.get());
    processor.setSrcImg(src.get());
    processor.setGPURenderArgs(args.openCLEnabled, args.openCLCommandQueue, args.cudaEnabled, args.cudaStream,
                               args.metalEnabled, args.metalCommandQueue);
    processor.setRenderWindow(args.renderWindow);
    processor.setRenderTime(args.time);
    renderContext_ = computeRenderContext(args);
    processor.setRenderContext(renderContext_);

    std::lock_guard<std::mutex> lock(renderMutex());
    processor.process();
}

void TessalinePlugin::forwardParamChange(OFX::ChangeReason, const std::string&, bool) {
    // The modules receive the changes whose names they prefix once they exist.
}

void TessalinePlugin::updateVramEstimate(const OFX::VRAMRequirementArguments& args) {
    const int32_t width = args.renderWindow.x2 - args.renderWindow.x1;
    const int32_t height = args.renderWindow.y2 - args.renderWindow.y1;
    if (width == estimateWidth_ && height == estimateHeight_) return;
    estimateWidth_ = width;
    estimateHeight_ = height;
    vramEstimate_ = kVramBaseBytes + kVramBytesPerPixel * static_cast<double>(width) * static_cast<double>(height);
}

} // namespace PAVO
