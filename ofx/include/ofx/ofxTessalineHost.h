#pragma once
/* A host property of our own. Our test host runs CUDA kernels on the CPU
 * runtime that the plug-in's CPU back end provides; it announces that with this
 * integer property (1) on its host descriptor. A CPU-back-end build offers the
 * CUDA render path only to a host that carries it, so that it never touches
 * device memory handed over by a real GPU host. */

#define kTessalineHostPropCudaCpuRuntime "TessalineHostPropCudaCpuRuntime"
