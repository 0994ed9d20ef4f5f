#pragma once
// Renders through a studio's colour-management config (OpenColorIO), as an
// OpenFX 1.5 colour-managed host: the input converted to the colour space the
// effect prefers, stated on the source clip, and the output converted back to
// the input's space, to another one, or through a display and view.

#include "ColourRoute.h"
#include "CommandLine.h"

#include <ofxhost/Instance.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace render {

class ColourConfig {
public:
    /// The config --ocio names, else $OCIO's; none without either. HostError
    /// naming the file when it does not load.
    static std::optional<ColourConfig> load(const Options& options);

    ColourConfig(ColourConfig&&) noexcept;
    ~ColourConfig();

    /// The config's file.
    const std::string& path() const { return path_; }
    /// The config's name of the colour space `name` names, by name or alias;
    /// none when it has no such space.
    std::optional<std::string> find(const std::string& name) const;
    /// Lists the config's colour spaces, a line each: name, aliases, family and
    /// the first line of the description.
    void list(std::ostream& out) const;

    /// The route of a render of `input` (its first frame's file, empty for the
    /// built-in chart, which is ACEScct) through the config, the effect told
    /// which of its preferred colour spaces it receives and its "i/o
    /// colorspace" set to it. UsageError when the input's colour space is not
    /// known (neither --colorspace nor a name the file states that the config
    /// knows) or a name given is not the config's, or when the command line
    /// sets the effect's encoding itself; HostError when the config has none
    /// of the spaces the effect prefers.
    ColourRoute route(ofxhost::Instance& instance, const Options& options, const std::string& input,
                      std::ostream& err) const;

private:
    struct Config;
    ColourConfig(std::string path, std::unique_ptr<Config> config);

    std::string path_;
    std::unique_ptr<Config> config_;
};

} // namespace render
