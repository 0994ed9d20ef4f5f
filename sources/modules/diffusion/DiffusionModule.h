#pragma once

#include "framework/TableModule.h"
#include "modules/diffusion/DiffusionSettings.h"

#include <optional>

namespace PAVO {

const ModuleDescriptor<DiffusionSettings>& diffusionModule();

/// The diffusion module ("diffusion"): the glow of optical diffusion filters,
/// with curated filter mixes that set its three main values at once.
class DiffusionModule : public TableModule<DiffusionSettings, &diffusionModule> {
public:
    using TableModule::TableModule;
    /// Enables the enhancement controls exactly while the enhancements are on
    /// (only while the module is switched on).
    void updateControls(OFX::ChangeReason reason) override;
    /// Forgets the switch state last seen by `updateControls`, so that the
    /// enhancement controls are refreshed after the framework's enabling pass.
    void updateEnabledStates() override;

    /// A new curated filter writes its three values; a hand edit of one of
    /// them selects ">> user-defined".
    void applyParamRules(OFX::ChangeReason reason, const std::string& paramName) override;

private:
    /// The selected entry of the curated-filter menu (0: user-defined).
    int curatedFilterChoice() const;
    /// Writes the radius, strength and halo-vs-flare of the selected curated
    /// filter; an index outside the filter list writes the user-defined values.
    void applyCuratedFilter();

    // What the enhancement controls were last refreshed for; empty: unknown.
    std::optional<bool> shownSwitch_;
    std::optional<bool> shownEnhance_;
};

} // namespace PAVO
