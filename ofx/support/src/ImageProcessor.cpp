/*
 * Runs a processor over its render window on one GPU path or on the CPU, and splits CPU work into
 * horizontal bands on the host's threads. processOnThreads picks a thread count, runOnHostThreads
 * runs the body once per index and carries the first exception back to the caller, and sliceOf
 * gives each index its band.
 */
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
    // A queue or stream is kept only for an enabled API; a disabled one is stored as null.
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
        // A window reaching outside the destination's bounds renders nothing.
        if (w.x1 < b.x1 || w.x2 > b.x2 || w.y1 < b.y1 || w.y2 > b.y2) return;
    }
    // When several APIs are enabled, OpenCL wins over CUDA and CUDA over Metal.
    if (openCLEnabled_)
        processImagesOpenCL();
    else if (cudaEnabled_)
        processImagesCUDA();
    else if (metalEnabled_)
        processImagesMetal();
    else
        processImagesCPU();
}

OfxRectI ImageProcessor::sliceOf(const OfxRectI& window, unsigned int index, unsigned int count) {
    const int rows = window.y2 - window.y1;
    // Each band is the row count divided by count, rounded up and at least one row: 10 rows in 4
    // bands give rows 0-3, 3-6, 6-9 and 9-10, and bands past the last row come out empty.
    const int band = std::max(1, (rows + static_cast<int>(count) - 1) / static_cast<int>(count));
    const int first = static_cast<int>(index) * band;
    OfxRectI slice = window;
    slice.y1 = window.y1 + std::min(first, rows);
    slice.y2 = window.y1 + std::min(first + band, rows);
    return slice;
}

namespace {
struct ThreadJob {
    const std::function<void(unsigned int, unsigned int)>* body;
    std::mutex errorMutex;
    std::exception_ptr error;
};
} // namespace

unsigned int hostCpuCount() {
    unsigned int cpus = 1;
    if (const OfxMultiThreadSuiteV1* threads = hostSuites().multiThread) threads->multiThreadNumCPUs(&cpus);
    // The host's answer is raised to at least one; without a threading suite the count stays one.
    return std::max(1u, cpus);
}

void runOnHostThreads(unsigned int count, const std::function<void(unsigned int, unsigned int)>& body) {
    const OfxMultiThreadSuiteV1* threads = hostSuites().multiThread;
    if (count <= 1 || !threads) {
        for (unsigned int index = 0; index < count; ++index) body(index, count);
        return;
    }
    ThreadJob job{&body, {}, nullptr};
    // Captureless so it converts to the plain function pointer the suite takes; job lives on this
    // stack, and the suite call returns only after every thread has finished.
    auto entry = [](unsigned int index, unsigned int total, void* arg) {
        auto* j = static_cast<ThreadJob*>(arg);
        try {
            (*j->body)(index, total);
        } catch (...) {
            // Keep the first failure; it is rethrown on the calling thread.
            std::lock_guard<std::mutex> lock(j->errorMutex);
            if (!j->error) j->error = std::current_exception();
        }
    };
    Exception::throwSuiteStatus(threads->multiThread(entry, count, &job), "running the render threads");
    // A failing suite status throws first; otherwise the first body exception is rethrown here.
    if (job.error) std::rethrow_exception(job.error);
}

void ImageProcessor::processOnThreads() {
    const long long pixels =
        static_cast<long long>(renderWindow_.x2 - renderWindow_.x1) * (renderWindow_.y2 - renderWindow_.y1);
    // At least 4096 pixels and one row per thread.
    const long long byPixels = std::max(1LL, pixels / 4096);
    // Example: 1920x1080 is 506 blocks of 4096 pixels and 1080 rows, so 16 CPUs give 16 bands of
    // 68 rows, the last one 60.
    const unsigned int count = static_cast<unsigned int>(
        std::max(1LL, std::min({static_cast<long long>(hostCpuCount()), byPixels,
                                static_cast<long long>(renderWindow_.y2 - renderWindow_.y1)})));
    runOnHostThreads(count, [this](unsigned int index, unsigned int total) {
        const OfxRectI slice = sliceOf(renderWindow_, index, total);
        if (slice.y1 < slice.y2) multiThreadProcessImages(slice);
    });
}

} // namespace OFX
