#pragma once
// Kernel launches on the emulated device: Launch_Cuda.cuh's launch macro makes
// a Launcher, whose call takes the kernel's arguments. The launch is checked
// as the device checks it (block and grid sizes, shared memory, the kernel's
// __launch_bounds__) and queued on its stream; the stream's worker runs the
// grid a block at a time, each thread of a block on a fiber.

#include <emulated_cuda/Types.h>

#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace PAVO::cuda_emulation {

/// One launch: its geometry, dynamic shared memory, stream and kernel code.
struct LaunchShape {
    dim3 grid, block;
    size_t sharedBytes;
    cudaStream_t stream;
    const void* code;
};

/// Checks the launch and queues `thread` (which runs the kernel for the
/// running thread) for every thread of the grid; a launch the device refuses
/// runs nothing and becomes the calling thread's last error.
void launch(const LaunchShape& shape, std::function<void()> thread);

template <class... Parameters>
struct Launcher {
    void (*kernel)(Parameters...);
    dim3 grid, block;
    size_t sharedBytes;
    cudaStream_t stream;

    /// Copies the arguments into the kernel's parameters, as a launch does.
    template <class... Arguments>
    void operator()(Arguments&&... arguments) const {
        auto parameters =
            std::make_shared<const std::tuple<std::decay_t<Parameters>...>>(std::forward<Arguments>(arguments)...);
        launch({grid, block, sharedBytes, stream, reinterpret_cast<const void*>(kernel)},
               [kernel = kernel, parameters] { std::apply(kernel, *parameters); });
    }
};
template <class... Parameters>
Launcher(void (*)(Parameters...), dim3, dim3, size_t, cudaStream_t) -> Launcher<Parameters...>;

} // namespace PAVO::cuda_emulation

/// The launch of Launch_Cuda.cuh on the emulated device.
#define TESSALINE_KERNEL_LAUNCH(kernel, grid, block, sharedBytes, stream)                                              \
    ::PAVO::cuda_emulation::Launcher { kernel, grid, block, sharedBytes, stream }
