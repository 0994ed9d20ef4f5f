#include "presets/PresetLibrary.h"

#include "framework/IBaseFactory.h"
#include "presets/DrtTargets.h"
#include "presets/PresetFile.h"
#include "presets/TextNumbers.h"
#include "utils/PluginLog.h"
#include "utils/UserFolders.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace PAVO {

namespace {
constexpr const char* kCustomValue = "custom";
constexpr const char* kCustomLabel = "-- custom --";

const char* originTag(PresetOrigin origin) {
    switch (origin) {
    case PresetOrigin::BuiltIn:
        return "[PAVO]";
    case PresetOrigin::User:
        return "[USER]";
    case PresetOrigin::External:
        break;
    }
    return "[EXT]";
}

std::string versionText(const PresetWrapper& w) {
    return std::to_string(w.majorVersion()) + "." + std::to_string(w.minorVersion());
}
} // namespace

std::string presetDisplayName(PresetOrigin origin, const std::string& path) {
    std::string name = path.substr(path.find_last_of(kPathSeparator) + 1);
    const size_t at = name.find(".xml");
    if (at != std::string::npos && at + 4 == name.size()) name.resize(at);
    return std::string(originTag(origin)) + " " + name;
}

PresetWrapper::PresetWrapper(const std::string& path, PresetOrigin origin,
                             const std::map<std::string, std::string>& drtTargets)
    : path_(path), displayName_(presetDisplayName(origin, path)), origin_(origin) {
    try {
        readHeader(drtTargets);
    } catch (const std::exception& e) {
        writeLogLine(std::string("Skipped creating this wrapper because of an error: ") + e.what(), kLogError, false);
        throw;
    }
}

void PresetWrapper::readHeader(const std::map<std::string, std::string>& drtTargets) {
    std::string text, reason;
    std::optional<xmls::XmlElement> root;
    if (readPresetFile(path_, text, reason)) root = xmls::parseXmlDocument(text, reason);
    if (!root) {
        writeLogLine("Preset file " + path_ + " was refused: " + reason, kLogWarning, false);
        throw std::runtime_error("Could not load XML file");
    }
    const PresetHeader header = readPresetHeader(*root);
    if (!header.hasRoot || header.pluginName.empty() || header.major == -1 || header.minor == -1) {
        const std::string message =
            "Preset " + displayName_ + ": missing critical information in the XML, loading aborted";
        writeLogLine(message, kLogInfo, false);
        throw std::runtime_error(message);
    }
    if (drtTargets.count(header.drtTarget))
        drtTag_ = header.drtTarget;
    else if (!header.drtTarget.empty())
        writeLogLine("Preset " + displayName_ + ": invalid DRT tag, it was loaded without DRT tag.", kLogInfo, false);
    pluginName_ = header.pluginName;
    major_ = header.major;
    minor_ = header.minor;
}

std::string PresetWrapper::choiceValue() const { return origin_ == PresetOrigin::External ? kCustomValue : path_; }

std::vector<std::string> listPresetFiles(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return {};
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    std::vector<std::string> names;
    for (const fs::path& entry : entries) {
        if (entry.extension() != ".xml") continue;
        const std::string name = entry.filename().string();
        // Names become menu values, which hosts hold as UTF-8.
        if (!xmls::isValidUtf8(name)) {
            writeLogLine("A preset file name in " + folder + " is not valid UTF-8; the file was skipped.", kLogWarning,
                         false);
            continue;
        }
        names.push_back(name);
    }
    return names;
}

PresetLibrary::PresetLibrary(const IBaseFactory& factory) : factory_(factory), drtTargets_(PAVO::drtTargets()) {
    scanBuiltIn();
    scanUser();
}

PresetLibrary::~PresetLibrary() = default;

void PresetLibrary::refreshPresets(bool includeBuiltIn) {
    if (includeBuiltIn) scanBuiltIn();
    scanUser();
}

bool PresetLibrary::matchesVersion(const PresetWrapper& wrapper) const {
    return wrapper.majorVersion() == factory_.getVersionMajor() && wrapper.minorVersion() == factory_.getVersionMinor();
}

std::vector<std::unique_ptr<PresetWrapper>> PresetLibrary::wrapFolder(const std::string& folder,
                                                                      PresetOrigin origin) const {
    std::vector<std::unique_ptr<PresetWrapper>> wrappers;
    for (const std::string& file : listPresetFiles(folder)) {
        const std::string path = folder + file;
        try {
            wrappers.push_back(std::make_unique<PresetWrapper>(path, origin, drtTargets_));
        } catch (const std::exception& e) {
            writeLogLine("Error creating PresetWrapper for path: " + path + "\n" + e.what() +
                             ", this path was skipped.",
                         kLogError, false);
        }
    }
    return wrappers;
}

void PresetLibrary::scanBuiltIn() {
    builtIn_.clear();
    for (const auto& [key, label] : drtTargets_) {
        const std::string folder = factory_.getBundlePath() + "Contents" + kPathSeparator + "Resources" +
                                   kPathSeparator + "presets" + kPathSeparator + key + kPathSeparator;
        for (std::unique_ptr<PresetWrapper>& wrapper : wrapFolder(folder, PresetOrigin::BuiltIn)) {
            if (wrapper->drtTag() != key) continue;
            if (!matchesVersion(*wrapper)) {
                writeLogLine("Built-in Preset '" + wrapper->displayName() + "' is incompatible (supports version " +
                                 versionText(*wrapper) +
                                 "). It was not added to the Preset Library. Please contact support.",
                             kLogInfo, false);
                continue;
            }
            const std::string path = wrapper->path();
            builtIn_[key][path] = std::move(wrapper);
        }
    }
}

void PresetLibrary::scanUser() {
    user_.clear();
    // Without a user folder there are no user presets (never a folder relative to the working folder).
    if (factory_.getUserFolder().empty()) return;
    const std::string folder = factory_.getUserFolder() + "presets" + kPathSeparator;
    for (std::unique_ptr<PresetWrapper>& wrapper : wrapFolder(folder, PresetOrigin::User)) {
        if (!matchesVersion(*wrapper)) {
            writeLogLine("User Preset '" + wrapper->displayName() + "' is incompatible (supports version " +
                             versionText(*wrapper) +
                             "). It was not added to the Preset Library. Please convert using PAVO Preset Converter.",
                         kLogInfo, false);
            continue;
        }
        const std::string path = wrapper->path();
        user_[path] = std::move(wrapper);
    }
}

void PresetLibrary::fillPresetChoice(const OFX::StrChoiceParam& menu, const std::string& drtKey) const {
    std::vector<std::string> values{kCustomValue}, labels{kCustomLabel};
    const auto add = [&](const WrapperMap& wrappers) {
        for (const auto& [path, wrapper] : wrappers) {
            values.push_back(path);
            labels.push_back(wrapper->displayName());
        }
    };
    if (const auto target = builtIn_.find(drtKey); target != builtIn_.end()) add(target->second);
    add(user_);
    menu.setOptions(values, labels);
}

const PresetWrapper& PresetLibrary::wrapperForPath(const std::string& path) {
    for (const auto& [key, wrappers] : builtIn_)
        if (const auto found = wrappers.find(path); found != wrappers.end()) return *found->second;
    if (const auto found = user_.find(path); found != user_.end()) return *found->second;
    auto wrapper = std::make_unique<PresetWrapper>(path, PresetOrigin::External, drtTargets_);
    const PresetWrapper& made = *wrapper;
    user_[path] = std::move(wrapper);
    return made;
}

} // namespace PAVO
