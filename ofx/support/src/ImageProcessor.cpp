#include "ofxsupport/ImageProcessor.h"

#include "ofxsupport/Exceptions.h"
#include "ofxsupport/Host.h"

#include <algorithm>
#include <exception>
#include <mutex>

namespace OFX {

void ImageProcessor::setGPURenderArgs(bool openCL, void* openCLQueue, bool cuda, void* cudaStream, bool metal,
                                      void* metalQueue) {
    openCLEnabled_ = openCL;
    openCLQueue_ = openCL ? openCLQueue : nullptr;
    cudaEnabled_ = cuda;
    cudaStream_ = cuda ? cudaStream : nullptr;
    metalEnabled_ = metal;
    metalQueue_ = metal ? metalQueue : nullptr;
}

void ImageProcessor::process() {
    const OfxRectI& w = renderWindow_;
    if (w.x2 <= w.x1 || w.y2 <= w.y1) return;
    if (dstImg_) {
        const OfxRectI& b = dstImg_->bounds();
        if (w.x1 < b.x1 || w.x2 > b.x2 || w.y1 < b.y1 || w.y2 > b.y2) return;
    }
    if (openCLEnabled_)
        processImagesOpenCL();
    else if (cudaEnabled_)
        processImagesCUDA();
    else if (metalEnabled_)
        processImagesMetal();
    else
        processOnThreads();
}

OfxRectI ImageProcessor::sliceOf(const OfxRectI& window, unsigned int index, unsigned int count) {
    const int rows = window.y2 - window.y1;
    const int band = std::max(1, (rows + static_cast<int>(count) - 1) / static_cast<int>(count));
    const int first = static_cast<int>(index) * band;
    OfxRectI slice = window;
    slice.y1 = window.y1 + std::min(first, rows);
    slice.y2 = window.y1 + std::min(first + band, rows);
    return slice;
}

namespace {
struct ThreadJob {
    ImageProcessor* processor;
    void (*run)(ImageProcessor*, unsigned int, unsigned int);
    std::mutex errorMutex;
    std::exception_ptr error;
};
} // namespace

void ImageProcessor::processOnThreads() {
    const long long pixels = static_cast<long long>(renderWindow_.x2 - renderWindow_.x1) *
                             (renderWindow_.y2 - renderWindow_.y1);
    const OfxMultiThreadSuiteV1* threads = hostSuites().multiThread;
    unsigned int cpus = 1;
    if (threads) threads->multiThreadNumCPUs(&cpus);
    // At least 4096 pixels and one row per thread.
    const long long byPixels = std::max(1LL, pixels / 4096);
    const unsigned int count = static_cast<unsigned int>(
        std::max(1LL, std::min({static_cast<long long>(cpus), byPixels,
                                static_cast<long long>(renderWindow_.y2 - renderWindow_.y1)})));

    auto runSlice = [](ImageProcessor* self, unsigned int index, unsigned int total) {
        const OfxRectI slice = sliceOf(self->renderWindow_, index, total);
        if (slice.y1 < slice.y2) self->multiThreadProcessImages(slice);
    };
    if (count == 1 || !threads) {
        runSlice(this, 0, 1);
        return;
    }
    ThreadJob job{this, runSlice, {}, nullptr};
    auto entry = [](unsigned int index, unsigned int total, void* arg) {
        auto* j = static_cast<ThreadJob*>(arg);
        try {
            j->run(j->processor, index, total);
        } catch (...) {
            // Keep the first failure; it is rethrown on the render thread.
            std::lock_guard<std::mutex> lock(j->errorMutex);
            if (!j->error) j->error = std::current_exception();
        }
    };
    Exception::throwSuiteStatus(threads->multiThread(entry, count, &job), "running the render threads");
    if (job.error) std::rethrow_exception(job.error);
}

} // namespace OFX
