/*
 * Keeps one process-wide record of the host pointer, its suites and a description of the host.
 * setHost must come first; fetchHostSuites then fetches five mandatory suites, throwing
 * HostInadequate if any is missing, plus the optional message suite, and reads the host's
 * properties.
 */
#include "ofxsupport/Host.h"

#include "ofxsupport/Exceptions.h"
#include "ofxsupport/PropertySet.h"

#include <ofx/ofxTessalineHost.h>

namespace OFX {

HostSuites& hostSuites() {
    // A function-local static, built on its first call whatever order static objects are
    // initialised in.
    static HostSuites suites;
    return suites;
}

void setHost(OfxHost* host) { hostSuites().host = host; }

const void* fetchOptionalSuite(const char* name, int version) {
    OfxHost* host = hostSuites().host;
    if (!host || !host->fetchSuite) return nullptr;
    return host->fetchSuite(host->host, name, version);
}

namespace {
template <typename Suite>
const Suite* fetchMandatory(const char* name) {
    // Every mandatory suite is asked for at version 1.
    auto* suite = static_cast<const Suite*>(fetchOptionalSuite(name, 1));
    if (!suite) throw Exception::HostInadequate(std::string("the host does not offer the suite ") + name);
    return suite;
}
} // namespace

void fetchHostSuites() {
    HostSuites& s = hostSuites();
    if (!s.host) throw Exception::HostInadequate("no host was set");
    s.property = fetchMandatory<OfxPropertySuiteV1>(kOfxPropertySuite);
    s.parameter = fetchMandatory<OfxParameterSuiteV1>(kOfxParameterSuite);
    s.imageEffect = fetchMandatory<OfxImageEffectSuiteV1>(kOfxImageEffectSuite);
    s.memory = fetchMandatory<OfxMemorySuiteV1>(kOfxMemorySuite);
    s.multiThread = fetchMandatory<OfxMultiThreadSuiteV1>(kOfxMultiThreadSuite);
    s.message = static_cast<const OfxMessageSuiteV1*>(fetchOptionalSuite(kOfxMessageSuite, 1));

    PropertySet props(s.host->host);
    HostDescription& d = s.description;
    // Each read has a fallback, so a property the host lacks leaves a name empty or a flag false
    // instead of throwing.
    d.hostName = props.getString(kOfxPropName, 0, "");
    d.hostLabel = props.getString(kOfxPropLabel, 0, "");
    d.hostIsBackground = props.getInt(kOfxImageEffectHostPropIsBackground, 0, 0) != 0;
    d.supportsStringChoice = props.getInt(kOfxParamHostPropSupportsStrChoice, 0, 0) != 0;
    d.cudaOnCpuRuntime = props.getInt(kTessalineHostPropCudaCpuRuntime, 0, 0) != 0;
}

} // namespace OFX
