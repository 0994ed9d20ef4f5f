#pragma once

#include "framework/TableModule.h"
#include "modules/halation/HalationSettings.h"

namespace PAVO {

/// Halation ("halation"): the tinted glow that highlights spread into their surroundings.
const ModuleDescriptor<HalationSettings>& halationModule();
using HalationModule = TableModule<HalationSettings, &halationModule>;

} // namespace PAVO
