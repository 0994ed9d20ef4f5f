#pragma once

#include "ofxsupport/Clips.h"

#include <ofx/ofxCore.h>

namespace OFX {

/// Runs one render over a window of the destination image on the path the host
/// enabled: OpenCL, CUDA, Metal, or the CPU split over the host's threads.
class ImageProcessor {
public:
    virtual ~ImageProcessor() = default;

    void setDstImg(Image* image) { dstImg_ = image; }
    void setRenderWindow(const OfxRectI& window) { renderWindow_ = window; }
    void setGPURenderArgs(bool openCL, void* openCLQueue, bool cuda, void* cudaStream, bool metal, void* metalQueue);

    /// Does nothing when the window is empty or leaves the destination's bounds;
    /// otherwise runs the hook of the enabled path.
    void process();

protected:
    virtual void processImagesOpenCL() {}
    virtual void processImagesCUDA() {}
    virtual void processImagesMetal() {}
    /// One slice of the render window on the CPU path.
    virtual void multiThreadProcessImages(const OfxRectI& window) = 0;

    /// The rows of thread `index` of `count`: ceil-sized bands, the last shorter;
    /// an empty window when the band starts past the end.
    static OfxRectI sliceOf(const OfxRectI& window, unsigned int index, unsigned int count);

    Image* dstImg_ = nullptr;
    OfxRectI renderWindow_{};
    bool openCLEnabled_ = false, cudaEnabled_ = false, metalEnabled_ = false;
    void* openCLQueue_ = nullptr;
    void* cudaStream_ = nullptr;
    void* metalQueue_ = nullptr;

private:
    void processOnThreads();
};

} // namespace OFX
