#pragma once

#include "framework/TableModule.h"
#include "modules/freqSep/FreqSepSettings.h"

#include <optional>

namespace PAVO {

/// FilmLight hosts get the advanced settings before the zone gains.
const ModuleDescriptor<freqSepModuleSettings>& freqSepModule();

/// The spatial equalizer ("freqSep"): frequency separation into a base and six
/// detail zones with a gain each, optionally confined to the midtones.
class FreqSepModule : public TableModule<freqSepModuleSettings, &freqSepModule> {
public:
    using TableModule::TableModule;

    /// While the module is on: the zone number follows "show frequency zone",
    /// the bell curve and luma blend follow "tone".
    void updateControls(OFX::ChangeReason reason) override;
    /// Forgets the switch state of the last refresh, so the refresh after the
    /// framework's greying applies the zone rule again.
    void updateEnabledStates() override;

private:
    void setControlEnabled(const char* name, bool on) const;

    // What the last refresh saw; empty until the first one.
    std::optional<bool> refreshedSwitch_;
    std::optional<bool> refreshedShowZone_;
    std::optional<bool> refreshedToneSelect_;
};

} // namespace PAVO
