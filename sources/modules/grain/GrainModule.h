#pragma once

#include "framework/BaseModule.h"
#include "framework/ModuleDescribeContext.h"
#include "modules/grain/GrainSettings.h"

namespace PAVO {

/// The grain module ("grain"): synthetic film grain, with curated colour mixes
/// that set the twelve hue and saturation controls of its colour map at once.
class GrainModule : public BaseModule {
public:
    /// The module's block of the render settings.
    using Settings = GrainSettings;
    /// Logged when the module cannot be created.
    static constexpr const char* kCreationFailure = "Could not create GRAIN module";

    /// Registers the module's parameters; throws when the host lacks one.
    explicit GrainModule(OFX::ImageEffect* owner);

    /// Declares the module's page, group, common parameters and own parameters.
    static void describe(const ParamToolkit& toolkit, const ModuleDescribeContext& context);

    bool isPassThrough() const override { return false; }
    /// A new curated colour mix writes its hue and saturation values; a hand
    /// edit of one of them selects ">> advanced".
    void applyParamRules(OFX::ChangeReason reason, const std::string& paramName) override;

    /// The grain block of the settings record at render time `time`, with
    /// `frameTime` = `time`.
    GrainSettings gather(double time) const;

private:
    /// The selected entry of the curated-colour menu (1: advanced).
    int curatedColorChoice() const;
    /// Writes the hue and saturation values of the selected curated colour mix:
    /// entry 0 its film colours, any other entry the neutral values.
    void applyCuratedColors();
};

} // namespace PAVO
