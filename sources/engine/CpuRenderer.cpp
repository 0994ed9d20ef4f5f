#include "engine/CpuRenderer.h"

#include "common/GPU/CPU/ThreadPool.h"
#include "engine/DevicePipeline.h"

#include <functional>

namespace PAVO {

bool renderCpuFrame(const TessalineCpuFrame& frame) {
    using Band = std::function<void(unsigned, unsigned)>;
    const gpu::cpu::ThreadFanOut onHostThreads = [&frame](unsigned count, const Band& band) {
        frame.fanOut(
            count, [](void* context, unsigned index, unsigned n) { (*static_cast<const Band*>(context))(index, n); },
            const_cast<Band*>(&band));
    };
    const gpu::cpu::BorrowedThreads threads(frame.threadCount, onHostThreads);
    // Without a stream: the frame is done when the render ends.
    DeviceRender render(nullptr);
    buffersInitialization(nullptr, frame.width, frame.height, *frame.settings);
    runFrame(nullptr, frame.width, frame.height, *frame.settings, reinterpret_cast<const float4*>(frame.source),
             reinterpret_cast<float4*>(frame.destination));
    render.finish();
    return true;
}

TessalineRenderCpuFrame cpuRenderer() {
    return [](const TessalineCpuFrame* frame) { return renderCpuFrame(*frame); };
}

void releaseCpuRenderer() {}

} // namespace PAVO
