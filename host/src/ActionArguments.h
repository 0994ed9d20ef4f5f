#pragma once

#include "ofxhost/Instance.h"
#include "ofxhost/PropertySet.h"

namespace ofxhost::detail {

// The in-arguments the host builds for render-related actions. `path` is
// already resolved (never Auto).

/// Render action: time, field, window, scale, sequential/interactive status,
/// draft flag, GPU flags (a 1.5 host), thumbnail flag when asked, and in
/// FilmLight mode "OfxImageEffectPropNoSpatialAwareness" as "true"/"false".
PropertySet renderArguments(const RenderRequest& request, RenderPath path, const OfxRectI& window,
                            const HostOptions& options);
/// Begin and end sequence render for the single frame of a request.
PropertySet sequenceArguments(const RenderRequest& request, RenderPath path, const HostOptions& options);
/// FilmLight's get-VRAM-requirements.
PropertySet vramArguments(const RenderRequest& request, RenderPath path, const OfxRectI& window);
/// Get-clip-preferences out-arguments, filled with the clips' current settings;
/// a 1.4 host knows no preferred colourspaces.
PropertySet clipPreferenceArguments(const Effect& instance, const HostOptions& options);

} // namespace ofxhost::detail
