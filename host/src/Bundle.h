#pragma once

#include "ofxhost/Host.h"

#include <ofx/ofxCore.h>

#include <filesystem>

namespace ofxhost::detail {

/// An OpenFX bundle's binary opened with dlopen: "X.ofx.bundle" →
/// "X.ofx.bundle/Contents/Linux-x86-64/X.ofx". Closed when destroyed.
class Bundle {
public:
    /// Opens the binary and finds the two entry points; throws HostError on failure.
    explicit Bundle(const std::filesystem::path& folder);
    /// A plug-in linked into this process: nothing is opened.
    Bundle(const std::filesystem::path& folder, const PluginEntryPoints& linked);
    ~Bundle();
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    int pluginCount() const;
    OfxPlugin* plugin(int index) const;

    /// The binary inside a bundle folder.
    static std::filesystem::path binaryOf(const std::filesystem::path& folder);

private:
    std::filesystem::path folder_;
    void* library_ = nullptr;
    int (*getNumberOfPlugins_)() = nullptr;
    OfxPlugin* (*getPlugin_)(int) = nullptr;
};

} // namespace ofxhost::detail
