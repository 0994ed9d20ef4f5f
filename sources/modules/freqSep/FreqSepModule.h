#pragma once

#include "framework/BaseModule.h"
#include "framework/ModuleDescribeContext.h"
#include "modules/freqSep/FreqSepSettings.h"

#include <optional>

namespace PAVO {

/// The spatial equalizer: frequency separation into a base and six detail
/// zones with a gain each, optionally confined to the midtones.
class FreqSepModule : public BaseModule {
public:
    /// The module's block of the render settings.
    using Settings = freqSepModuleSettings;
    /// Logged when the module cannot be created.
    static constexpr const char* kCreationFailure = "Could not create FREQSEP module";

    /// Registers the module's parameters and the framework's switch, reset and presets.
    explicit FreqSepModule(OFX::ImageEffect* owner);

    /// Declares the module's page, group, common parameters and its own
    /// parameters. FilmLight hosts get the advanced settings before the zone gains.
    static void describe(const ParamToolkit& toolkit, const ModuleDescribeContext& context);

    bool isPassThrough() const override { return false; }
    /// While the module is on: the zone number follows "show frequency zone",
    /// the bell curve and luma blend follow "tone".
    void updateControls(OFX::ChangeReason reason) override;
    /// Forgets the switch state of the last refresh, so the refresh after the
    /// framework's greying applies the zone rule again.
    void updateEnabledStates() override;

    /// The spatial equalizer block of the settings record at `time`.
    freqSepModuleSettings gather(double time) const;

private:
    void setControlEnabled(const char* name, bool on) const;

    // What the last refresh saw; empty until the first one.
    std::optional<bool> refreshedSwitch_;
    std::optional<bool> refreshedShowZone_;
    std::optional<bool> refreshedToneSelect_;
};

} // namespace PAVO
