#pragma once

#include "framework/TableModule.h"
#include "modules/grain/GrainSettings.h"

namespace PAVO {

/// Its block's `frameTime` is the render time.
const ModuleDescriptor<GrainSettings>& grainModule();

/// The grain module ("grain"): synthetic film grain, with curated colour mixes
/// that set the twelve hue and saturation controls of its colour map at once.
class GrainModule : public TableModule<GrainSettings, &grainModule> {
public:
    using TableModule::TableModule;
    /// A new curated colour mix writes its hue and saturation values; a hand
    /// edit of one of them selects ">> advanced".
    void applyParamRules(OFX::ChangeReason reason, const std::string& paramName) override;

private:
    /// The selected entry of the curated-colour menu (1: advanced).
    int curatedColorChoice() const;
    /// Writes the hue and saturation values of the selected curated colour mix:
    /// entry 0 its film colours, any other entry the neutral values.
    void applyCuratedColors();
};

} // namespace PAVO
