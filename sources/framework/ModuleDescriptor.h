#pragma once
// A module as one descriptor: its name, its labels, what the framework gives
// it and its parameter table. The framework makes the module's common
// parameters (switch, reset, preset menu, preset status and load button) as
// table entries from it, and describes, registers and gathers the module from
// it; a module writes code only for what is its own.

#include "framework/ModuleDescribeContext.h"
#include "framework/ModuleParamNames.h"
#include "framework/ModuleTable.h"

#include <functional>
#include <string>
#include <vector>

namespace PAVO {

/// Where a module is shown and what the framework adds to its parameters.
enum class ModuleKind {
    /// A group on the global page, with no switch, reset or presets (the
    /// colour management and conform settings, which frame every render).
    Framing,
    /// A page of its own with the switch (off by default), the reset button
    /// and, when it has them, module presets.
    Texture,
};

/// Everything about a module but its parameter table (texts the module holds as literals).
struct ModuleIdentity {
    /// The parameter prefix, which also names the module's block in the render settings.
    const char* name = "";
    ModuleKind kind = ModuleKind::Texture;
    /// Logged when the module cannot be created.
    const char* creationFailure = "";
    // Texture modules only:
    const char* pageLabel = "";   ///< its page, "Halation"
    const char* groupLabel = "";  ///< its group, "HALATION"
    const char* groupHint = "";   ///< "halation settings"
    const char* presetLabel = ""; ///< what the preset status on the global page calls it, "halation"
    bool hasPresets = true;

    ModuleParamNames names() const { return {name}; }
};

/// Where the framework puts a common parameter.
enum class CommonPlace {
    Module,       ///< the module's own group
    PresetStatus, ///< the global page's group of preset status strings
};

/// A parameter the framework gives a module.
struct CommonParam {
    ParamDef def;
    CommonPlace place;
};

/// The common parameters of `module`, in the order hosts receive them: for a
/// texture module its switch and reset button, then with presets the preset
/// menu, the last-preset display and recall value, and the load button.
std::vector<CommonParam> commonParams(const ModuleIdentity& module);

/// A push button; `mainThread`: FilmLight hosts run it on their main thread.
ParamDef pushButton(std::string name, std::string label, std::string hint, bool mainThread);

/// The last-preset display and recall value of a preset menu, named `last`
/// and `recall`, for what `label` names ("" for the whole look, which shows neither).
std::vector<ParamDef> presetStatusParams(const std::string& last, const std::string& recall, const std::string& label);

/// Declares a texture module's page, group and common parameters; returns the
/// group and page of its own parameters.
ModuleGroup describeTextureModule(const ParamToolkit& toolkit, const ModuleDescribeContext& context,
                                  const ModuleIdentity& module);

/// A module's descriptor, for its settings block `Block`.
template <class Block>
struct ModuleDescriptor {
    ModuleIdentity identity{};
    ModuleTable<Block> table{{}};
    /// The order of the table's sections on FilmLight hosts (indices); empty:
    /// the table's order, as on every other host.
    std::vector<size_t> filmLightSectionOrder = {};
    /// Fills what the module derives itself at render time `time`, after the
    /// table's members; none by default.
    std::function<void(Block&, const OFXParamStore&, double time)> complete = {};

    /// The block at render time `time`: the switch of a texture module, every
    /// member the table names, then what the module derives.
    Block gather(const OFXParamStore& store, double time) const {
        Block block = table.gather(store, time);
        if constexpr (requires { block.enabled = true; })
            block.enabled = store.getBoolAt(identity.names().enabled(), time);
        if (complete) complete(block, store, time);
        return block;
    }
};

} // namespace PAVO
