#pragma once

#include "ofxhost/Instance.h"
#include "ofxhost/PropertySet.h"

namespace ofxhost::detail {

// The in-arguments the host builds for render-related actions. `path` is
// already resolved (never Auto).

/// Render action: time, field, window, scale, sequential/interactive status,
/// draft flag, GPU flags, thumbnail flag when asked, and in FilmLight mode
/// "OfxImageEffectPropNoSpatialAwareness" as "true"/"false".
PropertySet renderArguments(const RenderRequest& request, RenderPath path, const OfxRectI& window, bool filmLight);
/// Begin and end sequence render for the single frame of a request.
PropertySet sequenceArguments(const RenderRequest& request, RenderPath path);
/// FilmLight's get-VRAM-requirements.
PropertySet vramArguments(const RenderRequest& request, RenderPath path, const OfxRectI& window);
/// Get-clip-preferences out-arguments, filled with the clips' current settings.
PropertySet clipPreferenceArguments(const Effect& instance);

} // namespace ofxhost::detail
