/*
 * Loads an OpenFX plug-in binary from a bundle folder with dlopen, or wraps entry points already
 * linked into the process. Plugin count and lookup are forwarded to the two exported functions.
 * binaryOf maps the folder name to the Linux x86-64 binary path. The loading constructor checks
 * that the file exists, opens it with RTLD_NOW so unresolved symbols fail at load time, and closes
 * it again if either entry point is missing.
 */
#include "Bundle.h"

#include "ofxhost/HostError.h"

#include <dlfcn.h>

namespace ofxhost::detail {

namespace {

constexpr std::string_view kBundleSuffix = ".ofx.bundle";

} // namespace

// Example: /p/Blur.ofx.bundle gives /p/Blur.ofx.bundle/Contents/Linux-x86-64/Blur.ofx. A folder
// named exactly ".ofx.bundle" is rejected because its stem would be empty.
std::filesystem::path Bundle::binaryOf(const std::filesystem::path& folder) {
    const std::string folderName = folder.filename().string();
    if (folderName.size() <= kBundleSuffix.size() || !folderName.ends_with(kBundleSuffix))
        throw HostError("not a bundle folder (X.ofx.bundle): " + folder.string());
    const std::string stem = folderName.substr(0, folderName.size() - kBundleSuffix.size());
    return folder / "Contents" / "Linux-x86-64" / (stem + ".ofx");
}

Bundle::Bundle(const std::filesystem::path& folder) : folder_(std::filesystem::absolute(folder).lexically_normal()) {
    // A path ending in a slash normalises to an empty filename, so the parent is taken to recover
    // the bundle folder's own name.
    if (!folder_.has_filename()) folder_ = folder_.parent_path();
    const std::filesystem::path binary = binaryOf(folder_);
    if (!std::filesystem::is_regular_file(binary)) throw HostError("no plug-in binary at " + binary.string());
    library_ = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) throw HostError("cannot load " + binary.string() + ": " + dlerror());
    getNumberOfPlugins_ = reinterpret_cast<int (*)()>(dlsym(library_, "OfxGetNumberOfPlugins"));
    getPlugin_ = reinterpret_cast<OfxPlugin* (*)(int)>(dlsym(library_, "OfxGetPlugin"));
    if (getNumberOfPlugins_ == nullptr || getPlugin_ == nullptr) {
        // The library is closed here because the destructor does not run when the constructor
        // throws.
        dlclose(library_);
        throw HostError(binary.string() + " does not export OfxGetNumberOfPlugins and OfxGetPlugin");
    }
}

Bundle::Bundle(const std::filesystem::path& folder, const PluginEntryPoints& linked)
    : folder_(std::filesystem::absolute(folder).lexically_normal()), getNumberOfPlugins_(linked.getNumberOfPlugins),
      getPlugin_(linked.getPlugin) {
    if (!folder_.has_filename()) folder_ = folder_.parent_path();
}

Bundle::~Bundle() {
    if (library_ != nullptr) dlclose(library_);
}

// The linked-in constructor leaves library_ null, so both calls go straight to the supplied
// functions and the destructor closes nothing.
int Bundle::pluginCount() const { return getNumberOfPlugins_(); }

OfxPlugin* Bundle::plugin(int index) const { return getPlugin_(index); }

} // namespace ofxhost::detail
