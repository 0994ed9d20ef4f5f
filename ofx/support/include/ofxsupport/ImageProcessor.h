#pragma once

#include "ofxsupport/Clips.h"

#include <ofx/ofxCore.h>

#include <functional>

namespace OFX {

/// Runs body(index, count) for index 0 … count − 1 on the host's threads (the
/// multi-thread suite; in turn on the calling thread without it) and returns
/// when all are done. The first exception thrown by a body is rethrown here.
void runOnHostThreads(unsigned int count, const std::function<void(unsigned int, unsigned int)>& body);

/// The number of CPUs the host offers its plug-ins (1 without the suite).
unsigned int hostCpuCount();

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
    /// The CPU path: by default the render window split over the host's
    /// threads, one multiThreadProcessImages per slice.
    virtual void processImagesCPU() { processOnThreads(); }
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
