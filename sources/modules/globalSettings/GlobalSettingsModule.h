#pragma once

#include "framework/TableModule.h"
#include "modules/globalSettings/GlobalSettings.h"

#include <optional>
#include <string>

namespace PAVO {

/// The factor and the ratio in use are derived from a choice and a custom field.
const ModuleDescriptor<GlobalSettings>& globalSettingsModule();

/// The conform settings ("globalSettings"): the project resolution factor that scales every
/// spatial size of the texture modules, and the region of interest (an output
/// aspect ratio with zoom and offsets). No switch, no presets, no reset.
///
/// Each choice of resolution and ratio stands for a fixed value; "custom"
/// (and "none" for the ratio) uses the value of the custom field. The custom
/// field always shows the value in use: whenever a conform parameter changes,
/// and once at construction, the value of the chosen entry is written into it.
/// Renders never write parameters; they read the choice's value directly.
/// "auto (from frame height)" has no value before a frame renders (each frame
/// takes its own from its height): the custom field keeps its value, greyed.
///
/// "textures in previews" lets reduced-scale previews and thumbnails run the
/// texture stages, every size scaled with the picture.
class GlobalSettingsModule : public TableModule<GlobalSettings, &globalSettingsModule> {
public:
    using TableModule::TableModule;

    /// Declares the "CONFORM SETTINGS" group on the global page, with its
    /// resolution, region of interest and region transform groups.
    static void describe(const ParamToolkit& toolkit, const ModuleDescribeContext& context);

    /// Shows the resolution factor and the ratio in use in their custom fields,
    /// and enables each control only while it has an effect.
    void updateControls(OFX::ChangeReason reason) override;

private:
    /// Writes the value a choice stands for into its custom field when it
    /// shows another; nothing for choices that use the custom field.
    void showValueInUse(const std::string& customName, std::optional<double> choiceValue);
    void setControlEnabled(const std::string& name, bool on) const;

    /// The enabled state last given to the custom resolution field.
    std::optional<bool> resolutionCustomEnabled_;
};

} // namespace PAVO
