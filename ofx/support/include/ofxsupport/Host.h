#pragma once

#include <ofx/ofxCore.h>
#include <ofx/ofxImageEffect.h>
#include <ofx/ofxMemory.h>
#include <ofx/ofxMessage.h>
#include <ofx/ofxMultiThread.h>
#include <ofx/ofxParam.h>
#include <ofx/ofxProperty.h>

#include <string>

namespace OFX {

/// What the plug-in learnt about its host at load time.
struct HostDescription {
    std::string hostName;
    std::string hostLabel;
    bool hostIsBackground = false;
    bool supportsStringChoice = false;
    /// The host runs CUDA kernels on our CPU runtime (our own test host).
    bool cudaOnCpuRuntime = false;
};

/// The host record and the suites fetched from it. Process-wide: one host
/// talks to one plug-in library.
struct HostSuites {
    OfxHost* host = nullptr;
    const OfxPropertySuiteV1* property = nullptr;
    const OfxParameterSuiteV1* parameter = nullptr;
    const OfxImageEffectSuiteV1* imageEffect = nullptr;
    const OfxMemorySuiteV1* memory = nullptr;
    const OfxMultiThreadSuiteV1* multiThread = nullptr;
    const OfxMessageSuiteV1* message = nullptr;
    HostDescription description;
};

/// The process's host suites; filled by `fetchHostSuites` at load.
HostSuites& hostSuites();

/// Records the host handed over by the host's setHost call.
void setHost(OfxHost* host);

/// Fetches the mandatory suites and reads the host description. Throws
/// `Exception::HostInadequate` when a mandatory suite is missing.
void fetchHostSuites();

/// Fetches an optional suite; null when the host does not offer it.
const void* fetchOptionalSuite(const char* name, int version);

} // namespace OFX
