#pragma once

#include <string>

namespace PAVO {

class IDialogs;
class PluginLog;
class PresetLibrary;

/// The process-wide objects and product data every part of the plug-in reaches
/// through the one factory of the process. Held by pointer, never owned.
class IBaseFactory {
public:
    virtual ~IBaseFactory() = default;

    virtual std::string getProductName() const = 0;
    virtual int getVersionMajor() const = 0;
    virtual int getVersionMinor() const = 0;
    virtual int getVersionPatch() const = 0;
    virtual int getColorEngineVersion() const = 0;
    virtual std::string getVersionMajorText() const = 0;
    virtual std::string getVersionMinorText() const = 0;
    virtual std::string getVersionPatchText() const = 0;
    virtual std::string getColorEngineVersionText() const = 0;
    /// The bundle folder, ending with the path separator.
    virtual std::string getBundlePath() const = 0;
    /// The per-user folder of this product version, ending with the path
    /// separator; empty when it could not be made or written (the plug-in then
    /// keeps no log file and no user presets).
    virtual std::string getUserFolder() const = 0;
    virtual std::string getHostName() const = 0;
    /// "linux" here; "win32" on Windows.
    virtual std::string getPlatformName() const = 0;
    /// The preset library, or null before the first describe-in-context.
    virtual PresetLibrary* getPresetLibrary() const = 0;
    /// The log, or null outside load..unload.
    virtual PluginLog* getLogger() const = 0;
    /// The dialogs and file pickers that ask the user.
    virtual IDialogs& getDialogs() const = 0;
};

/// The factory recorded by the most recently constructed instance (every
/// instance records the same one); null before the first instance.
IBaseFactory* baseFactory();
void setBaseFactory(IBaseFactory* factory);

} // namespace PAVO
